// Byte layouts of the raster picture commands. Every builder takes its fixed bytes from here.
#ifndef VK_PRINTER_RASTER_RASTERLAYOUTS_H
#define VK_PRINTER_RASTER_RASTERLAYOUTS_H

#include <cstddef>
#include <cstdint>

namespace raster_layout {

// Rows per band of the banded receipt forms (plain and JBIG).
constexpr std::uint32_t kReceiptBandHeight = 24;

// GS v 0 in normal mode, one per band:
//   1D 76 30 00 | bytesPerRow (2) | rows in band (2) | rows x bytesPerRow bitmap bytes
constexpr unsigned char kStandardBandPrefix[] = {0x1D, 0x76, 0x30, 0x00};
constexpr std::size_t kStandardBandHeaderSize = sizeof(kStandardBandPrefix) + 2 + 2;

// One run-length coded row:
//   1F 28 50 | payload length p (2) | payload
// The payload is 00 + the raw row, or c (even, >= 2) + c bytes of (value, count) pairs.
constexpr unsigned char kRunLengthRowPrefix[] = {0x1F, 0x28, 0x50};
constexpr std::size_t kRunLengthRowHeaderSize = sizeof(kRunLengthRowPrefix) + 2;
constexpr unsigned char kRunLengthRawMarker = 0x00;
constexpr std::uint32_t kRunLengthMaxRun = 255;       // a count is one byte
constexpr std::uint32_t kRunLengthMaxPairBytes = 254;  // c is one byte and even

// One JBIG-coded band:
//   1F 28 4A | 3 + L (2) | band width in dots (2) | rows in band (1) | L bytes of JBIG data
constexpr unsigned char kJbigBandPrefix[] = {0x1F, 0x28, 0x4A};
constexpr std::size_t kJbigBandHeaderSize = sizeof(kJbigBandPrefix) + 2 + 2 + 1;
constexpr std::size_t kJbigLengthCountsAfterField = 3;  // width and rows are counted in 3 + L

// The label bitmap, one command for the whole picture:
//   1A 21 01 | x (2) | y (2) | width in dots (2) | height (2) | mode (2) | bitmap
constexpr unsigned char kLabelBitmapPrefix[] = {0x1A, 0x21, 0x01};
constexpr std::size_t kLabelBitmapHeaderSize = sizeof(kLabelBitmapPrefix) + 5 * 2;

constexpr std::uint32_t kMaxWord = 0xFFFF;

// Writes the low 16 bits of value, low byte first; returns the position after them.
inline unsigned char* PutWordLowFirst(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    return out + 2;
}

template <std::size_t N>
inline unsigned char* PutBytes(unsigned char* out, const unsigned char (&bytes)[N]) {
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes[i];
    return out + N;
}

}  // namespace raster_layout

#endif
