// Size arithmetic for pictures, bitmaps and command blocks. Everything is computed in 64 bits
// and checked, so a hostile width, height or stride is refused instead of wrapping around
// into a short allocation that the conversion would then overrun.
#ifndef VK_PRINTER_RASTER_RASTERSIZES_H
#define VK_PRINTER_RASTER_RASTERSIZES_H

#include <cstddef>
#include <cstdint>

// Bytes of a packed one-bit row of width dots.
inline std::uint64_t PackedRowBytes(std::uint32_t width) {
    return (static_cast<std::uint64_t>(width) + 7) / 8;
}

// Bytes one row of width pixels of pixelType occupies; false for an unknown type.
bool PixelRowBytes(int pixelType, std::uint32_t width, std::uint64_t* rowBytes);

// a * b + c as a block size, false when it exceeds INT_MAX. Every block of this layer ends up
// in (or feeds) one port write, which takes its length as an int; the cap also keeps absurd
// sizes away from the allocator.
bool CheckedBlockSize(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::size_t* size);

// malloc that returns a usable block for size 0 too, so an empty command is not mistaken
// for a failure. The caller frees it with free().
unsigned char* AllocateBlock(std::size_t size);

#endif
