// Any of the nine pixel layouts to the packed one-bit bitmap that every raster command carries:
// rows top to bottom, pixel x in byte x / 8 at bit 7 - (x % 8), a set bit is a printed dot, and
// every bit at column width or beyond is clear.
#ifndef VK_PRINTER_RASTER_MONOBITMAP_H
#define VK_PRINTER_RASTER_MONOBITMAP_H

#include <cstddef>
#include <cstdint>

// pixels: height rows, stride bytes apart, in the layout of pixelType (PixelType codes).
// method: a BinarizeMethod for gray and colour pixels; ignored by the one-bit types.
// On success returns the bitmap (the caller frees it with free()) and reports its size and
// row length: bytesPerRow is (width + 7) / 8, or the caller's stride for the one-bit types, so
// their row padding travels along, cleared.
// Returns null, writing nothing else, for an unknown pixel type or method, a null pixel block,
// a stride shorter than a row of width pixels, sizes that do not fit, or no memory.
unsigned char* ConvertToMonoBitmap(const unsigned char* pixels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t stride, int pixelType,
                                   int method, std::size_t* totalSize,
                                   std::uint32_t* bytesPerRow);

#endif
