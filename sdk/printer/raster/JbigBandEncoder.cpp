#include "printer/raster/JbigBandEncoder.h"

#include <cstring>
#include <utility>

#include "printer/raster/T82ProbabilityStates.h"

namespace {

// Bi-level image header (T.82 6.2.2, restricted by T.85): DL, D, P, a fill byte, XD, YD and
// L0 as 32-bit big-endian numbers, MX, MY, order, options.
constexpr std::size_t kHeaderSize = 20;
constexpr std::uint32_t kStripeRows = 128;       // L0
constexpr unsigned char kTemplateLimit = 127;     // MX: announced, never used for a move
constexpr unsigned char kOrder = 0;
constexpr unsigned char kOptions = 0;             // three-line template, no TPBON, no VLENGTH

// Marker codes (T.82 6.2.7, Table 2).
constexpr unsigned char kEsc = 0xFF;
constexpr unsigned char kStuff = 0x00;
constexpr unsigned char kSdnorm = 0x02;

// Byte sink over JbigSink: counts everything, copies what fits.
class ByteWriter {
public:
    explicit ByteWriter(JbigSink* sink)
        : out_(sink->destination), capacity_(sink->destination ? sink->capacity : 0),
          sink_(sink), count_(sink->total) {}
    ~ByteWriter() {
        sink_->total = count_;
        sink_->copied = count_ < capacity_ ? count_ : capacity_;
    }
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void Put(unsigned byte) {
        if (count_ < capacity_) out_[count_] = static_cast<unsigned char>(byte);
        ++count_;
    }
    // A byte of coded data: an ESC in the data is followed by STUFF (T.82 6.2.7).
    void PutCoded(unsigned byte) {
        Put(byte);
        if (byte == kEsc) Put(kStuff);
    }
    void PutBigEndian32(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) Put((value >> shift) & 0xFF);
    }

private:
    unsigned char* out_;
    std::size_t capacity_;
    JbigSink* sink_;
    std::size_t count_;
};

// The arithmetic encoder of T.82 6.8.1 (INITENC, ENCODE with CODEMPS/CODELPS, RENORME,
// BYTEOUT, FLUSH). C keeps the carry in bit 27 and the next output byte in bits 19 to 26.
class ArithmeticEncoder {
public:
    explicit ArithmeticEncoder(ByteWriter& out) : out_(out) { std::memset(states_, 0, sizeof states_); }

    // INITENC. The probability states carry over from the stripe before (SDNORM).
    void Start() {
        c_ = 0;
        a_ = 0x10000;
        ct_ = 11;
        buffer_ = -1;
        stacked_ = 0;
    }

    void Encode(unsigned cx, unsigned pixel) {
        unsigned char& st = states_[cx];
        const std::uint32_t qe = t82::kPacked.qe[st];
        a_ -= qe;
        if (pixel == (st & 1u)) {
            if (a_ >= 0x8000) return;
            // CODEMPS: the conditional exchange gives the MPS the larger part.
            if (a_ < qe) {
                c_ += a_;
                a_ = qe;
            }
            st = t82::kPacked.afterMps[st];
        } else {
            // CODELPS
            if (a_ >= qe) {
                c_ += a_;
                a_ = qe;
            }
            st = t82::kPacked.afterLps[st];
        }
        Renormalise();
    }

    // n pixels of one value in one context. While they are all the MPS and A stays at least
    // 0x8000, coding them one by one only subtracts Qe n times: do that at once.
    void EncodeRun(unsigned cx, unsigned pixel, unsigned n) {
        const unsigned char st = states_[cx];
        const std::uint32_t qe = t82::kPacked.qe[st];
        if (pixel == (st & 1u) && a_ >= 0x8000 + n * qe) {
            a_ -= n * qe;
            return;
        }
        for (unsigned i = 0; i < n; ++i) Encode(cx, pixel);
    }

    // FLUSH: the value in [C, C + A) with the most trailing zero bits, then the remaining
    // bytes. Zero bytes at the very end are left out: the decoder reads zeros past the end of
    // the stripe data anyway (T.82 6.8.1, FLUSH and its note on final 0x00 bytes). The byte that
    // was already waiting in the buffer is always written.
    void Finish() {
        const std::uint32_t rounded = (c_ + a_ - 1) & 0xFFFF0000u;
        c_ = rounded < c_ ? rounded + 0x8000 : rounded;
        c_ <<= ct_;
        std::uint32_t zeros = 0;
        if (c_ & 0x8000000u) {
            if (buffer_ >= 0) out_.PutCoded(static_cast<unsigned>(buffer_) + 1);
            zeros = stacked_;  // the stacked 0xFF bytes became 0x00 in the carry
        } else {
            if (buffer_ >= 0) out_.PutCoded(static_cast<unsigned>(buffer_));
            for (; stacked_ > 0; --stacked_) out_.PutCoded(0xFF);
        }
        stacked_ = 0;
        for (const std::uint32_t byte : {(c_ >> 19) & 0xFF, (c_ >> 11) & 0xFF}) {
            if (byte == 0) {
                ++zeros;
                continue;
            }
            for (; zeros > 0; --zeros) out_.Put(0x00);
            out_.PutCoded(byte);
        }
    }

private:
    // RENORME: double A until it is at least 0x8000, moving a byte out every eighth shift.
    void Renormalise() {
        int shifts = __builtin_clz(a_) - 16;
        a_ <<= shifts;
        while (shifts >= ct_) {
            c_ <<= ct_;
            shifts -= ct_;
            ByteOut();
            ct_ = 8;
        }
        c_ <<= shifts;
        ct_ -= shifts;
    }

