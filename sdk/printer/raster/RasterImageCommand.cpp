/*
 * Wraps a packed one-bit bitmap into a receipt or label raster command block. Both entry points
 * first pass the bitmap through CleanBitmap, which returns either the caller's bitmap or a copy
 * with its padding cleared. Each then calls the builder for its form and frees any copy once that
 * builder returns.
 */
#include "printer/raster/RasterImageCommand.h"

#include <cstdlib>

#include "printer/raster/BitmapPadding.h"
#include "printer/raster/JbigRasterCmd.h"
#include "printer/raster/LabelRasterCmd.h"
#include "printer/raster/RasterLayouts.h"
#include "printer/raster/RasterTypes.h"
#include "printer/raster/RunLengthRasterCmd.h"
#include "printer/raster/StandardRasterCmd.h"

namespace {

// The bitmap the builders read: the caller's own when its padding is already clear (always so
// for converted pictures), otherwise a cleared copy, which the caller frees. Null for a width
// that does not fit the rows or no memory.
const unsigned char* CleanBitmap(const unsigned char* bitmap, std::uint32_t bytesPerRow,
                                 std::uint32_t width, std::uint32_t height, unsigned char** copy) {
    *copy = nullptr;
    // Rejects a null bitmap and a width needing more bits than a row holds; for example, width 100
    // with bytesPerRow 12 (96 bits) is refused.
    if (!bitmap || width > 8ull * bytesPerRow) return nullptr;
    // When HasPaddingDots reports nothing set past width, no copy is made. Otherwise a null from
    // CopyClearPadding fails the build.
    if (!HasPaddingDots(bitmap, bytesPerRow, width, height)) return bitmap;
    *copy = CopyClearPadding(bytesPerRow, width, height, bitmap);
    return *copy;
}

}  // namespace

unsigned char* BuildRasterImageCommand(const unsigned char* bitmap, std::uint32_t bytesPerRow,
                                       std::uint32_t width, std::uint32_t height,
                                       int commandKind, std::size_t* length) {
    // The kind is checked before any copy is made, so a bad kind leaves nothing to free, and the
    // switch below sees only the three kinds it handles.
    if (commandKind != StandardRasterCmd && commandKind != CompressRasterCmd1 &&
        commandKind != CompressRasterCmd2) {
        return nullptr;
    }
    unsigned char* copy = nullptr;
    const unsigned char* clean = CleanBitmap(bitmap, bytesPerRow, width, height, &copy);
    if (!clean) return nullptr;

    // The plain and JBIG forms cut the bitmap into 24-row bands; the run-length form codes one row
    // per command and takes no band height.
    const std::uint32_t bandHeight = raster_layout::kReceiptBandHeight;
    std::size_t blockLength = 0;
    unsigned char* block = nullptr;
    switch (commandKind) {
        case StandardRasterCmd:
            block = BuildStandardRasterCmd(bytesPerRow, height, clean, bandHeight, &blockLength);
            break;
        case CompressRasterCmd1:
            block = BuildCompressRasterCmd1(bytesPerRow, height, clean, &blockLength);
            break;
        case CompressRasterCmd2:
            block = BuildCompressRasterCmd2(bytesPerRow, height, clean, bandHeight, &blockLength);
            break;
    }
    // copy was set null at the start of CleanBitmap, so this free does nothing when the caller's
    // bitmap was used. *length stays untouched on failure.
    std::free(copy);
    if (block) *length = blockLength;
    return block;
}

unsigned char* BuildLabelBitmapCommand(int x, int y, std::uint32_t bytesPerRow,
                                       std::uint32_t width, std::uint32_t height, int mode,
                                       const unsigned char* bitmap, std::size_t* length) {
    // No command kind is checked here; position and mode go straight to BuildLabelRasterCmd along
    // with the cleaned bitmap.
    unsigned char* copy = nullptr;
    const unsigned char* clean = CleanBitmap(bitmap, bytesPerRow, width, height, &copy);
    if (!clean) return nullptr;
    std::size_t blockLength = 0;
    unsigned char* block = BuildLabelRasterCmd(x, y, bytesPerRow, height, mode, clean, &blockLength);
    std::free(copy);
    if (block) *length = blockLength;
    return block;
}
