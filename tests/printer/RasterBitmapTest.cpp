// Pixels to packed bitmap: both binarization methods, the colour layouts, the one-bit layouts
// and the refusal of pictures whose sizes do not add up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RasterTestDecoders.h"
#include "RasterTestPictures.h"
#include "printer/raster/GrayConversion.h"
#include "printer/raster/MonoBitmap.h"
#include "printer/raster/OrderedDithering.h"
#include "printer/raster/RasterTypes.h"

namespace {

// Result of one ConvertToMonoBitmap call; ok is false when it returned null, and the sizes then
// stay 0 because a refused call leaves its outputs alone.
struct Bitmap {
    Bytes bits;
    std::size_t totalSize = 0;
    std::uint32_t bytesPerRow = 0;
    bool ok = false;
};

// Calls the converter and, only for a non-null block, passes it to TakeBlock with the size the
// converter reported.
Bitmap Convert(const Bytes& pixels, std::uint32_t width, std::uint32_t height,
               std::uint32_t stride, int pixelType, int method) {
    Bitmap b;
    unsigned char* block = ConvertToMonoBitmap(pixels.data(), width, height, stride, pixelType,
                                               method, &b.totalSize, &b.bytesPerRow);
    b.ok = block != nullptr;
    if (block) b.bits = TakeBlock(block, b.totalSize);
    return b;
}

// The gray formula as written: double precision, these additions in this order, truncated.
unsigned char FormulaGray(int r, int g, int b) {
    // Multiplications and additions in this order, then truncation toward zero: (10, 200, 30)
    // gives 117.4 + 2.99 = 120.39, plus 3.42 = 123.81, and so 123.
    return static_cast<unsigned char>((g * 0.587 + r * 0.299) + b * 0.114);
}

}  // namespace

// Builds the 16x16 Bayer matrix by doubling: each pass multiplies the cells filled so far by 4 and
// copies them into the other three quadrants with 2, 3 and 1 added. After the first pass the
// top-left 2x2 is 0 2 / 3 1; after four passes the values run from 0 to 255.
TEST(RasterDithering, MatrixIsTheRecursiveBayerMatrixExceptOneCell) {
    // Only m[0][0] needs its 0 before the first pass; each pass writes every cell of the doubled
    // square.
    int m[16][16] = {{0}};
    for (int size = 1; size < 16; size *= 2) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int v = 4 * m[y][x];
                m[y][x] = v;
                // Writes go to quadrants outside the current square, so no cell is read after
                // being changed in the same pass.
                m[y][x + size] = v + 2;
                m[y + size][x] = v + 3;
                m[y + size][x + size] = v + 1;
            }
        }
    }
    int count254 = 0, count255 = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The one difference: cell (15, 0), which holds 255 in the recursive matrix, is 254 in
            // kDitherMatrix.
            const int expected = (y == 15 && x == 0) ? 254 : m[y][x];
            EXPECT_EQ(kDitherMatrix[y][x], expected) << "cell " << y << "," << x;
            count254 += kDitherMatrix[y][x] == 254;
            count255 += kDitherMatrix[y][x] == 255;
        }
    }
    EXPECT_EQ(m[15][0], 255);
    // With 255 gone, 254 occurs twice and no cell reaches 255, so a gray of 255 lies above every
    // cell and a white pixel never gets a dot.
    EXPECT_EQ(count254, 2);
    EXPECT_EQ(count255, 0);
}

