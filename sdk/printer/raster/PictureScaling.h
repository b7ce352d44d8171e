// Pictures wider than the paper, shrunk to fit it: a printer clips what lies past its head,
// so a picture scaled down keeps all of itself where a clipped one silently loses its side.
#ifndef VK_PRINTER_RASTER_PICTURESCALING_H
#define VK_PRINTER_RASTER_PICTURESCALING_H

#include <cstdint>

// The height of a picture of width x height scaled to newWidth columns, aspect kept (rounded
// to the nearest row, at least one row for a picture that has rows).
std::uint32_t ScaledHeight(std::uint32_t width, std::uint32_t height, std::uint32_t newWidth);

// A gray copy (8-bit, 0 black; newWidth x ScaledHeight bytes, rows newWidth apart) of the
// picture (any PixelType layout) shrunk to newWidth columns, each new pixel the mean of the
// area it covers. One-bit pictures come back as pure black and white (a dot where at least
// half the area was dots), so any binarization prints them unchanged. Null for an unknown
// pixel type, newWidth 0 or above width, a stride shorter than a row, or no memory. The
// caller frees the copy with free().
unsigned char* ScaleDownToGray(const unsigned char* pixels, std::uint32_t width,
                               std::uint32_t height, std::uint32_t stride, int pixelType,
                               std::uint32_t newWidth, std::uint32_t* newHeight);

#endif