    // BYTEOUT: a byte is held back in buffer_, and 0xFF bytes after it are only counted, until
    // it is known whether a carry still reaches them.
    void ByteOut() {
        const std::uint32_t t = c_ >> 19;
        if (t > 0xFF) {
            if (buffer_ >= 0) out_.PutCoded(static_cast<unsigned>(buffer_) + 1);
            for (; stacked_ > 0; --stacked_) out_.Put(0x00);
            buffer_ = static_cast<int>(t & 0xFF);
        } else if (t == 0xFF) {
            ++stacked_;
        } else {
            if (buffer_ >= 0) out_.PutCoded(static_cast<unsigned>(buffer_));
            for (; stacked_ > 0; --stacked_) out_.PutCoded(0xFF);
            buffer_ = static_cast<int>(t);
        }
        c_ &= 0x7FFFF;
    }

    ByteWriter& out_;
    std::uint32_t c_ = 0, a_ = 0;
    int ct_ = 0;
    int buffer_ = -1;
    std::uint32_t stacked_ = 0;
    unsigned char states_[t82::kContextCount];
};

// Row y of the band, or a white row above the band's top (T.82 6.7: pixels outside the image
// are 0).
inline unsigned ByteAt(const unsigned char* row, std::uint32_t i) { return row ? row[i] : 0; }

// The three-line template (T.82 6.7.1, Figure 3; T.85 lowest-resolution layer), with the
// adaptive pixel in its default place at (x + 2, y - 1):
//     row y - 2:        x-1 x x+1
//     row y - 1:    x-2 x-1 x x+1 x+2
//     row y:        x-2 x-1 ?
// For pixel k of byte j the shift registers hold byte j - 1 in bits 16-23, byte j in bits 8-15
// and byte j + 1 in bits 0-7, so pixel x sits at bit 15 - k.
template <int k>
inline void CodePixel(ArithmeticEncoder& coder, std::uint32_t h0, std::uint32_t h1, std::uint32_t h2) {
    const unsigned cx = (h2 >> (14 - k) & 0x7) << 7 | (h1 >> (13 - k) & 0x1F) << 2 | (h0 >> (16 - k) & 0x3);
    coder.Encode(cx, h0 >> (15 - k) & 1);
}

template <int... k>
inline void CodeByte(ArithmeticEncoder& coder, std::uint32_t h0, std::uint32_t h1, std::uint32_t h2,
                     std::integer_sequence<int, k...>) {
    (CodePixel<k>(coder, h0, h1, h2), ...);
}

// The register bits the eight pixels of a byte and their templates read: row y from x-2 of the
// first pixel to the last pixel, row y-1 from x-2 to x+2, row y-2 from x-1 to x+1.
constexpr std::uint32_t kByteTemplate0 = 0x3FF00;
constexpr std::uint32_t kByteTemplate1 = 0x3FFC0;
constexpr std::uint32_t kByteTemplate2 = 0x1FF80;

void CodeRow(ArithmeticEncoder& coder, const unsigned char* row, const unsigned char* above,
             const unsigned char* twoAbove, std::uint32_t bytes) {
    std::uint32_t h0 = row[0], h1 = ByteAt(above, 0), h2 = ByteAt(twoAbove, 0);
    for (std::uint32_t j = 0; j < bytes; ++j) {
        const std::uint32_t next = j + 1;
        if (next < bytes) {
            h0 = h0 << 8 | row[next];
            h1 = h1 << 8 | ByteAt(above, next);
            h2 = h2 << 8 | ByteAt(twoAbove, next);
        } else {
            h0 <<= 8;
            h1 <<= 8;
            h2 <<= 8;
        }
        // Flat areas: when every pixel of the byte and of its template is white (or black),
        // all eight share context 0 (or 1023) and their value.
        const std::uint32_t t0 = h0 & kByteTemplate0, t1 = h1 & kByteTemplate1, t2 = h2 & kByteTemplate2;
        if ((t0 | t1 | t2) == 0) {
            coder.EncodeRun(0, 0, 8);
        } else if (t0 == kByteTemplate0 && t1 == kByteTemplate1 && t2 == kByteTemplate2) {
            coder.EncodeRun(t82::kContextCount - 1, 1, 8);
        } else {
            CodeByte(coder, h0, h1, h2, std::make_integer_sequence<int, 8>());
        }
    }
}

}  // namespace

void EncodeJbigBand(const unsigned char* band, std::uint32_t bytesPerRow, std::uint32_t rows,
                    JbigSink* sink) {
    ByteWriter out(sink);
    const unsigned char header[4] = {0, 0, 1, 0};  // DL, D, P, fill
    for (unsigned char b : header) out.Put(b);
    out.PutBigEndian32(8 * bytesPerRow);
    out.PutBigEndian32(rows);
    out.PutBigEndian32(kStripeRows);
    const unsigned char tail[4] = {kTemplateLimit, 0, kOrder, kOptions};  // MX, MY
    for (unsigned char b : tail) out.Put(b);
    static_assert(sizeof header + 3 * 4 + sizeof tail == kHeaderSize, "image header layout");

    ArithmeticEncoder coder(out);
    const unsigned char* row = band;
    for (std::uint32_t y = 0; y < rows; ++y, row += bytesPerRow) {
        if (y % kStripeRows == 0) coder.Start();
        const unsigned char* above = y > 0 ? row - bytesPerRow : nullptr;
        const unsigned char* twoAbove = y > 1 ? row - 2 * static_cast<std::size_t>(bytesPerRow) : nullptr;
        CodeRow(coder, row, above, twoAbove, bytesPerRow);
        if ((y + 1) % kStripeRows == 0 || y + 1 == rows) {
            coder.Finish();
            out.Put(kEsc);
            out.Put(kSdnorm);
        }
    }
}