// Every dot of a noisy gray picture against the rule of its method, over widths that exercise
// whole and partial 64-, 16- and 8-pixel groups and a stride longer than the row.
TEST(RasterBinarize, EveryDotFollowsItsMethodsRule) {
    struct Row {
        std::uint32_t width, height, stride;
        int method;
    };
    // Widths 1, 7, 64, 77, 130 and 200 give a single partial byte, a whole 64-pixel group, and
    // whole groups followed by partial 16- and 8-pixel groups; rows 1, 3, 4 and 7 add strides
    // longer than the row.
    const Row rows[] = {
        /* 0 */ {1, 3, 1, Dithering},
        /* 1 */ {7, 17, 9, Dithering},
        /* 2 */ {64, 16, 64, Dithering},
        /* 3 */ {77, 33, 80, Dithering},
        /* 4 */ {130, 5, 131, Dithering},
        /* 5 */ {1, 3, 1, Thresholding},
        /* 6 */ {77, 33, 80, Thresholding},
        /* 7 */ {200, 9, 203, Thresholding},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        // Noise fills the whole stride, including the bytes past each row's width, which must have
        // no effect on any dot; the seed differs per row.
        const Bytes gray = NoiseBytes(static_cast<std::size_t>(row.stride) * row.height, 7 + r);
        const Bitmap b = Convert(gray, row.width, row.height, row.stride, PixelGray8, row.method);
        ASSERT_TRUE(b.ok) << "row " << r;
        // One bit per dot, rounded up: width 77 needs 10 bytes, the last holding 5 dots and 3
        // padding bits.
        const std::uint32_t bytesPerRow = (row.width + 7) / 8;
        ASSERT_EQ(b.bytesPerRow, bytesPerRow) << "row " << r;
        ASSERT_EQ(b.totalSize, std::size_t{bytesPerRow} * row.height) << "row " << r;

        // Thresholding reference: the mean gray of the visible pixels only, divided by width and
        // then height in double.
        double sum = 0;
        for (std::uint32_t y = 0; y < row.height; ++y) {
            for (std::uint32_t x = 0; x < row.width; ++x) sum += gray[y * row.stride + x];
        }
        const double mean = (sum / row.width) / row.height;
        int mismatches = 0;
        for (std::uint32_t y = 0; y < row.height; ++y) {
            const unsigned char* bits = &b.bits[y * bytesPerRow];
            // x also runs through the padding bits, which must always be clear.
            for (std::uint32_t x = 0; x < bytesPerRow * 8; ++x) {
                bool expected = false;
                if (x < row.width) {
                    const unsigned char g = gray[y * row.stride + x];
                    // A dot is set where the gray is at or below its dither cell (repeating every
                    // 16 dots and rows), or at or below the picture's mean for thresholding.
                    expected = row.method == Dithering ? g <= kDitherMatrix[y % 16][x % 16]
                                                       : g <= mean;
                }
                // Every mismatch is counted, but only the first three per row are reported.
                if (DotAt(bits, x) != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "row " << r << ": dot " << x << "," << y << " should be "
                                  << expected << (x >= row.width ? " (padding)" : "");
                }
            }
        }
    }
}

TEST(RasterBinarize, UniformAndTwoLevelPictures) {
    struct Row {
        const char* name;
        int method;
        unsigned char levelA, levelB;  // columns alternate in blocks of 3 between A and B
        bool dotA, dotB;
    };
    // Thresholding compares each pixel with the picture's mean, so in a uniform picture every
    // pixel equals it and prints, even white. With columns of 0 and 255 the mean lies between, so
    // only the black columns print; dithering prints 0 at every cell and 255 at none.
    const Row rows[] = {
        /* 0 */ {"all white, dithering prints nothing", Dithering, 255, 255, false, false},
        /* 1 */ {"all black, dithering prints everything", Dithering, 0, 0, true, true},
        /* 2 */ {"all white, thresholding prints solid black", Thresholding, 255, 255, true, true},
        /* 3 */ {"uniform mid gray, thresholding prints solid black", Thresholding, 128, 128, true, true},
        /* 4 */ {"black and white, thresholding keeps them", Thresholding, 0, 255, true, false},
    };
    // 45 dots wide: six bytes per row, the last with three padding bits that must stay clear.
    const std::uint32_t width = 45, height = 20;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        Bytes gray(width * height);
        for (std::uint32_t i = 0; i < gray.size(); ++i) {
            // Column blocks: columns 0 to 2 take levelA, 3 to 5 levelB, and so on.
            gray[i] = (i % width) / 3 % 2 == 0 ? row.levelA : row.levelB;
        }
        const Bitmap b = Convert(gray, width, height, width, PixelGray8, row.method);
        ASSERT_TRUE(b.ok) << "row " << r << " " << row.name;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < b.bytesPerRow * 8; ++x) {
                const bool expected = x < width && ((x / 3) % 2 == 0 ? row.dotA : row.dotB);
                ASSERT_EQ(DotAt(&b.bits[y * b.bytesPerRow], x), expected)
                    << "row " << r << " " << row.name << ": dot " << x << "," << y;
            }
        }
    }
}

