/*
 * Shrinks a picture in any supported pixel layout to a narrower gray copy by averaging areas.
 * ScaleDownToGray rejects unknown layouts through RowBytes and sizes the result with ScaledHeight.
 * For each target row it turns every overlapping source row into gray levels with GrayRow, then
 * spreads each level over the one or two target columns it overlaps. Each share is weighted by the
 * exact overlapped area, kept in integer units. One-bit input is cut back to black or white at the
 * end.
 */
#include "printer/raster/PictureScaling.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "printer/raster/GrayConversion.h"
#include "printer/raster/RasterTypes.h"

namespace {

// One source row as gray levels.
bool GrayRow(const unsigned char* row, std::uint32_t width, int pixelType, unsigned char* out) {
    switch (pixelType) {
    case PixelMono1Msb:
    case PixelMono1Lsb:
        for (std::uint32_t x = 0; x < width; ++x) {
            // The bit order follows the one-bit type, and a set bit is a dot, so it becomes gray 0
            // while a clear bit becomes 255.
            const int bit = pixelType == PixelMono1Msb ? 7 - static_cast<int>(x % 8) : static_cast<int>(x % 8);
            out[x] = ((row[x / 8] >> bit) & 1) ? 0 : 255;
        }
        return true;
    case PixelGray8:
        for (std::uint32_t x = 0; x < width; ++x) out[x] = row[x];
        return true;
    default: {
        // Other layouts go through ConvertToGray8 as a one-row picture. Its temporary result is
        // freed once the levels are copied out, and a null from it fails the whole scale.
        unsigned char* gray = ConvertToGray8(row, width, 1, 0xFFFFFFFFu, pixelType);
        if (!gray) return false;
        for (std::uint32_t x = 0; x < width; ++x) out[x] = gray[x];
        std::free(gray);
        return true;
    }
    }
}

// Row length in bytes for each layout, computed in 64 bits so 4 * width cannot wrap; 0 marks an
// unknown type, which ScaleDownToGray refuses.
std::uint64_t RowBytes(std::uint32_t width, int pixelType) {
    switch (pixelType) {
    case PixelMono1Msb: case PixelMono1Lsb: return (static_cast<std::uint64_t>(width) + 7) / 8;
    case PixelGray8: return width;
    case PixelRgb888: case PixelBgr888: return 3ull * width;
    case PixelArgb8888: case PixelRgba8888: case PixelAbgr8888: case PixelBgra8888: return 4ull * width;
    default: return 0;
    }
}

}  // namespace

std::uint32_t ScaledHeight(std::uint32_t width, std::uint32_t height, std::uint32_t newWidth) {
    if (width == 0 || height == 0) return 0;
    // Rounds height * newWidth / width to the nearest row. Width 1000, height 333 and newWidth 576
    // give (191808 + 500) / 1000 = 192 rows. A one-row strip scaled to 400 of 1000 columns rounds
    // to 0 and is lifted to 1.
    const std::uint64_t rows = (static_cast<std::uint64_t>(height) * newWidth + width / 2) / width;
    return rows == 0 ? 1 : static_cast<std::uint32_t>(rows);
}

unsigned char* ScaleDownToGray(const unsigned char* pixels, std::uint32_t width,
                               std::uint32_t height, std::uint32_t stride, int pixelType,
                               std::uint32_t newWidth, std::uint32_t* newHeight) {
    const std::uint64_t rowBytes = RowBytes(width, pixelType);
    if (!pixels || rowBytes == 0 || newWidth == 0 || newWidth > width || stride < rowBytes)
        return nullptr;
    const std::uint32_t rows = ScaledHeight(width, height, newWidth);
    // Height 0 gives rows 0, but one row's worth is still allocated, so a non-null empty copy
    // comes back with *newHeight 0.
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(newWidth) * (rows ? rows : 1)));
    if (!out) return nullptr;
    // Box filter in fixed point: source pixel i covers [i * newWidth, (i + 1) * newWidth) of
    // the target's width * newWidth units, likewise for rows; sums are weighted by overlap.
    std::vector<std::uint64_t> sums(newWidth), weights(newWidth);
    std::vector<unsigned char> gray(width);
    const bool mono = pixelType == PixelMono1Msb || pixelType == PixelMono1Lsb;
    std::uint32_t source = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(weights.begin(), weights.end(), 0);
        // Target row y covers [y * height, (y + 1) * height) and source row s covers [s * rows, (s
        // + 1) * rows), so the first source row is top / rows. With height 3 and rows 2, target
        // row 0 takes source 0 with weight 2 and source 1 with weight 1; target row 1 takes the
        // reverse.
        const std::uint64_t top = static_cast<std::uint64_t>(y) * height;
        const std::uint64_t bottom = top + height;  // target row y in units of 1/rows source rows
        for (source = static_cast<std::uint32_t>(top / rows); source < height &&
                                                              static_cast<std::uint64_t>(source) * rows < bottom;
             ++source) {
            const std::uint64_t from = std::max<std::uint64_t>(top, static_cast<std::uint64_t>(source) * rows);
            const std::uint64_t to = std::min<std::uint64_t>(bottom, (static_cast<std::uint64_t>(source) + 1) * rows);
            const std::uint64_t rowWeight = to - from;
            if (!GrayRow(pixels + static_cast<std::uint64_t>(source) * stride, width, pixelType, gray.data())) {
                std::free(out);
                return nullptr;
            }
            for (std::uint32_t x = 0; x < width; ++x) {
                // Source column x spans [x * newWidth, (x + 1) * newWidth) in target units of
                // 1/width; it falls into one or two target columns.
                const std::uint64_t left = static_cast<std::uint64_t>(x) * newWidth;
                const std::uint64_t right = left + newWidth;
                // Because newWidth <= width, a source column never spans more than two target
                // columns. With width 3 and newWidth 2, column 1 spans [2, 4), putting 1 unit into
                // target 0 (up to split 3) and 1 unit into target 1.
                const std::uint32_t first = static_cast<std::uint32_t>(left / width);
                const std::uint64_t split = (static_cast<std::uint64_t>(first) + 1) * width;
                const std::uint64_t inFirst = std::min(right, split) - left;
                sums[first] += inFirst * rowWeight * gray[x];
                weights[first] += inFirst * rowWeight;
                if (right > split && first + 1 < newWidth) {
                    sums[first + 1] += (right - split) * rowWeight * gray[x];
                    weights[first + 1] += (right - split) * rowWeight;
                }
            }
        }
        unsigned char* target = out + static_cast<std::size_t>(y) * newWidth;
        for (std::uint32_t x = 0; x < newWidth; ++x) {
            // This is the rounded weighted mean, and a pixel that received no weight falls back to
            // white. For one-bit pictures, levels up to 127 become black and the rest white.
            const unsigned level = weights[x] ? static_cast<unsigned>((sums[x] + weights[x] / 2) / weights[x]) : 255;
            target[x] = mono ? (level <= 127 ? 0 : 255) : static_cast<unsigned char>(level);
        }
    }
    *newHeight = rows;
    return out;
}
