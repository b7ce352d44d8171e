// The inner loop shared by both binarization methods: one row of gray pixels becomes one row
// of packed dots, a dot wherever the pixel is at or below the level for its column.
#ifndef VK_PRINTER_RASTER_GRAYROWPACKER_H
#define VK_PRINTER_RASTER_GRAYROWPACKER_H

#include <cstdint>

// Levels repeat every 16 columns: pixel x is compared with levels[x % 16] as unsigned bytes.
// Writes (width + 7) / 8 bytes to out, leftmost pixel in bit 7, the bits past width clear.
void PackDotsAtOrBelow(const unsigned char* gray, std::uint32_t width,
                       const unsigned char (&levels)[16], unsigned char* out);

#endif