TEST(RasterGray, ColourLayoutsGiveTheGrayFormulasValues) {
    // Colours chosen so truncation shows: (1, 1, 1) weighs 0.99999... and gives 0.
    struct Colour {
        unsigned char r, g, b, expected;
    };
    // Expected values follow the formula with truncation, e.g. (77, 13, 250): 7.631 + 23.023 =
    // 30.654, plus 28.5 = 59.154, so 59.
    const Colour colours[] = {{255, 255, 255, 255}, {1, 1, 1, 0},     {0, 0, 255, 29},
                              {255, 0, 0, 76},      {0, 255, 0, 149}, {10, 200, 30, 123},
                              {0, 0, 0, 0},         {77, 13, 250, 59}};
    struct Layout {
        int pixelType;
        int bytesPerPixel, r, g, b, a;  // channel offsets; a = -1 for none
    };
    // Offsets per layout, e.g. ARGB puts alpha at byte 0 and red at byte 1.
    const Layout layouts[] = {
        /* 0 */ {PixelRgb888, 3, 0, 1, 2, -1},
        /* 1 */ {PixelBgr888, 3, 2, 1, 0, -1},
        /* 2 */ {PixelArgb8888, 4, 1, 2, 3, 0},
        /* 3 */ {PixelRgba8888, 4, 0, 1, 2, 3},
        /* 4 */ {PixelAbgr8888, 4, 3, 2, 1, 0},
        /* 5 */ {PixelBgra8888, 4, 2, 1, 0, 3},
    };
    // One colour per column, eight columns, and two rows so the stride step is used.
    const std::uint32_t width = std::size(colours), height = 2;
    for (std::size_t l = 0; l < std::size(layouts); ++l) {
        const Layout& layout = layouts[l];
        // Five spare bytes of 0xEE end each row; they must not reach the gray output.
        const std::uint32_t stride = width * layout.bytesPerPixel + 5;
        Bytes pixels(stride * height, 0xEE);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                unsigned char* p = &pixels[y * stride + x * layout.bytesPerPixel];
                p[layout.r] = colours[x].r;
                p[layout.g] = colours[x].g;
                p[layout.b] = colours[x].b;
                // Alpha changes from pixel to pixel while the expected gray does not, so any use
                // of alpha would show.
                if (layout.a >= 0) p[layout.a] = static_cast<unsigned char>(x * 37 + y);  // ignored
            }
        }
        // The gray block is packed without stride: width times height bytes.
        unsigned char* gray = ConvertToGray8(pixels.data(), width, height, stride, layout.pixelType);
        ASSERT_NE(gray, nullptr) << "layout row " << l;
        const Bytes grayBytes = TakeBlock(gray, width * height);
        for (std::uint32_t i = 0; i < width * height; ++i) {
            const Colour& c = colours[i % width];
            EXPECT_EQ(grayBytes[i], c.expected) << "layout row " << l << ", colour " << i % width;
            // Also checks the table against FormulaGray, so a wrong table entry cannot pass.
            EXPECT_EQ(grayBytes[i], FormulaGray(c.r, c.g, c.b)) << "layout row " << l;
        }
        // The colour path binarizes that gray exactly as a gray picture would be.
        for (int method : {Dithering, Thresholding}) {
            const Bitmap viaColour = Convert(pixels, width, height, stride, layout.pixelType, method);
            const Bitmap viaGray = Convert(grayBytes, width, height, width, PixelGray8, method);
            ASSERT_TRUE(viaColour.ok && viaGray.ok) << "layout row " << l;
            EXPECT_EQ(viaColour.bits, viaGray.bits) << "layout row " << l << ", method " << method;
        }
    }
}

