// Draws the built-in black-and-white sample picture (384 x 558, one bit per pixel): a test
// pattern that shows at a glance whether a printer reproduces fine lines, solid areas, curves
// and dithered grey. Usage: make_blackwhite_png <output.png>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 558;
constexpr int kLeft = 12;
constexpr int kRight = kWidth - 12;  // exclusive

// Rows of "words" that look like a paragraph of text.
bool textBars(int x, int y)
{
    constexpr int kTop = 14, kPitch = 16, kBarHeight = 10, kLines = 5;
    const int line = (y - kTop) / kPitch;
    if (y < kTop || line >= kLines || (y - kTop) % kPitch >= kBarHeight)
        return false;
    // A small linear congruential generator gives every line its own, repeatable word lengths.
    unsigned seed = 12345u + 977u * static_cast<unsigned>(line);
    const int lineEnd = line == kLines - 1 ? kWidth / 2 : kRight - 4;
    int start = kLeft + 4;
    while (start < lineEnd) {
        seed = seed * 1103515245u + 12345u;
        const int length = 8 + static_cast<int>((seed >> 16) % 33u);
        const int end = start + length < lineEnd ? start + length : lineEnd;
        if (x >= start && x < end)
            return true;
        start = end + 6;
    }
    return false;
}

// Four groups of stripes, 1 to 4 pixels wide, vertical or horizontal.
bool stripes(int x, int y, bool vertical)
{
    const int groupWidth = (kRight - kLeft) / 4;
    const int group = (x - kLeft) / groupWidth;
    if (group > 3)
        return false;
    const int width = group + 1;
    const int position = vertical ? x - kLeft : y;
    return (position / width) % 2 == 0;
}

bool checkerboard(int x, int y, int top)
{
    const int cell = x < kWidth / 2 ? 8 : 16;
    return (((x - kLeft) / cell) + ((y - top) / cell)) % 2 == 0;
}

bool circles(int x, int y, int centreY)
{
    // Left: concentric rings 4 pixels wide.
    const int dxl = x - kWidth / 4, dy = y - centreY;
    const int rl2 = dxl * dxl + dy * dy;
    if (rl2 <= 58 * 58) {
        int r = 0;
        while ((r + 1) * (r + 1) <= rl2)
            ++r;
        return (r / 4) % 2 == 0;
    }
    // Right: a solid disc inside a thin circle, crossed by its two diameters.
    const int dxr = x - 3 * kWidth / 4;
    const int rr2 = dxr * dxr + dy * dy;
    if (rr2 <= 24 * 24)
        return true;
    if (rr2 >= 53 * 53 && rr2 <= 56 * 56)
        return true;
    return rr2 < 53 * 53 && (dxr == 0 || dy == 0);
}

// A left-to-right ramp from white to black, ordered-dithered with an 8 x 8 Bayer matrix.
bool ditheredRamp(int x, int y)
{
    static const int bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    const int level = (x - kLeft) * 65 / (kRight - kLeft);  // 0 .. 64
    return level > bayer[y % 8][x % 8];
}

bool isBlack(int x, int y)
{
    if (x < 4 || x >= kWidth - 4 || y < 4 || y >= kHeight - 4)
        return true;  // frame
    if (x < kLeft || x >= kRight)
        return false;
    if (y < 96)
        return textBars(x, y);
    if (y >= 104 && y < 112)
        return true;  // solid bar
    if (y >= 118 && y < 178)
        return stripes(x, y, true);
    if (y >= 186 && y < 246)
        return stripes(x, y, false);
    if (y >= 254 && y < 350)
        return checkerboard(x, y, 254);
    if (y >= 358 && y < 478)
        return circles(x, y, 418);
    if (y >= 486 && y < 546)
        return ditheredRamp(x, y);
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, isBlack(x, y) ? 1 : 0);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
