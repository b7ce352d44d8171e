// The complete command blocks the printer classes write for a picture: the bitmap with its
// padding cleared (in a copy; the caller's bitmap is left alone), wrapped in the requested
// form. Nothing here touches a port.
#ifndef VK_PRINTER_RASTER_RASTERIMAGECOMMAND_H
#define VK_PRINTER_RASTER_RASTERIMAGECOMMAND_H

#include <cstddef>
#include <cstdint>

// A receipt raster block: commandKind is a RasterCommandKind (StandardRasterCmd and
// CompressRasterCmd2 cut bands of 24 rows). Null, with nothing to write, for another kind, a
// bitmap the chosen form refuses (see its builder). Every block fits one port write (at most
// INT_MAX bytes). The caller frees the block with free().
unsigned char* BuildRasterImageCommand(const unsigned char* bitmap, std::uint32_t bytesPerRow,
                                       std::uint32_t width, std::uint32_t height,
                                       int commandKind, std::size_t* length);

// The label bitmap block (LabelRasterCmd.h), with the same padding and length rules.
unsigned char* BuildLabelBitmapCommand(int x, int y, std::uint32_t bytesPerRow,
                                       std::uint32_t width, std::uint32_t height, int mode,
                                       const unsigned char* bitmap, std::size_t* length);

#endif
