#include "T85Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "printer/raster/T82ProbabilityStates.h"

namespace {

// Bi-level image header (T.82 6.2.2): DL, D, P, fill, XD, YD, L0 (32-bit big-endian), MX, MY,
// order, options.
constexpr std::size_t kHeaderSize = 20;

// Options bits (T.82 6.2.2, Table 3); T.85 allows only these three.
constexpr unsigned kLrltwo = 0x40;
constexpr unsigned kVlength = 0x20;
constexpr unsigned kTpbon = 0x08;

// Marker codes (T.82 6.2.7, Table 2).
constexpr unsigned char kEsc = 0xFF;
constexpr unsigned char kStuff = 0x00;
constexpr unsigned char kSdnorm = 0x02;
constexpr unsigned char kSdrst = 0x03;
constexpr unsigned char kAbort = 0x04;
constexpr unsigned char kNewlen = 0x05;
constexpr unsigned char kAtmove = 0x06;
constexpr unsigned char kComment = 0x07;
constexpr std::size_t kNewlenSize = 6;   // ESC NEWLEN YD(4)
constexpr std::size_t kAtmoveSize = 8;   // ESC ATMOVE yAT(4) tx ty
constexpr std::size_t kCommentHead = 6;  // ESC COMMENT Lc(4), then Lc bytes

// Contexts of the typical-prediction pseudo-pixel SLNTP (T.82 6.6.1, lowest-resolution layer):
// the context numbers of the pixel patterns the standard names, in this decoder's bit order.
constexpr unsigned kTpContextThreeLine = 0x0E5;
constexpr unsigned kTpContextTwoLine = 0x195;

// Template moves per stripe that one stripe may announce (T.82 allows one per line; more than
// this many in one stripe is taken as garbage rather than held in memory).
constexpr std::size_t kMaxMovesPerStripe = 128;

std::uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The arithmetic decoder of T.82 6.8.2 (INITDEC, DECODE with the MPS and LPS exchanges,
// RENORMD, BYTEIN). The upper 16 bits of C hold the code value's offset in the interval A;
// the bits below are read ahead. Past the end of the stripe's coded data it reads zeros.
class ArithmeticDecoder {
public:
    ArithmeticDecoder() { ResetStates(); }

    void ResetStates() { std::memset(states_, 0, sizeof states_); }

    // INITDEC over the protected stripe coded data [begin, end): every ESC in it is followed by
    // its STUFF byte inside the range.
    void Start(const unsigned char* begin, const unsigned char* end) {
        p_ = begin;
        end_ = end;
        c_ = NextByte() << 24;
        c_ |= NextByte() << 16;
        ct_ = 0;
        a_ = 0x10000;
    }

    unsigned Decode(unsigned cx) {
        unsigned char& st = states_[cx];
        const std::uint32_t qe = t82::kPacked.qe[st];
        const unsigned mps = st & 1u;
        unsigned pixel;
        a_ -= qe;
        if ((c_ >> 16) < a_) {
            if (a_ >= 0x8000) return mps;
            // MPS_EXCHANGE: the lower part belongs to the LPS when it is the smaller one.
            if (a_ < qe) {
                pixel = mps ^ 1u;
                st = t82::kPacked.afterLps[st];
            } else {
                pixel = mps;
                st = t82::kPacked.afterMps[st];
            }
        } else {
            // LPS_EXCHANGE
            c_ -= a_ << 16;
            if (a_ < qe) {
                pixel = mps;
                st = t82::kPacked.afterMps[st];
            } else {
                pixel = mps ^ 1u;
                st = t82::kPacked.afterLps[st];
            }
            a_ = qe;
        }
        Renormalise();
        return pixel;
    }

private:
    void Renormalise() {
        do {
            if (ct_ == 0) {
                c_ |= NextByte() << 8;
                ct_ = 8;
            }
            a_ <<= 1;
            c_ <<= 1;
            --ct_;
        } while (a_ < 0x8000);
    }

    // BYTEIN
    std::uint32_t NextByte() {
        if (p_ == end_) return 0;
        const std::uint32_t byte = *p_++;
        if (byte == kEsc) ++p_;  // its STUFF
        return byte;
    }

    const unsigned char* p_ = nullptr;
    const unsigned char* end_ = nullptr;
    std::uint32_t c_ = 0, a_ = 0;
    int ct_ = 0;
    unsigned char states_[t82::kContextCount];
};

struct TemplateMove {
    std::uint32_t line;  // within the stripe
    unsigned tx;
};

class Decoder {
public:
    Decoder(const unsigned char* data, std::size_t size, const T85Limits& limits, T85Image& out)
        : data_(data), size_(size), limits_(limits), out_(out) {}

    bool Run() {
        out_ = T85Image{};
        if (!data_ && size_ > 0) return Fail("no data");
        if (!ReadHeader()) return false;
        std::size_t pos = kHeaderSize;
        while (y_ < height_) {
            moves_.clear();
            if (!ReadSegmentsBeforeStripe(pos)) return false;
            if (y_ >= height_) break;  // a NEWLEN ended the image at the stripe boundary
            if (!DecodeStripe(pos)) return false;
        }
        // After the last row only comments, a restated NEWLEN and empty stripe ends may follow
        // (an encoder that learns the height in its last stripe writes NEWLEN, then SDNORM).
        while (pos < size_) {
            Segment s;
            if (!ReadSegment(pos, s)) return false;
            if (s.marker == kNewlen) {
                if (!ApplyNewlen(s.value, y_)) return false;
            } else if (s.marker == kAtmove) {
                return Fail("data after the last stripe of the image");
            }
        }
        return true;
    }

    const std::string& Error() const { return error_; }

private:
    struct Segment {
        unsigned char marker = 0;
        std::uint32_t value = 0;  // NEWLEN: YD; ATMOVE: yAT
        unsigned tx = 0, ty = 0;
    };

    bool Fail(const std::string& why) {
        error_ = why;
        out_.height = y_;
        return false;
    }

    bool ReadHeader() {
        if (size_ < kHeaderSize) return Fail("shorter than the 20-byte image header");
        const unsigned char* h = data_;
        if (h[0] != 0 || h[1] != 0) return Fail("resolution layers (DL, D) other than 0, 0");
        if (h[2] != 1) return Fail("more than one bit plane");
        width_ = BigEndian32(h + 4);
        height_ = BigEndian32(h + 8);
        stripeRows_ = BigEndian32(h + 12);
        mx_ = h[16];
        options_ = h[19];
        if (width_ == 0) return Fail("image width 0");
        if (width_ > limits_.maxWidth) return Fail("image wider than the decoder accepts");
        if (height_ == 0) return Fail("image height 0");
        if (stripeRows_ == 0) return Fail("stripe height 0");
        if (mx_ > 127 || h[17] != 0) return Fail("adaptive-template limits beyond T.85 (MX <= 127, MY 0)");
        if (options_ & ~(kLrltwo | kVlength | kTpbon)) return Fail("options T.85 does not allow");
        stride_ = (width_ + 7) / 8;
        out_.width = width_;
        return true;
    }

    // One marker segment at pos (an ESC and a marker code other than STUFF); advances pos.
    bool ReadSegment(std::size_t& pos, Segment& s) {
        if (size_ - pos < 2 || data_[pos] != kEsc || data_[pos + 1] == kStuff) {
            return Fail("expected a marker");
        }
        s.marker = data_[pos + 1];
        switch (s.marker) {
            case kNewlen:
                if (size_ - pos < kNewlenSize) return Fail("NEWLEN cut short");
                s.value = BigEndian32(data_ + pos + 2);
                pos += kNewlenSize;
                return true;
            case kAtmove:
                if (size_ - pos < kAtmoveSize) return Fail("ATMOVE cut short");
                s.value = BigEndian32(data_ + pos + 2);
                s.tx = data_[pos + 6];
                s.ty = data_[pos + 7];
                pos += kAtmoveSize;
                return true;
            case kComment: {
                if (size_ - pos < kCommentHead) return Fail("COMMENT cut short");
                const std::uint32_t length = BigEndian32(data_ + pos + 2);
                if (size_ - pos - kCommentHead < length) return Fail("COMMENT longer than the data");
                pos += kCommentHead + length;
                return true;
            }
            case kSdnorm:
            case kSdrst:
                pos += 2;
                return true;
            case kAbort:
                return Fail("the encoder aborted the image (ABORT)");
            default:
                return Fail("unknown marker");
        }
    }

    // NEWLEN (T.85 VLENGTH): the image ends after newHeight rows; it may only shrink, and not
    // below firstOpenRow, the first row not yet settled.
    bool ApplyNewlen(std::uint32_t newHeight, std::uint32_t firstOpenRow) {
        if (!(options_ & kVlength)) return Fail("NEWLEN in an image without VLENGTH");
        if (newHeight > height_) return Fail("NEWLEN larger than the height before it");
        if (newHeight < firstOpenRow || newHeight == 0) return Fail("NEWLEN below rows already decoded");
        height_ = newHeight;
        return true;
    }

    // Floating marker segments between stripes: comments, NEWLEN and the template moves of
    // the stripe that follows. Stops at the stripe's data (which may be empty: its SDNORM).
    bool ReadSegmentsBeforeStripe(std::size_t& pos) {
        while (size_ - pos >= 2 && data_[pos] == kEsc && data_[pos + 1] != kStuff &&
               data_[pos + 1] != kSdnorm && data_[pos + 1] != kSdrst) {
            Segment s;
            if (!ReadSegment(pos, s)) return false;
            if (s.marker == kNewlen) {
                if (!ApplyNewlen(s.value, y_)) return false;
            } else if (s.marker == kAtmove) {
                if (!AddMove(s)) return false;
            }
        }
        return true;
    }

    // ATMOVE (T.82 6.2.6.3): from line yAT of the stripe on, the adaptive pixel sits tx dots to
    // the left in the same row (tx 0: back in its default place).
    bool AddMove(const Segment& s) {
        if (s.ty != 0) return Fail("ATMOVE with ty other than 0");
        if (s.tx > mx_) return Fail("ATMOVE beyond MX");
        if (s.value >= stripeRows_) return Fail("ATMOVE outside its stripe");
        if (!moves_.empty() && s.value <= moves_.back().line) return Fail("ATMOVEs out of order");
        if (moves_.size() == kMaxMovesPerStripe) return Fail("too many ATMOVEs in one stripe");
        moves_.push_back(TemplateMove{s.value, s.tx});
        return true;
    }

    // Finds the end of the stripe's coded data starting at pos: the first ESC not followed by
    // STUFF. Returns false when the data ends first.
    bool FindStripeEnd(std::size_t pos, std::size_t& end) {
        for (;;) {
            const void* esc = std::memchr(data_ + pos, kEsc, size_ - pos);
            if (!esc) return Fail("stripe data without an end marker");
            end = static_cast<std::size_t>(static_cast<const unsigned char*>(esc) - data_);
            if (end + 1 >= size_) return Fail("data ends inside a marker");
            if (data_[end + 1] != kStuff) return true;
            pos = end + 2;
        }
    }

    // NEWLEN may follow the end of the stripe that holds the new last row (T.85): look past the
    // stripe's end marker before decoding, so the stripe stops at the right row.
    bool LookAheadForNewlen(std::size_t pos, std::uint32_t stripeTop) {
        while (size_ - pos >= 2 && data_[pos] == kEsc &&
               (data_[pos + 1] == kComment || data_[pos + 1] == kAtmove || data_[pos + 1] == kNewlen)) {
            Segment s;
            std::size_t next = pos;
            if (!ReadSegment(next, s)) {
                error_.clear();  // reported when the decoder gets there
                return true;
            }
            if (s.marker == kNewlen && !ApplyNewlen(s.value, stripeTop + 1)) return false;
            pos = next;
        }
        return true;
    }

    bool DecodeStripe(std::size_t& pos) {
        std::size_t end = 0;
        if (!FindStripeEnd(pos, end)) return false;
        const unsigned char terminator = data_[end + 1];
        if (terminator == kAbort) return Fail("the encoder aborted the image (ABORT)");
        if (terminator != kSdnorm && terminator != kSdrst) return Fail("marker inside stripe data");
        if (!LookAheadForNewlen(end + 2, y_)) return false;

        const std::uint32_t rows = std::min(stripeRows_, height_ - y_);
        if (!moves_.empty() && moves_.back().line >= rows) return Fail("ATMOVE outside its stripe");
        coder_.Start(data_ + pos, data_ + end);
        std::size_t nextMove = 0;
        for (std::uint32_t i = 0; i < rows; ++i) {
            while (nextMove < moves_.size() && moves_[nextMove].line == i) tx_ = moves_[nextMove++].tx;
            if (!DecodeRow()) return false;
        }
        pos = end + 2;
        if (terminator == kSdrst) {
            // SDRST: the next stripe starts from fresh probability estimates and prediction.
            coder_.ResetStates();
            typical_ = false;
        }
        return true;
    }

    static unsigned ByteAt(const unsigned char* row, std::size_t i, std::size_t stride) {
        return row && i < stride ? row[i] : 0;
    }

    bool DecodeRow() {
        const std::uint64_t dots = (static_cast<std::uint64_t>(y_) + 1) * width_;
        if (dots > limits_.maxDots) return Fail("image larger than the decoder accepts");
        const std::size_t stride = stride_;
        out_.bits.resize(out_.bits.size() + stride);
        unsigned char* row = out_.bits.data() + static_cast<std::size_t>(y_) * stride;
        const unsigned char* above = y_ > 0 ? row - stride : nullptr;
        const unsigned char* twoAbove = y_ > 1 ? row - 2 * stride : nullptr;
        const bool twoLine = options_ & kLrltwo;

        if (options_ & kTpbon) {
            // SLNTP 1: this row is as typical (a copy of the row above) as the row before was.
            const unsigned same = coder_.Decode(twoLine ? kTpContextTwoLine : kTpContextThreeLine);
            typical_ = same ? typical_ : !typical_;
            if (typical_) {
                if (above) std::memcpy(row, above, stride);
                ++y_;
                out_.height = y_;
                return true;
            }
        }

        // Templates (T.82 6.7, Figures 3 and 4), adaptive pixel A in its default place:
        //   three-line:      x-1 x x+1          two-line:
        //                x-2 x-1 x x+1 A        x-3 x-2 x-1 x x+1 A
        //                x-2 x-1 ?              x-4 x-3 x-2 x-1 ?
        // Registers as in the encoder: for pixel k of byte j, pixel x sits at bit 15 - k.
        const unsigned atBit = twoLine ? 4 : 2;
        std::uint32_t h1 = ByteAt(above, 0, stride), h2 = ByteAt(twoAbove, 0, stride), done = 0;
        for (std::uint32_t x = 0; x < width_; ++x) {
            const unsigned k = x & 7;
            if (k == 0) {
                const std::size_t next = x / 8 + 1;
                h1 = h1 << 8 | ByteAt(above, next, stride);
                h2 = h2 << 8 | ByteAt(twoAbove, next, stride);
            }
            unsigned cx = twoLine ? (h1 >> (13 - k) & 0x3F) << 4 | (done & 0xF)
                                  : (h2 >> (14 - k) & 0x7) << 7 | (h1 >> (13 - k) & 0x1F) << 2 | (done & 0x3);
            if (tx_ != 0) {
                cx &= ~(1u << atBit);
                if (x >= tx_) {
                    const std::uint32_t ax = x - tx_;
                    cx |= (row[ax / 8] >> (7 - ax % 8) & 1u) << atBit;
                }
            }
            const unsigned pixel = coder_.Decode(cx);
            done = done << 1 | pixel;
            if (pixel) row[x / 8] |= static_cast<unsigned char>(0x80u >> k);
        }
        ++y_;
        out_.height = y_;
        return true;
    }

    const unsigned char* data_;
    std::size_t size_;
    const T85Limits& limits_;
    T85Image& out_;
    std::string error_;

    std::uint32_t width_ = 0, height_ = 0, stripeRows_ = 0, stride_ = 0;
    unsigned mx_ = 0, options_ = 0;
    std::uint32_t y_ = 0;  // rows decoded
    unsigned tx_ = 0;
    bool typical_ = false;
    std::vector<TemplateMove> moves_;
    ArithmeticDecoder coder_;
};

}  // namespace

bool DecodeT85(const unsigned char* data, size_t size, T85Image& out, std::string* error,
               const T85Limits& limits) {
    Decoder decoder(data, size, limits, out);
    bool ok = false;
    std::string why;
    try {
        ok = decoder.Run();
        if (!ok) why = decoder.Error();
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    }
    if (error) *error = why;
    return ok;
}

bool DecodeT85(const unsigned char* data, size_t size, T85Image& out, std::string* error) {
    return DecodeT85(data, size, out, error, T85Limits{});
}
