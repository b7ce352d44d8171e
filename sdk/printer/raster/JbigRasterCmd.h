// The JBIG receipt raster form: bands of at most bandHeight rows, each an independent JBIG image.
#ifndef VK_PRINTER_RASTER_JBIGRASTERCMD_H
#define VK_PRINTER_RASTER_JBIGRASTERCMD_H

#include <cstddef>
#include <cstdint>

// Each band is 1F 28 4A, 3 + L (two bytes, low first), the band width in dots
// (bytesPerRow * 8, two bytes), the rows in the band (one byte), then the L bytes of the
// band's JBIG image (JbigBandEncoder.h). The block is sized exactly and allocated once.
// Null for a null bitmap, height 0, bytesPerRow 0, a band height of 0 or above 255, a band
// width above 65535 dots, a band whose JBIG data does not fit the 16-bit length, a size that
// does not fit, or no memory. The caller frees the block with free().
unsigned char* BuildCompressRasterCmd2(std::uint32_t bytesPerRow, std::uint32_t height,
                                       const unsigned char* bitmap, std::uint32_t bandHeight,
                                       std::size_t* length);

#endif
