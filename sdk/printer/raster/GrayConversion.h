// Colour pixels to 8-bit gray with the printer's luminance weights.
#ifndef VK_PRINTER_RASTER_GRAYCONVERSION_H
#define VK_PRINTER_RASTER_GRAYCONVERSION_H

#include <cstdint>

// The gray level of one colour pixel: truncate((G * 0.587 + R * 0.299) + B * 0.114), in
// double precision with the additions in exactly this order.
unsigned char GrayLevel(unsigned char r, unsigned char g, unsigned char b);

// A compact gray copy (width x height bytes, rows width bytes apart) of a picture in one of the
// colour layouts (PixelRgb888 to PixelBgra8888); alpha is ignored. Null for another pixel type,
// a null pixel block, a stride shorter than a row, a size that does not fit, or no memory.
// The caller frees the copy with free().
unsigned char* ConvertToGray8(const unsigned char* pixels, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride, int pixelType);

#endif
