/*
 * Parses raster command blocks back into rows so the tests can compare them with the bitmap each
 * block was built from. Each Decode function walks its block one segment at a time and checks
 * every header against the bytes that remain. Rows are appended to one bits vector, and decoding
 * stops at the first inconsistency with an error that names the band or row. JBIG bands go through
 * DecodeJbigImage, which runs libjbig's T.85 decoder with a callback that collects the decoded
 * lines. Command fields are little-endian 16-bit words, while the JBIG header's 32-bit fields are
 * big-endian.
 */
#include "RasterTestDecoders.h"

#include <cstdlib>

extern "C" {
#include <jbig85.h>
}

namespace {

// Little-endian 16-bit field at offset at: bytes 0x40 0x02 give 0x0240 = 576. It does no bounds
// check, so each caller first makes sure the bytes are there.
std::uint32_t Word(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Big-endian 32-bit field, as used for the JBIG header's width, height and stripe height. The
// first byte is widened before the shift so that a value above 0x7F does not shift into an int's
// sign bit.
std::uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool HasPrefix(const Bytes& b, std::size_t at, std::initializer_list<unsigned char> prefix) {
    // Every caller passes an offset no greater than b.size(), so the subtraction cannot wrap. A
    // short tail returns false instead of being read past its end.
    if (b.size() - at < prefix.size()) return false;
    std::size_t i = at;
    for (unsigned char c : prefix) {
        if (b[i++] != c) return false;
    }
    return true;
}

// State handed to CollectLine through libjbig's void pointer; lines counts the callbacks so the
// caller can compare the count with the header height.
struct LineCollector {
    Bytes* out;
    std::size_t bytesPerLine;
    unsigned long lines = 0;
};

// Line-out callback given to jbg85_dec_init: appends each finished line of len bytes to the output
// vector and counts it, returning 0 every time.
int CollectLine(const jbg85_dec_state*, unsigned char* start, std::size_t len, unsigned long,
                void* file) {
    auto* c = static_cast<LineCollector*>(file);
    c->out->insert(c->out->end(), start, start + len);
    ++c->lines;
    return 0;
}

}  // namespace

std::string DecodeJbigImage(const unsigned char* data, std::size_t length, JbigHeader* header,
                            Bytes* rows) {
    // The BIE header is 20 bytes: DL, D, P and a reserved byte, then big-endian width, height and
    // stripe height at 4, 8 and 12, then MX, MY, order and options at 16 to 19.
    if (length < 20) return "JBIG data shorter than its header";
    *header = JbigHeader{data[0], data[1], data[2], data[3], BigEndian32(data + 4),
                         BigEndian32(data + 8), BigEndian32(data + 12), data[16], data[17],
                         data[18], data[19]};
    // Rows are padded to whole bytes: a width of 795 dots gives (795 + 7) / 8 = 100 bytes per
    // line.
    const std::size_t bytesPerLine = (header->width + 7) / 8;
    // libjbig needs room for the line being decoded and the two lines above it, which the
    // three-line template refers to, so the buffer holds three lines.
    Bytes lineBuffer(3 * bytesPerLine);
    LineCollector collector{rows, bytesPerLine};
    jbg85_dec_state state;
    jbg85_dec_init(&state, lineBuffer.data(), lineBuffer.size(), CollectLine, &collector);
    std::size_t consumed = 0;
    // libjbig's input pointer is not const, hence the cast; consumed reports how many bytes it
    // took.
    int result = jbg85_dec_in(&state, const_cast<unsigned char*>(data), length, &consumed);
    // JBG_EAGAIN means all the input was taken but libjbig still expects more; jbg85_dec_end tells
    // it the input is over and returns the final status.
    if (result == JBG_EAGAIN) result = jbg85_dec_end(&state);
    if (result != JBG_EOK) return std::string("JBIG decoder: ") + jbg85_strerror(result);
    // Bytes left after the image end count as an error, so trailing data behind one image cannot
    // pass unnoticed.
    if (consumed != length) return "JBIG data continues past the end of its image";
    // The line count must equal the height read from the header on entry, so an image that yields
    // fewer or more lines is refused.
    if (collector.lines != header->height) return "JBIG image decoded to a different height";
    return "";
}

// Each band is GS v 0 (1D 76 30 00), then little-endian bytes per row and row count, then
// bytesPerRow * rows bitmap bytes. For example, 48 00 18 00 means 72 bytes by 24 rows, which is
// 1728 bytes.
DecodedRaster DecodeStandardRaster(const Bytes& block) {
    DecodedRaster d;
    std::size_t at = 0;
    while (at < block.size()) {
        // HasPrefix covers only 4 bytes; the length test also ensures both size words exist before
        // Word reads them.
        if (!HasPrefix(block, at, {0x1D, 0x76, 0x30, 0x00}) || block.size() - at < 8) {
            d.error = "band " + std::to_string(d.bands.size()) + ": bad header";
            return d;
        }
        const std::uint32_t bytesPerRow = Word(block, at + 4), rows = Word(block, at + 6);
        // bits holds every row back to back under a single bytesPerRow, so all bands must share
        // one row length.
        if (!d.bands.empty() && bytesPerRow != d.bytesPerRow) {
            d.error = "band " + std::to_string(d.bands.size()) + ": row length changed";
            return d;
        }
        d.bytesPerRow = bytesPerRow;
        at += 8;
        // Widened before the multiply; the largest case, 65535 * 65535, fits in size_t.
        const std::size_t bytes = static_cast<std::size_t>(bytesPerRow) * rows;
        if (block.size() - at < bytes) {
            d.error = "band " + std::to_string(d.bands.size()) + ": truncated";
            return d;
        }
        d.bits.insert(d.bits.end(), block.begin() + at, block.begin() + at + bytes);
        d.bands.push_back(rows);
        at += bytes;
    }
    return d;
}

// Each row is 1F 28 50, a little-endian payload length p at offset 3, then p bytes led by a
// control byte c. When c is 0, bytesPerRow raw bytes follow, so p = bytesPerRow + 1; otherwise c
// bytes of (value, count) pairs follow, p = c + 1, and the counts must sum to bytesPerRow.
DecodedRaster DecodeRunLengthRaster(const Bytes& block, std::uint32_t bytesPerRow) {
    DecodedRaster d;
    d.bytesPerRow = bytesPerRow;
    std::size_t at = 0;
    while (at < block.size()) {
        const std::string row = "row " + std::to_string(d.rawRows.size()) + ": ";
        // The header is 5 bytes; requiring 6 also ensures the control byte exists.
        if (!HasPrefix(block, at, {0x1F, 0x28, 0x50}) || block.size() - at < 6) {
            d.error = row + "bad header";
            return d;
        }
        const std::size_t p = Word(block, at + 3);
        at += 5;
        // A p of 0 would leave no control byte to read.
        if (p == 0 || block.size() - at < p) {
            d.error = row + "bad payload length";
            return d;
        }
        const unsigned char c = block[at];
        if (c == 0) {
            if (p != bytesPerRow + 1u) {
                d.error = row + "raw payload of the wrong length";
                return d;
            }
            d.bits.insert(d.bits.end(), block.begin() + at + 1, block.begin() + at + p);
            d.rawRows.push_back(true);
        } else {
            // Pairs take two bytes each, so c must be even. For example, c = 4 with pairs (0xFF,
            // 10) and (0x00, 62) fills a 72-byte row with p = 5.
            if (c % 2 != 0 || p != c + 1u) {
                d.error = row + "pair count inconsistent";
                return d;
            }
            std::size_t expanded = 0;
            for (std::size_t i = 0; i < c; i += 2) {
                const unsigned char value = block[at + 1 + i], count = block[at + 2 + i];
                if (count == 0) {
                    d.error = row + "run of zero bytes";
                    return d;
                }
                // Appends count copies of value.
                d.bits.insert(d.bits.end(), count, value);
                expanded += count;
            }
            // Both overshoot and shortfall fail; the row's bytes were already appended, but error
            // is set.
            if (expanded != bytesPerRow) {
                d.error = row + "runs do not fill the row";
                return d;
            }
            d.rawRows.push_back(false);
        }
        at += p;
    }
    return d;
}

// Each band is 1F 28 4A, a little-endian field at offset 3, the width in dots at 5 and a one-byte
// row count at 7, followed by field - 3 bytes of JBIG image.
DecodedRaster DecodeJbigRaster(const Bytes& block) {
    DecodedRaster d;
    std::size_t at = 0;
    while (at < block.size()) {
        const std::string band = "band " + std::to_string(d.bands.size()) + ": ";
        if (!HasPrefix(block, at, {0x1F, 0x28, 0x4A}) || block.size() - at < 8) {
            d.error = band + "bad header";
            return d;
        }
        const std::uint32_t field = Word(block, at + 3), widthDots = Word(block, at + 5);
        // The row count is a single byte, so one band carries at most 255 rows.
        const std::uint32_t rows = block[at + 7];
        // A field below 3 would wrap when 3 is subtracted. The header check has already guaranteed
        // at + 8 <= size, so block.size() - at - 8 does not wrap.
        if (field < 3 || block.size() - at - 8 < field - 3) {
            d.error = band + "bad length";
            return d;
        }
        const std::size_t length = field - 3;
        JbigHeader header{};
        Bytes bits;
        const std::string error = DecodeJbigImage(block.data() + at + 8, length, &header, &bits);
        if (!error.empty()) {
            d.error = band + error;
            return d;
        }
        // The command header must agree with the band's own BIE. The width must be a multiple of 8
        // because rows are stored as widthDots / 8 bytes with no padding bits.
        if (header.width != widthDots || header.height != rows || widthDots % 8 != 0) {
            d.error = band + "command header disagrees with the JBIG image";
            return d;
        }
        d.bytesPerRow = widthDots / 8;
        d.jbigHeaders.push_back(header);
        d.bands.push_back(rows);
        d.bits.insert(d.bits.end(), bits.begin(), bits.end());
        at += 8 + length;
    }
    return d;
}

// A single 1A 21 01 command with five little-endian words (x, y, width in dots, height and mode)
// makes a 13-byte header. Exactly widthDots / 8 * height bitmap bytes must follow, so a width of
// 384 and a height of 100 need 4800 bytes.
DecodedLabelRaster DecodeLabelRaster(const Bytes& block) {
    DecodedLabelRaster d;
    if (!HasPrefix(block, 0, {0x1A, 0x21, 0x01}) || block.size() < 13) {
        d.error = "bad header";
        return d;
    }
    d.x = Word(block, 3);
    d.y = Word(block, 5);
    d.widthDots = Word(block, 7);
    d.height = Word(block, 9);
    d.mode = Word(block, 11);
    if (d.widthDots % 8 != 0 || block.size() - 13 != static_cast<std::size_t>(d.widthDots / 8) * d.height) {
        d.error = "bitmap length disagrees with the header";
        return d;
    }
    d.bits.assign(block.begin() + 13, block.end());
    return d;
}

Bytes TakeBlock(unsigned char* block, const std::size_t& length) {
    if (!block) return {};
    Bytes bytes(block, block + length);
    std::free(block);
    return bytes;
}
