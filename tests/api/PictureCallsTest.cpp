// The picture calls through a real file port: what they write decodes back to the expected dots
// in every command form, and what they refuse writes nothing. Run one row with
// --gtest_filter='Pictures/PictureCall.Run/<row name>'.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "FilePortCall.h"
#include "HandleOnPort.h"
#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"
#include "printer/RasterTestDecoders.h"
#include "printer/RasterTestPictures.h"

namespace {

constexpr int kGray8 = 3;
constexpr int kMono1Lsb = 2;
constexpr int kDithering = 0;
constexpr int kThresholding = 1;
constexpr int kStandard = 0;
constexpr int kRunLength = 1;
constexpr int kJbig = 2;

// 20 x 3 gray pixels, 24 bytes a row. The 4 bytes past each row are black, so a conversion
// that read them as pixels (or counted them in the mean) would show.
constexpr int kWidth = 20, kHeight = 3, kStride = 24, kByteCount = kStride * kHeight;
const std::vector<unsigned char> kGray = [] {
    std::vector<unsigned char> pixels(kByteCount, 0);
    const unsigned char row0[10] = {0, 128, 128, 128, 255, 255, 255, 255, 0, 128};
    for (int x = 0; x < kWidth; ++x) {
        pixels[x] = x < 10 ? row0[x] : 255;
        pixels[kStride + x] = 255;
        pixels[2 * kStride + x] = 128;
    }
    return pixels;
}();
// Dithering: a dot where gray <= the matrix entry (row 0: 0 128 32 160 8 136 40 168 2 130 ...,
// row 2: 48 176 16 144 ...). Thresholding: the mean is 195.7, so black and mid gray print.
const Bytes kDithered = Hex("D0 C0 00  00 00 00  55 55 50");
const Bytes kThresholded = Hex("F0 C0 00  00 00 00  FF FF F0");
// kThresholded as one-bit pixels with the leftmost pixel in bit 0; the padding bits (columns
// 20 to 23) are set and must not print.
const std::vector<unsigned char> kThresholdedLsb = {0x0F, 0x03, 0xF0, 0x00, 0x00, 0xF0,
                                                    0xFF, 0xFF, 0xFF};
// One row 65544 dots wide: more than the label command's 16-bit width field.
const std::vector<unsigned char> kTooWideForLabel(65544, 0);

constexpr int kLabelX = 5, kLabelY = 7;

// The arguments of a picture call, in the calls' order; by default the 20 x 3 gray picture,
// dithered, in plain bands.
struct Args {
    const unsigned char* pixels = kGray.data();
    int byteCount = kByteCount, width = kWidth, height = kHeight, stride = kStride;
    int pixelType = kGray8, method = kDithering, kind = kStandard;
};

using Call = std::function<int(PrinterHandle*)>;

Call Print(Args a) {
    return [a](PrinterHandle* h) {
        return Pos_PrintPicture(h, a.pixels, a.byteCount, a.width, a.height, a.stride, a.pixelType,
                                a.method, a.kind);
    };
}

Call Draw(Args a) {
    return [a](PrinterHandle* h) {
        return Label_DrawPicture(h, kLabelX, kLabelY, a.pixels, a.byteCount, a.width, a.height,
                                 a.stride, a.pixelType, a.method);
    };
}

Args Method(int method, int kind = kStandard) {
    Args a;
    a.method = method;
    a.kind = kind;
    return a;
}

enum class Form { Nothing, Standard, RunLength, Jbig, Label };

struct PictureRow {
    int number;
    std::string name;  // also the gtest parameter name
    Call call;
    int result;
    Form form;
    Bytes dots;   // the 20 x 3 bitmap the block must carry, 3 bytes a row
    Bytes exact;  // the whole block, where the form has no encoder freedom; empty: not checked
};

std::ostream& operator<<(std::ostream& out, const PictureRow& row) {
    return out << "row " << row.number << " " << row.name;
}

std::string Shaped(const DecodedRaster& d) {
    if (!d.error.empty()) return d.error;
    if (d.bytesPerRow != 3) return "rows of " + std::to_string(d.bytesPerRow) + " bytes";
    return ToHex(d.bits);
}

// The dots the block carries, as hex; an error text when it is not a block of that form for a
// 3-byte-wide picture.
std::string DecodedDots(Form form, const Bytes& block) {
    switch (form) {
        case Form::Nothing:
            return block.empty() ? "" : "bytes written: " + ToHex(block);
        case Form::Standard:
            return Shaped(DecodeStandardRaster(block));
        case Form::RunLength:
            return Shaped(DecodeRunLengthRaster(block, 3));
        case Form::Jbig:
            return Shaped(DecodeJbigRaster(block));
        case Form::Label: {
            const DecodedLabelRaster d = DecodeLabelRaster(block);
            if (!d.error.empty()) return d.error;
            if (d.x != kLabelX || d.y != kLabelY || d.widthDots != 24 || d.height != kHeight ||
                d.mode != 0) {
                return "label header differs";
            }
            return ToHex(d.bits);
        }
    }
    return "unknown form";
}

std::vector<PictureRow> Rows() {
    const Bytes standardHeader = Hex("1D 76 30 00 03 00 03 00");
    const Bytes whiteRowCompressed = Hex("1F 28 50 03 00 02 00 03");
    const Bytes labelHeader = Hex("1A 21 01 05 00 07 00 18 00 03 00 00 00");
    const unsigned char* gray = kGray.data();
    const int wide = static_cast<int>(kTooWideForLabel.size());
    // Args: pixels, byteCount, width, height, stride, pixelType, method, kind.
    return {
        // Each receipt form and the label form, with both binarization methods
        /*  0 */ {0, "Standard_dithering", Print(Method(kDithering)), 1, Form::Standard, kDithered,
                  standardHeader + kDithered},
        /*  1 */ {1, "Standard_thresholding", Print(Method(kThresholding)), 1, Form::Standard,
                  kThresholded, standardHeader + kThresholded},
        /*  2 */ {2, "RunLength_dithering", Print(Method(kDithering, kRunLength)), 1, Form::RunLength,
                  kDithered,
                  Hex("1F 28 50 04 00 00 D0 C0 00") + whiteRowCompressed +
                      Hex("1F 28 50 04 00 00 55 55 50")},
        /*  3 */ {3, "RunLength_thresholding", Print(Method(kThresholding, kRunLength)), 1,
                  Form::RunLength, kThresholded,
                  Hex("1F 28 50 04 00 00 F0 C0 00") + whiteRowCompressed +
                      Hex("1F 28 50 04 00 00 FF FF F0")},
        /*  4 */ {4, "Jbig_dithering", Print(Method(kDithering, kJbig)), 1, Form::Jbig, kDithered, {}},
        /*  5 */ {5, "Jbig_thresholding", Print(Method(kThresholding, kJbig)), 1, Form::Jbig,
                  kThresholded, {}},
        /*  6 */ {6, "Label_dithering", Draw(Method(kDithering)), 1, Form::Label, kDithered,
                  labelHeader + kDithered},
        /*  7 */ {7, "Label_thresholding", Draw(Method(kThresholding)), 1, Form::Label, kThresholded,
                  labelHeader + kThresholded},
        /*  8 */ {8, "Mono1Lsb_methodIgnored_paddingCleared",
                  Print({kThresholdedLsb.data(), 9, kWidth, kHeight, 3, kMono1Lsb, 7}), 1,
                  Form::Standard, kThresholded, standardHeader + kThresholded},
        /*  9 */ {9, "HeightZero_emptyCommand", Print({gray, kByteCount, kWidth, 0}), 1, Form::Nothing,
                  {}, {}},
        // Refused receipt pictures: 0 and nothing written
        /* 10 */ {10, "Print_nullPixels", Print({nullptr}), 0, Form::Nothing, {}, {}},
        /* 11 */ {11, "Print_byteCountOneShort", Print({gray, kByteCount - 1}), 0, Form::Nothing, {}, {}},
        /* 12 */ {12, "Print_negativeByteCount", Print({gray, -1}), 0, Form::Nothing, {}, {}},
        /* 13 */ {13, "Print_negativeWidth", Print({gray, kByteCount, -kWidth}), 0, Form::Nothing, {}, {}},
        /* 14 */ {14, "Print_negativeHeight", Print({gray, kByteCount, kWidth, -kHeight}), 0,
                  Form::Nothing, {}, {}},
        /* 15 */ {15, "Print_negativeStride", Print({gray, kByteCount, kWidth, kHeight, -kStride}), 0,
                  Form::Nothing, {}, {}},
        /* 16 */ {16, "Print_strideShorterThanARow", Print({gray, kByteCount, kWidth, kHeight, 19}), 0,
                  Form::Nothing, {}, {}},
        /* 17 */ {17, "Print_absurdWidth", Print({gray, kByteCount, INT_MAX}), 0, Form::Nothing, {}, {}},
        // 65536 x 65536 wraps to 0 in 32 bits
        /* 18 */ {18, "Print_strideTimesHeightOverflows32Bits", Print({gray, INT_MAX, 8, 65536, 65536}),
                  0, Form::Nothing, {}, {}},
        /* 19 */ {19, "Print_kind3", Print(Method(kDithering, 3)), 0, Form::Nothing, {}, {}},
        /* 20 */ {20, "Print_kindMinus1", Print(Method(kDithering, -1)), 0, Form::Nothing, {}, {}},
        /* 21 */ {21, "Print_pixelType0", Print({gray, kByteCount, kWidth, kHeight, kStride, 0}), 0,
                  Form::Nothing, {}, {}},
        /* 22 */ {22, "Print_pixelType10", Print({gray, kByteCount, kWidth, kHeight, kStride, 10}), 0,
                  Form::Nothing, {}, {}},
        /* 23 */ {23, "Print_method2", Print(Method(2)), 0, Form::Nothing, {}, {}},
        /* 24 */ {24, "Print_jbigHeightZero",
                  Print({gray, kByteCount, kWidth, 0, kStride, kGray8, kDithering, kJbig}), 0,
                  Form::Nothing, {}, {}},
        // Refused label pictures
        /* 25 */ {25, "Label_nullPixels", Draw({nullptr}), 0, Form::Nothing, {}, {}},
        /* 26 */ {26, "Label_byteCountOneShort", Draw({gray, kByteCount - 1}), 0, Form::Nothing, {}, {}},
        /* 27 */ {27, "Label_negativeHeight", Draw({gray, kByteCount, kWidth, -1}), 0, Form::Nothing,
                  {}, {}},
        /* 28 */ {28, "Label_pixelType10", Draw({gray, kByteCount, kWidth, kHeight, kStride, 10}), 0,
                  Form::Nothing, {}, {}},
        /* 29 */ {29, "Label_widerThanItsWidthField",
                  Draw({kTooWideForLabel.data(), wide, wide, 1, wide}), 0, Form::Nothing, {}, {}},
    };
}

class PictureCall : public FilePortCall<PictureRow> {};

}  // namespace

