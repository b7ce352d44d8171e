// The padding bits of a packed bitmap: every bit at column width or beyond in each row.
#ifndef VK_PRINTER_RASTER_BITMAPPADDING_H
#define VK_PRINTER_RASTER_BITMAPPADDING_H

#include <cstddef>
#include <cstdint>

// Clears columns width to bytesPerRow * 8 - 1 of every row in place. Requires
// width <= bytesPerRow * 8.
void ClearPadding(unsigned char* bitmap, std::size_t bytesPerRow, std::uint32_t width,
                  std::uint32_t height);

// True when some row has a set bit at column width or beyond. Requires
// width <= bytesPerRow * 8.
bool HasPaddingDots(const unsigned char* bitmap, std::size_t bytesPerRow, std::uint32_t width,
                    std::uint32_t height);

// A copy of bytesPerRow x height bytes with the padding cleared; the caller's bitmap is left
// alone. Null for a null bitmap, a width that does not fit in bytesPerRow, a size that does
// not fit or no memory. The caller frees the copy with free().
unsigned char* CopyClearPadding(std::uint32_t bytesPerRow, std::uint32_t width,
                                std::uint32_t height, const unsigned char* bitmap);

#endif
