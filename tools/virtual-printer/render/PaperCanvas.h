// The paper coming out of the printer: a fixed number of dots across, growing downwards as
// the printer prints and feeds. One bit per dot (a thermal head has no gray); a set bit is
// black. Drawing outside the paper's width is clipped, and the length is capped so that no
// stream of bytes can make the paper use unbounded memory.
#ifndef VK_RENDER_PAPERCANVAS_H
#define VK_RENDER_PAPERCANVAS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "MonoImage.h"

class PaperCanvas {
public:
    static constexpr int kMaxRows = 65536;

    explicit PaperCanvas(int widthDots);

    int Width() const { return width_; }
    int BytesPerRow() const { return bytesPerRow_; }
    int Rows() const { return rows_; }
    // True once anything was printed or fed.
    bool Used() const { return used_; }
    const std::uint8_t* Row(int y) const;

    // Makes the paper at least `rows` long (capped at kMaxRows); marks it used.
    void Extend(int rows);
    // Makes the paper at most `rows` long, dropping what lies below.
    void Truncate(int rows);
    // The lowest row at or below `from` with a black dot, or -1.
    int LastInkedRow(int from) const;
    bool Get(int x, int y) const;
    void Set(int x, int y, bool black = true);
    void Fill(int x0, int y0, int x1, int y1, bool black = true);  // inclusive corners, clipped
    // Draws packed rows (leftmost dot in bit 7) with their top left dot at (x, y).
    void Blit(int x, int y, const std::uint8_t* bits, int bytesPerRow, int width, int height);
    void Blit(int x, int y, const MonoImage& image) {
        Blit(x, y, image.bits.data(), image.bytesPerRow, image.width, image.height);
    }

private:
    int width_;
    int bytesPerRow_;
    int rows_ = 0;
    bool used_ = false;
    std::vector<std::uint8_t> bits_;
};

#endif
