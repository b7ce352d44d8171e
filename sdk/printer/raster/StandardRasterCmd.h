// The plain receipt raster form: the bitmap cut into GS v 0 bands.
#ifndef VK_PRINTER_RASTER_STANDARDRASTERCMD_H
#define VK_PRINTER_RASTER_STANDARDRASTERCMD_H

#include <cstddef>
#include <cstdint>

// One block of ceil(height / bandHeight) bands, each 1D 76 30 00, bytesPerRow, rows (two
// bytes each, low first), then the band's rows; the last band holds the remainder. Length is
// bytesPerRow x height + 8 x bands; height 0 gives an empty (non-null) block.
// Null for a null bitmap, a band height of 0 or above 65535, rows wider than the 16-bit field
// (bytesPerRow > 65535), a size that does not fit, or no memory. The caller frees the block.
unsigned char* BuildStandardRasterCmd(std::uint32_t bytesPerRow, std::uint32_t height,
                                      const unsigned char* bitmap, std::uint32_t bandHeight,
                                      std::size_t* length);

#endif
