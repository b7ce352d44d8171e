/*
 * Finds and clears the padding bits of a packed bitmap, where column x of a row is bit 7 - x % 8
 * of byte x / 8. ClearPadding masks them in place, HasPaddingDots tests the same bits without
 * writing, and CopyClearPadding checks the shape, copies the whole block and clears the copy.
 */
#include "printer/raster/BitmapPadding.h"

#include <cstring>

#include "printer/raster/RasterSizes.h"

void ClearPadding(unsigned char* bitmap, std::size_t bytesPerRow, std::uint32_t width,
                  std::uint32_t height) {
    const std::size_t wholeBytes = width / 8;
    const unsigned partialBits = width % 8;
    // Here width is exactly 8 × bytesPerRow, so there are no padding bits, and row[wholeBytes]
    // would be past the row.
    if (wholeBytes == bytesPerRow) return;  // nothing past the width
    // Keeps the top partialBits bits of the boundary byte. For width 13, 0xFF00 >> 5 = 0x7F8,
    // whose low byte 0xF8 keeps columns 8 to 12.
    const auto keepMask = static_cast<unsigned char>(0xFF00u >> partialBits);
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = bitmap + y * bytesPerRow;
        row[wholeBytes] &= keepMask;
        std::memset(row + wholeBytes + 1, 0, bytesPerRow - wholeBytes - 1);
    }
}

bool HasPaddingDots(const unsigned char* bitmap, std::size_t bytesPerRow, std::uint32_t width,
                    std::uint32_t height) {
    const std::size_t wholeBytes = width / 8;
    if (wholeBytes == bytesPerRow) return false;
    // This is the complement of ClearPadding's keepMask. For width 13 it tests 0x07, the columns
    // 13 to 15.
    const auto paddingMask = static_cast<unsigned char>(0xFFu >> (width % 8));
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = bitmap + y * bytesPerRow;
        if (row[wholeBytes] & paddingMask) return true;
        for (std::size_t i = wholeBytes + 1; i < bytesPerRow; ++i) {
            if (row[i]) return true;
        }
    }
    return false;
}

unsigned char* CopyClearPadding(std::uint32_t bytesPerRow, std::uint32_t width,
                                std::uint32_t height, const unsigned char* bitmap) {
    std::size_t size = 0;
    if (!bitmap || width > 8ull * bytesPerRow ||
        !CheckedBlockSize(bytesPerRow, height, 0, &size)) {
        return nullptr;
    }
    unsigned char* copy = AllocateBlock(size);
    if (!copy) return nullptr;
    std::memcpy(copy, bitmap, size);
    ClearPadding(copy, bytesPerRow, width, height);
    return copy;
}
