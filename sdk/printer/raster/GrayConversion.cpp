#include "printer/raster/GrayConversion.h"

#include <array>
#include <cstddef>

#include "printer/raster/RasterSizes.h"
#include "printer/raster/RasterTypes.h"

namespace {

// Where R, G and B sit inside one pixel of each colour layout (memory order).
struct ColourLayout {
    int pixelType;
    unsigned bytesPerPixel;
    unsigned red, green, blue;
};

constexpr ColourLayout kColourLayouts[] = {
    /* 0 */ {PixelRgb888, 3, 0, 1, 2},
    /* 1 */ {PixelBgr888, 3, 2, 1, 0},
    /* 2 */ {PixelArgb8888, 4, 1, 2, 3},
    /* 3 */ {PixelRgba8888, 4, 0, 1, 2},
    /* 4 */ {PixelAbgr8888, 4, 3, 2, 1},
    /* 5 */ {PixelBgra8888, 4, 2, 1, 0},
};

const ColourLayout* FindColourLayout(int pixelType) {
    for (const ColourLayout& layout : kColourLayouts) {
        if (layout.pixelType == pixelType) return &layout;
    }
    return nullptr;
}

// The three weighted channels, tabulated. Each entry is the same double product the formula
// computes, and tabulating also keeps a compiler from fusing the multiply-adds, which would
// change the truncated result for some colours.
struct WeightTables {
    std::array<double, 256> red, green, blue;
    WeightTables() {
        for (int v = 0; v < 256; ++v) {
            red[v] = v * 0.299;
            green[v] = v * 0.587;
            blue[v] = v * 0.114;
        }
    }
};

const WeightTables& Weights() {
    static const WeightTables tables;
    return tables;
}

}  // namespace

unsigned char GrayLevel(unsigned char r, unsigned char g, unsigned char b) {
    const WeightTables& w = Weights();
    return static_cast<unsigned char>((w.green[g] + w.red[r]) + w.blue[b]);
}

unsigned char* ConvertToGray8(const unsigned char* pixels, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride, int pixelType) {
    const ColourLayout* layout = FindColourLayout(pixelType);
    std::uint64_t rowBytes = 0;
    std::size_t size = 0;
    if (!layout || !pixels || !PixelRowBytes(pixelType, width, &rowBytes) || stride < rowBytes ||
        !CheckedBlockSize(width, height, 0, &size)) {
        return nullptr;
    }
    unsigned char* gray = AllocateBlock(size);
    if (!gray) return nullptr;

    const WeightTables& w = Weights();
    unsigned char* out = gray;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* p = pixels + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x, p += layout->bytesPerPixel) {
            *out++ = static_cast<unsigned char>((w.green[p[layout->green]] + w.red[p[layout->red]]) +
                                                w.blue[p[layout->blue]]);
        }
    }
    return gray;
}
