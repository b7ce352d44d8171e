/*
 * Builds the label bitmap command as one block: the prefix, five low-first words, then the bitmap
 * bytes copied unchanged.
 */
#include "printer/raster/LabelRasterCmd.h"

#include <cstring>

#include "printer/raster/RasterLayouts.h"
#include "printer/raster/RasterSizes.h"

using namespace raster_layout;

unsigned char* BuildLabelRasterCmd(int x, int y, std::uint32_t bytesPerRow, std::uint32_t height,
                                   int mode, const unsigned char* bitmap, std::size_t* length) {
    // These bounds keep 8 × bytesPerRow and height within their word fields.
    if (!bitmap || bytesPerRow > kMaxWord / 8 || height > kMaxWord) return nullptr;
    std::size_t total = 0;
    if (!CheckedBlockSize(bytesPerRow, height, kLabelBitmapHeaderSize, &total)) return nullptr;
    unsigned char* block = AllocateBlock(total);
    if (!block) return nullptr;

    unsigned char* out = PutBytes(block, kLabelBitmapPrefix);
    out = PutWordLowFirst(out, static_cast<std::uint32_t>(x));
    out = PutWordLowFirst(out, static_cast<std::uint32_t>(y));
    out = PutWordLowFirst(out, 8 * bytesPerRow);
    out = PutWordLowFirst(out, height);
    out = PutWordLowFirst(out, static_cast<std::uint32_t>(mode));
    // total minus the header is bytesPerRow × height, the product CheckedBlockSize was given.
    std::memcpy(out, bitmap, total - kLabelBitmapHeaderSize);
    *length = total;
    return block;
}
