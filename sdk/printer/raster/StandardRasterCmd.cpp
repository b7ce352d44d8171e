/*
 * Builds the plain GS v 0 receipt form: the bitmap is cut into bands of bandHeight rows, each
 * behind its own 8-byte header, in one block sized exactly up front.
 */
#include "printer/raster/StandardRasterCmd.h"

#include <cstring>

#include "printer/raster/RasterLayouts.h"
#include "printer/raster/RasterSizes.h"

using namespace raster_layout;

unsigned char* BuildStandardRasterCmd(std::uint32_t bytesPerRow, std::uint32_t height,
                                      const unsigned char* bitmap, std::uint32_t bandHeight,
                                      std::size_t* length) {
    // Both values go into 16-bit header fields.
    if (!bitmap || bandHeight == 0 || bandHeight > kMaxWord || bytesPerRow > kMaxWord) {
        return nullptr;
    }
    // Rounding up counts a short last band. Height 50 with bands of 24 gives 3 bands of 24, 24 and
    // 2 rows, so total is 50 * bytesPerRow + 24.
    const std::uint64_t bands = (static_cast<std::uint64_t>(height) + bandHeight - 1) / bandHeight;
    std::size_t headers = 0, total = 0;
    if (!CheckedBlockSize(bands, kStandardBandHeaderSize, 0, &headers) ||
        !CheckedBlockSize(bytesPerRow, height, headers, &total)) {
        return nullptr;
    }
    // Height 0 gives total 0: no band is written and an empty block with length 0 comes back.
    unsigned char* block = AllocateBlock(total);
    if (!block) return nullptr;

    unsigned char* out = block;
    for (std::uint32_t top = 0; top < height; top += bandHeight) {
        const std::uint32_t rows = height - top < bandHeight ? height - top : bandHeight;
        out = PutBytes(out, kStandardBandPrefix);
        out = PutWordLowFirst(out, bytesPerRow);
        out = PutWordLowFirst(out, rows);
        const std::size_t bandBytes = static_cast<std::size_t>(rows) * bytesPerRow;
        std::memcpy(out, bitmap + static_cast<std::size_t>(top) * bytesPerRow, bandBytes);
        out += bandBytes;
        if (height - top <= bandHeight) break;  // top + bandHeight could wrap
    }
    *length = total;
    return block;
}
