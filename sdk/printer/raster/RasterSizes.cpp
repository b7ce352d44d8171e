/*
 * Row-length and checked block-size helpers shared by the raster builders.
 */
#include "printer/raster/RasterSizes.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "printer/raster/RasterTypes.h"

bool PixelRowBytes(int pixelType, std::uint32_t width, std::uint64_t* rowBytes) {
    switch (pixelType) {
        case PixelMono1Msb:
        case PixelMono1Lsb:
            *rowBytes = PackedRowBytes(width);
            return true;
        case PixelGray8:
            *rowBytes = width;
            return true;
        case PixelRgb888:
        case PixelBgr888:
            *rowBytes = 3ull * width;
            return true;
        case PixelArgb8888:
        case PixelRgba8888:
        case PixelAbgr8888:
        case PixelBgra8888:
            *rowBytes = 4ull * width;
            return true;
        default:
            return false;
    }
}

bool CheckedBlockSize(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::size_t* size) {
    const std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX);
    // Dividing the limit by a before multiplying keeps a * b at or below INT_MAX, and c is tested
    // against the room left, so no step can wrap. For example, a 24, b 100 and c 8 give 2408. On
    // failure *size is left unwritten.
    if (a != 0 && b > limit / a) return false;
    const std::uint64_t product = a * b;
    if (c > limit - product) return false;
    *size = static_cast<std::size_t>(product + c);
    return true;
}

unsigned char* AllocateBlock(std::size_t size) {
    // malloc(0) may return null, so an empty size asks for one byte.
    return static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
}
