// Ordered dithering with a fixed 16 x 16 threshold matrix. Nothing is diffused between pixels,
// so each dot depends only on its own pixel and position.
#ifndef VK_PRINTER_RASTER_ORDEREDDITHERING_H
#define VK_PRINTER_RASTER_ORDEREDDITHERING_H

#include <cstddef>
#include <cstdint>

// The recursive Bayer index matrix, except that M[15][0] is 254 instead of 255: 255 never
// occurs, so pure white never prints a dot, while pure black always does.
extern const unsigned char kDitherMatrix[16][16];

// Pixel (x, y) prints when gray <= kDitherMatrix[y % 16][x % 16]. Writes height rows of
// bytesPerRow bytes; bytesPerRow must be at least (width + 7) / 8, and every bit past width
// is left clear.
void DitherGray8(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                 std::size_t stride, unsigned char* bitmap, std::size_t bytesPerRow);

#endif
