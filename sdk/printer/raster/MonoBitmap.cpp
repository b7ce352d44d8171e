/*
 * Turns a picture of any supported pixel type into a packed 1-bit bitmap with the leftmost pixel
 * in bit 7. MSB-first mono is copied and LSB-first mono is bit-reversed, and both keep the input
 * stride. 8-bit gray is binarized directly, while colour first goes through a temporary compact
 * gray copy. A dithering or thresholding method is required only when binarization happens.
 */
#include "printer/raster/MonoBitmap.h"

#include <cstdlib>

#include "printer/raster/BitmapPadding.h"
#include "printer/raster/GrayConversion.h"
#include "printer/raster/MeanThresholding.h"
#include "printer/raster/OrderedDithering.h"
#include "printer/raster/RasterSizes.h"
#include "printer/raster/RasterTypes.h"

namespace {

unsigned char ReverseBits(unsigned char b) {
    // Swaps nibbles, then bit pairs, then single bits: 0xC0 becomes 0x0C, then 0x03, then stays
    // 0x03.
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

unsigned char* CopyReversingBits(const unsigned char* pixels, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t stride) {
    std::size_t size = 0;
    if (width > 8ull * stride || !CheckedBlockSize(stride, height, 0, &size)) return nullptr;
    unsigned char* bitmap = AllocateBlock(size);
    if (!bitmap) return nullptr;
    for (std::size_t i = 0; i < size; ++i) bitmap[i] = ReverseBits(pixels[i]);
    // The builders clear the padding again; doing it here keeps the bitmap's own promise.
    ClearPadding(bitmap, stride, width, height);
    return bitmap;
}

bool IsBinarizeMethod(int method) { return method == Dithering || method == Thresholding; }

// Binarizes gray pixels into a new bitmap of (width + 7) / 8 bytes per row.
unsigned char* BinarizeGray(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                            std::size_t stride, int method, std::size_t* size,
                            std::uint32_t* bytesPerRow) {
    const std::uint64_t rowBytes = PackedRowBytes(width);
    // size becomes rowBytes × height, so output rows are compact whatever the input stride.
    if (!CheckedBlockSize(rowBytes, height, 0, size)) return nullptr;
    unsigned char* bitmap = AllocateBlock(*size);
    if (!bitmap) return nullptr;
    if (method == Dithering) {
        DitherGray8(gray, width, height, stride, bitmap, rowBytes);
    } else {
        ThresholdGray8(gray, width, height, stride, bitmap, rowBytes);
    }
    *bytesPerRow = static_cast<std::uint32_t>(rowBytes);
    return bitmap;
}

}  // namespace

unsigned char* ConvertToMonoBitmap(const unsigned char* pixels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t stride, int pixelType,
                                   int method, std::size_t* totalSize,
                                   std::uint32_t* bytesPerRow) {
    std::uint64_t rowBytes = 0;
    if (!pixels || !PixelRowBytes(pixelType, width, &rowBytes) || stride < rowBytes) {
        return nullptr;
    }
    // Mono inputs ignore method. Every other type needs Dithering or Thresholding, checked before
    // anything is allocated.
    if (pixelType != PixelMono1Msb && pixelType != PixelMono1Lsb && !IsBinarizeMethod(method)) {
        return nullptr;
    }

    unsigned char* bitmap = nullptr;
    std::size_t size = 0;
    // Mono copies keep the input stride as their row length. BinarizeGray overwrites it with the
    // packed row length.
    std::uint32_t rowLength = stride;
    switch (pixelType) {
        case PixelMono1Msb:
            bitmap = CopyClearPadding(stride, width, height, pixels);
            size = static_cast<std::size_t>(stride) * height;
            break;
        case PixelMono1Lsb:
            bitmap = CopyReversingBits(pixels, width, height, stride);
            size = static_cast<std::size_t>(stride) * height;
            break;
        case PixelGray8:
            bitmap = BinarizeGray(pixels, width, height, stride, method, &size, &rowLength);
            break;
        default: {
            unsigned char* gray = ConvertToGray8(pixels, width, height, stride, pixelType);
            // Reached for pixel types without a colour layout, a size that does not fit, or a
            // failed allocation.
            if (!gray) return nullptr;
            // The gray copy is compact, so its stride is width. It is freed whether or not
            // binarizing succeeded.
            bitmap = BinarizeGray(gray, width, height, width, method, &size, &rowLength);
            std::free(gray);
            break;
        }
    }
    if (!bitmap) return nullptr;
    // Both outputs are optional and are written only on success.
    if (totalSize) *totalSize = size;
    if (bytesPerRow) *bytesPerRow = rowLength;
    return bitmap;
}
