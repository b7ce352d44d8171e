// Small deterministic pictures for the raster tests.
#ifndef VK_TESTS_PRINTER_RASTERTESTPICTURES_H
#define VK_TESTS_PRINTER_RASTERTESTPICTURES_H

#include <cstdint>
#include <vector>

// Bytes from a fixed linear congruential sequence: the same picture on every run.
inline std::vector<unsigned char> NoiseBytes(std::size_t count, std::uint32_t seed) {
    std::vector<unsigned char> bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (unsigned char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Bit x of a packed row (leftmost pixel in bit 7).
inline bool DotAt(const unsigned char* row, std::uint32_t x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

#endif
