// A small one-bit picture: rows top to bottom, leftmost dot in bit 7, a set bit is a printed
// dot. Glyphs, symbols and label pages are drawn into these before they reach the paper.
#ifndef VK_RENDER_MONOIMAGE_H
#define VK_RENDER_MONOIMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Sets or clears the dots x0..x1 (inclusive, both within the row) of one packed row, a byte
// at a time: a fill costs its rows times its bytes, not its dots.
inline void FillRowSpan(std::uint8_t* row, int x0, int x1, bool black) {
    const int firstByte = x0 >> 3, lastByte = x1 >> 3;
    for (int b = firstByte; b <= lastByte; ++b) {
        const int from = b == firstByte ? (x0 & 7) : 0, to = b == lastByte ? (x1 & 7) : 7;
        const std::uint8_t mask = static_cast<std::uint8_t>((0xFF >> from) & (0xFF << (7 - to)));
        row[b] = black ? static_cast<std::uint8_t>(row[b] | mask) : static_cast<std::uint8_t>(row[b] & ~mask);
    }
}

struct MonoImage {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> bits;

    MonoImage() = default;
    MonoImage(int w, int h)
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0), bytesPerRow((width + 7) / 8),
          bits(static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(height), 0) {}

    bool Empty() const { return width == 0 || height == 0; }
    bool Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return (bits[Index(x, y)] >> (7 - (x & 7))) & 1;
    }
    void Set(int x, int y, bool black = true) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (black)
            bits[Index(x, y)] |= mask;
        else
            bits[Index(x, y)] &= static_cast<std::uint8_t>(~mask);
    }
    void Fill(int x0, int y0, int x1, int y1, bool black = true) {  // inclusive corners, clipped
        if (x0 < 0) x0 = 0;
        if (x1 >= width) x1 = width - 1;
        if (x0 > x1) return;
        for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < height; ++y)
            FillRowSpan(&bits[Index(0, y)], x0, x1, black);
    }
    // Copies `source` with its top left corner at (x, y); set dots only (printing never erases).
    void Stamp(const MonoImage& source, int x, int y) {
        for (int j = 0; j < source.height; ++j)
            for (int i = 0; i < source.width; ++i)
                if (source.Get(i, j)) Set(x + i, y + j);
    }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow) +
               static_cast<std::size_t>(x >> 3);
    }
};

#endif
