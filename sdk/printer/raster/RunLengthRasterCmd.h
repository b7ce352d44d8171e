// The run-length receipt raster form: one 1F 28 50 command per row.
#ifndef VK_PRINTER_RASTER_RUNLENGTHRASTERCMD_H
#define VK_PRINTER_RASTER_RUNLENGTHRASTERCMD_H

#include <cstddef>
#include <cstdint>

// Codes one row of n bytes and returns the payload length p. The payload is (value, count)
// pairs preceded by their byte count c when they are shorter than the row and fit the one-byte
// fields (no run above 255, c <= 254); otherwise 00 followed by the raw row. With a null
// payload only the length is computed; otherwise payload must hold n + 1 bytes.
std::size_t CompressRasterRow(const unsigned char* row, std::uint32_t n, unsigned char* payload);

// Every row in order as 1F 28 50, p (two bytes, low first), payload. Height 0 gives an empty
// (non-null) block. Null for a null bitmap, rows whose raw payload would not fit the 16-bit
// length (bytesPerRow > 65534), a size that does not fit, or no memory. The caller frees it.
unsigned char* BuildCompressRasterCmd1(std::uint32_t bytesPerRow, std::uint32_t height,
                                       const unsigned char* bitmap, std::size_t* length);

#endif