TEST_P(PictureCall, Run) {
    const PictureRow& row = GetParam();
    int result = 0;
    Bytes written;
    ASSERT_NO_FATAL_FAILURE(CallOnFilePort(&result, &written));
    EXPECT_EQ(result, row.result) << row;
    EXPECT_EQ(DecodedDots(row.form, written), ToHex(row.dots)) << row;
    if (!row.exact.empty()) {
        EXPECT_EQ(ToHex(written), ToHex(row.exact)) << row;
    }
    EXPECT_EQ(row.call(nullptr), 0) << row << " with a null handle";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureCall, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<PictureRow>& info) { return info.param.name; });

// A picture of black and white pixels prints exactly its black pixels whatever the method, so
// every form must carry back the same bitmap, here 203 dots wide (padding in the last byte of
// each row) and 50 rows high (bands of 24, 24 and 2).
TEST(PictureCalls, PictureThroughAFilePortDecodesToItsBitmap) {
    constexpr int width = 203, height = 50, stride = 208, bytesPerRow = 26;
    const Bytes noise = NoiseBytes(stride * height, 7);
    std::vector<unsigned char> pixels(stride * height, 0);  // black past each row
    Bytes expected(bytesPerRow * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool black = noise[y * stride + x] < 100;
            pixels[y * stride + x] = black ? 0 : 255;
            if (black) expected[y * bytesPerRow + x / 8] |= 0x80 >> (x % 8);
        }
    }
    const auto picture = [&](int method, int kind) {
        return Args{pixels.data(), static_cast<int>(pixels.size()), width, height, stride,
                    kGray8, method, kind};
    };
    struct Row {
        const char* name;
        Form form;
        Call call;
    };
    const Row rows[] = {
        /* 0 */ {"plain bands, dithering", Form::Standard, Print(picture(kDithering, kStandard))},
        /* 1 */ {"run-length rows, thresholding", Form::RunLength,
                 Print(picture(kThresholding, kRunLength))},
        /* 2 */ {"JBIG bands, dithering", Form::Jbig, Print(picture(kDithering, kJbig))},
        /* 3 */ {"label bitmap, thresholding", Form::Label, Draw(picture(kThresholding, 0))},
    };
    TempDir dir;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE("row " + std::to_string(r) + " " + row.name);
        const std::string path = dir.File("picture" + std::to_string(r) + ".bin");
        PrinterHandle* handle = Port_OpenFile(path.c_str());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(row.call(handle), 1);
        Port_Close(handle);
        const Bytes block = ReadFileBytes(path);
        DecodedRaster decoded;
        switch (row.form) {
            case Form::Standard: decoded = DecodeStandardRaster(block); break;
            case Form::RunLength: decoded = DecodeRunLengthRaster(block, bytesPerRow); break;
            case Form::Jbig: decoded = DecodeJbigRaster(block); break;
            default: {
                const DecodedLabelRaster label = DecodeLabelRaster(block);
                decoded.error = label.error;
                decoded.bytesPerRow = static_cast<std::uint32_t>(label.widthDots / 8);
                decoded.bits = label.bits;
                EXPECT_EQ(label.height, height);
            }
        }
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.bytesPerRow, static_cast<std::uint32_t>(bytesPerRow));
        EXPECT_TRUE(decoded.bits == expected) << "the dots differ";
        if (row.form == Form::Standard || row.form == Form::Jbig) {
            EXPECT_EQ(decoded.bands, (std::vector<std::uint32_t>{24, 24, 2}));
        }
    }
}

// Receipt pictures may take long to print and wait the long time-out; a label picture is a
// command like any other.
TEST(PictureCalls, WaitTheirOwnTimeOuts) {
    struct Row {
        Call call;
        unsigned timeoutMs;
    };
    const Row rows[] = {
        /* 0 */ {Print(Method(kDithering, kRunLength)), 600000},
        /* 1 */ {Draw(Method(kDithering)), 10000},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        RefusingPort port;
        PrinterHandle* handle = OpenHandleOn(port);
        ASSERT_NE(handle, nullptr) << "row " << r;
        EXPECT_EQ(rows[r].call(handle), 1) << "row " << r;
        EXPECT_EQ(port.timeouts, std::vector<unsigned>{rows[r].timeoutMs}) << "row " << r;
        Port_Close(handle);
    }
}
