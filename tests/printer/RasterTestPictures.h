// Small deterministic pictures for the raster tests.
#ifndef VK_TESTS_PRINTER_RASTERTESTPICTURES_H
#define VK_TESTS_PRINTER_RASTERTESTPICTURES_H

#include <cmath>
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

// 8-bit gray (0 black, 255 white), width x height, stride width: smooth shading, hard-edged
// shapes and sensor-like noise, so a dithered or thresholded bitmap has the mix of flat areas,
// edges and texture a photograph gives. The raster benchmark times this picture.
inline std::vector<unsigned char> PhotoLikeGray(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> gray(static_cast<std::size_t>(width) * height);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            double v = 128 + 90 * std::sin(x / 70.0) * std::cos(y / 110.0) + 30 * std::sin((x + y) / 23.0);
            const double dx = static_cast<double>(x % 288) - 144, dy = static_cast<double>(y % 500) - 250;
            if (dx * dx + dy * dy < 90 * 90) v = 40 + 0.2 * v;          // dark discs
            if ((y / 700) % 2 == 1 && x > 400) v = 235;                    // bright panels
            noise = noise * 1664525u + 1013904223u;
            v += static_cast<int>(noise >> 28) - 8;
            gray[static_cast<std::size_t>(y) * width + x] =
                static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return gray;
}

#endif