TEST(RasterMono, OneBitLayoutsKeepTheStrideAndClearThePadding) {
    // 13 dots wide in rows of 3 bytes: bits 13 to 23 of each row are padding, set here on purpose.
    const std::uint32_t width = 13, height = 4, stride = 3;
    // Four rows of three bytes, most-significant bit first: dot 0 is bit 7 of byte 0.
    const Bytes msb = {0xFF, 0xFF, 0xFF, 0xA5, 0x5A, 0xFF, 0x00, 0x07, 0x80, 0x81, 0x0C, 0x01};
    Bytes lsb(msb.size());
    for (std::size_t i = 0; i < msb.size(); ++i) {
        unsigned char v = 0;
        // Reverses the bit order of each byte so the LSB-first copy carries the same dots.
        for (int bit = 0; bit < 8; ++bit) v |= ((msb[i] >> bit) & 1) << (7 - bit);
        lsb[i] = v;
    }
    // Bits pass through unchanged except the padding: dots 13 to 23 are cleared, so the second
    // byte keeps its top 5 bits (0x5A & 0xF8 gives 0x58) and the third becomes 0.
    const Bytes expected = {0xFF, 0xF8, 0x00, 0xA5, 0x58, 0x00, 0x00, 0x00, 0x00, 0x81, 0x08, 0x00};
    struct Row {
        int pixelType;
        const Bytes* pixels;
    };
    const Row rows[] = {/* 0 */ {PixelMono1Msb, &msb}, /* 1 */ {PixelMono1Lsb, &lsb}};
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        // Method 99 would be refused for gray or colour input.
        const Bitmap b = Convert(*rows[r].pixels, width, height, stride, rows[r].pixelType, 99);
        ASSERT_TRUE(b.ok) << "row " << r << " (the method is ignored for one-bit pixels)";
        // One-bit rows keep the stride of 3 bytes even though 13 dots need only 2.
        EXPECT_EQ(b.bytesPerRow, stride) << "row " << r;
        EXPECT_EQ(b.totalSize, std::size_t{stride} * height) << "row " << r;
        EXPECT_EQ(b.bits, expected) << "row " << r;
    }
}

TEST(RasterMono, RefusesDescriptionsThatDoNotAddUp) {
    // 4096 bytes cover the small shapes, so only the shape description decides each refusal; the
    // huge shapes must be refused before any pixel is read.
    const Bytes pixels(4096, 0x80);
    struct Row {
        const char* name;
        bool nullPixels;
        std::uint32_t width, height, stride;
        int pixelType, method;
    };
    const std::uint32_t kMax = 0xFFFFFFFFu;
    // Rows 6 to 9 each need one byte more than the stride gives: 9 gray bytes in 8, 15 RGB bytes
    // in 14, 20 BGRA bytes in 19, 3 bytes for 17 one-bit dots in 2. Row 13 asks for 65536 bytes
    // per row times 32769 rows, 2147549184 bytes, just past INT_MAX.
    const Row rows[] = {
        /*  0 */ {"null pixels", true, 8, 1, 8, PixelGray8, Dithering},
        /*  1 */ {"null one-bit pixels", true, 8, 1, 1, PixelMono1Msb, Dithering},
        /*  2 */ {"pixel type 0", false, 8, 1, 8, 0, Dithering},
        /*  3 */ {"pixel type 10", false, 8, 1, 40, 10, Dithering},
        /*  4 */ {"method 2 on gray", false, 8, 1, 8, PixelGray8, 2},
        /*  5 */ {"method -1 on colour", false, 8, 1, 24, PixelRgb888, -1},
        /*  6 */ {"gray stride shorter than the row", false, 9, 2, 8, PixelGray8, Dithering},
        /*  7 */ {"RGB stride shorter than the row", false, 5, 2, 14, PixelRgb888, Dithering},
        /*  8 */ {"BGRA stride shorter than the row", false, 5, 2, 19, PixelBgra8888, Thresholding},
        /*  9 */ {"one-bit stride shorter than the row", false, 17, 2, 2, PixelMono1Lsb, Dithering},
        /* 10 */ {"gray size past any block", false, kMax, kMax, kMax, PixelGray8, Dithering},
        /* 11 */ {"colour size past any block", false, kMax / 4, kMax, kMax, PixelArgb8888, Dithering},
        /* 12 */ {"one-bit size past any block", false, 8, kMax, kMax, PixelMono1Msb, Dithering},
        /* 13 */ {"bitmap beyond INT_MAX bytes", false, 524288, 32769, 524288, PixelGray8, Dithering},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        // Sentinels show that a refusal writes neither output.
        std::size_t total = 12345;
        std::uint32_t bytesPerRow = 678;
        unsigned char* b = ConvertToMonoBitmap(row.nullPixels ? nullptr : pixels.data(), row.width,
                                               row.height, row.stride, row.pixelType, row.method,
                                               &total, &bytesPerRow);
        EXPECT_EQ(b, nullptr) << "row " << r << " " << row.name;
        // free of null does nothing; if a row were accepted, its block is still released.
        std::free(b);
        EXPECT_EQ(total, 12345u) << "row " << r << " " << row.name << ": outputs untouched";
        EXPECT_EQ(bytesPerRow, 678u) << "row " << r << " " << row.name;
    }
}
