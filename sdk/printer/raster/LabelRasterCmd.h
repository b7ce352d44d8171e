// The label printer's bitmap command: the whole picture in one command.
#ifndef VK_PRINTER_RASTER_LABELRASTERCMD_H
#define VK_PRINTER_RASTER_LABELRASTERCMD_H

#include <cstddef>
#include <cstdint>

// 1A 21 01, x, y, width in dots (bytesPerRow * 8), height, mode (two bytes each, low first),
// then the bytesPerRow x height bitmap bytes. x, y and mode are sent as their low 16 bits.
// Null for a null bitmap, a width above 65535 dots or a height above 65535 rows (the fields
// would wrap and the printer would read the picture with the wrong shape), a size that does
// not fit, or no memory. The caller frees the block with free().
unsigned char* BuildLabelRasterCmd(int x, int y, std::uint32_t bytesPerRow, std::uint32_t height,
                                   int mode, const unsigned char* bitmap, std::size_t* length);

#endif
