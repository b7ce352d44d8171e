// A handle told its paper width scales wider pictures down to it, aspect kept, read back from
// the raster command it sends; a handle never told sends the picture as it is. Barcode and QR
// data the printer cannot print is refused before a byte is sent, saying why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"
#include "printer/RasterTestDecoders.h"

namespace {

// Bytes a sequence of calls writes to a fresh file port; the calls' own results must hold.
template <typename Calls>
Bytes Written(TempDir& dir, Calls&& calls) {
    // Each call gets a new file in its own temp directory, so earlier output never mixes in.
    const std::string path = dir.File("out.bin");
    PrinterHandle* h = Port_OpenFile(path.c_str());
    // Uses EXPECT rather than ASSERT because this function returns a value. A failed open is
    // reported, and the function then returns no bytes.
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    calls(h);
    // The file is read only after the handle is closed.
    Port_Close(h);
    return ReadFileBytes(path);
}

// A gray picture: black left half, white right half, so scaling is visible in the dots.
std::vector<unsigned char> HalfBlack(int width, int height) {
    // Starts all white (255), then sets the first width / 2 columns of each row to 0. For an odd
    // width, the extra middle column stays white.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) pixels[static_cast<std::size_t>(y) * width + x] = 0;
    return pixels;
}

// Counts set bits, each one a printed dot, over the whole raster.
int Dots(const Bytes& bits) {
    int dots = 0;
    for (unsigned char b : bits)
        for (int i = 0; i < 8; ++i) dots += (b >> i) & 1;
    return dots;
}

}  // namespace

// The width is stored as dots: 58 mm gives 384. Out-of-range widths are refused with an error text
// naming the value. A null out pointer fails, 0 clears the width, and a closed handle fails with
// an invalid-handle error.
TEST(PaperWidth, IsRememberedAndAbsurdWidthsAreRefused) {
    TempDir dir;
    PrinterHandle* h = Port_OpenFile(dir.File("p.bin").c_str());
    ASSERT_NE(h, nullptr);
    int dots = -1;
    ASSERT_EQ(Pos_GetPaperWidth(h, &dots), 1);
    EXPECT_EQ(dots, 0) << "a new handle knows no paper";
    EXPECT_EQ(Pos_SetPaperWidth(h, VK_PAPER_58MM), 1);
    ASSERT_EQ(Pos_GetPaperWidth(h, &dots), 1);
    EXPECT_EQ(dots, 384);
    // Each refusal must leave the 384 stored earlier unchanged.
    for (int absurd : {-1, 7, 4097, 1 << 30}) {
        EXPECT_EQ(Pos_SetPaperWidth(h, absurd), 0) << absurd;
        EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT) << absurd;
        EXPECT_NE(std::string(Port_GetLastErrorText()).find(std::to_string(absurd) + " dots"), std::string::npos)
            << Port_GetLastErrorText();
        ASSERT_EQ(Pos_GetPaperWidth(h, &dots), 1);
        EXPECT_EQ(dots, 384) << "a refused width changes nothing";
    }
    EXPECT_EQ(Pos_GetPaperWidth(h, nullptr), 0);
    // Setting 0 is accepted and returns the handle to the never-told state.
    EXPECT_EQ(Pos_SetPaperWidth(h, 0), 1);
    ASSERT_EQ(Pos_GetPaperWidth(h, &dots), 1);
    EXPECT_EQ(dots, 0);
    Port_Close(h);
    EXPECT_EQ(Pos_SetPaperWidth(h, 576), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
    // Neither setting nor reading the width writes anything to the port.
    EXPECT_EQ(ReadFileBytes(dir.File("p.bin")), Bytes{}) << "setting the width sends nothing";
}

// A picture wider than the paper is scaled to the paper width, and its height is scaled by the
// same ratio. A picture that fits, or a handle never told a width, leaves it unscaled.
TEST(PaperWidth, WiderPicturesAreScaledDownToThePaperWithTheirAspect) {
    struct Row {
        int paper;        // 0: never told
        int width, height;
        int pixelType;    // VK_PIXEL_GRAY8 or VK_PIXEL_MONO1_MSB
        int sentWidth, sentHeight;
    } rows[] = {
        /* 0 */ {VK_PAPER_80MM, 800, 200, VK_PIXEL_GRAY8, 576, 144},
        /* 1 */ {VK_PAPER_58MM, 800, 200, VK_PIXEL_GRAY8, 384, 96},
        /* 2 */ {VK_PAPER_58MM, 1000, 333, VK_PIXEL_GRAY8, 384, 128},  // 127.87 rounds up
        /* 3 */ {VK_PAPER_58MM, 576, 40, VK_PIXEL_MONO1_MSB, 384, 27},
        /* 4 */ {VK_PAPER_80MM, 500, 50, VK_PIXEL_GRAY8, 500, 50},      // fits: as it is
        /* 5 */ {0, 800, 24, VK_PIXEL_GRAY8, 800, 24},                  // never told: as it is
        /* 6 */ {500, 3000, 1, VK_PIXEL_GRAY8, 500, 1},                 // at least one row
    };
    for (const Row& row : rows) {
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        std::vector<unsigned char> pixels;
        int stride = row.width;
        if (row.pixelType == VK_PIXEL_GRAY8) {
            pixels = HalfBlack(row.width, row.height);
        } else {  // one bit per pixel, the left half set
            // In the one-bit format, rows are padded to whole bytes and the leftmost pixel is the
            // top bit. So pixel x lands in byte x / 8 under mask 0x80 >> (x % 8).
            stride = (row.width + 7) / 8;
            pixels.assign(static_cast<std::size_t>(stride) * row.height, 0);
            for (int y = 0; y < row.height; ++y)
                for (int x = 0; x < row.width / 2; ++x)
                    pixels[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        TempDir dir;
        const Bytes block = Written(dir, [&](PrinterHandle* h) {
            if (row.paper) ASSERT_EQ(Pos_SetPaperWidth(h, row.paper), 1);
            EXPECT_EQ(Pos_PrintPicture(h, pixels.data(), static_cast<int>(pixels.size()), row.width,
                                       row.height, stride, row.pixelType, VK_BINARIZE_THRESHOLD,
                                       VK_RASTER_PLAIN), 1) << "row " << i << ": " << Port_GetLastErrorText();
        });
        const DecodedRaster raster = DecodeStandardRaster(block);
        ASSERT_EQ(raster.error, "") << "row " << i;
        // A row of sentWidth dots is packed into whole bytes: 576 dots gives 72 bytes.
        EXPECT_EQ(raster.bytesPerRow, static_cast<std::uint32_t>((row.sentWidth + 7) / 8)) << "row " << i;
        std::uint32_t rows = 0;
        // The decoder returns the raster as bands. Their heights must add up to the scaled height.
        for (std::uint32_t band : raster.bands) rows += band;
        EXPECT_EQ(rows, static_cast<std::uint32_t>(row.sentHeight)) << "row " << i;
        // The black half stays half: the left sentWidth / 2 columns of every row.
        EXPECT_EQ(Dots(raster.bits), row.sentWidth / 2 * row.sentHeight) << "row " << i;
        if (!raster.bits.empty()) {
            EXPECT_EQ(raster.bits[0] & 0x80, 0x80) << "row " << i << ": the left edge prints";
            const std::size_t last = raster.bytesPerRow - 1;
            // Checks the last byte of the first row. Even when the row width is not a multiple of
            // 8, its padding bits must be zero.
            EXPECT_EQ(raster.bits[last], 0) << "row " << i << ": the right edge stays white";
        }
    }
}

// Setting a width and then clearing it with 0 must leave a handle that sends byte for byte what a
// handle never given a width sends.
TEST(PaperWidth, ANeverToldHandleSendsTheSameBytesAsBefore) {
    const std::vector<unsigned char> pixels = HalfBlack(640, 30);
    TempDir a, b;
    const auto print = [&](PrinterHandle* h) {
        Pos_PrintPicture(h, pixels.data(), static_cast<int>(pixels.size()), 640, 30, 640, VK_PIXEL_GRAY8,
                         VK_BINARIZE_DITHER, VK_RASTER_RLE);
    };
    const Bytes untold = Written(a, print);
    const Bytes forgotten = Written(b, [&](PrinterHandle* h) {
        Pos_SetPaperWidth(h, 384);
        Pos_SetPaperWidth(h, 0);
        print(h);
    });
    EXPECT_EQ(untold, forgotten);
    // 640 columns make 80 bytes per row, so 30 rows decode to 2400 bytes.
    EXPECT_EQ(DecodeRunLengthRaster(untold, 80).bits.size(), 80u * 30) << "all 640 columns";
}

// One data table for the refusals: whatever the path, nothing is sent and the last error says
// why in words. The rules per symbology are tested row by row in tests/printer.
TEST(BarcodeCalls, RefusedDataSendsNothingAndSaysWhy) {
    struct Row {
        const char* name;
        int (*call)(PrinterHandle*);
        const char* says;
    } rows[] = {
        /* 0 */ {"EAN-13 letters", [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_EAN13, "ABC"); },
                 "EAN-13 takes 12 or 13 digits; \"ABC\" has letters"},
        /* 1 */ {"UPC-A bad check digit", [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_UPCA, "012345678906"); },
                 "UPC-A check digit of \"012345678906\" is 6, but the digits before it give 5"},
        /* 2 */ {"ITF odd", [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_ITF, "123"); },
                 "ITF takes an even number of digits; \"123\" has 3"},
        /* 3 */ {"empty Code 39", [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_CODE39, ""); },
                 "Code 39 data is empty"},
        /* 4 */ {"UPC-E number UPC-E cannot shorten",
                 [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_UPCE, "01234567890"); },
                 "UPC-E cannot shorten the UPC-A number \"01234567890\": print it as UPC-A"},
        /* 5 */ {"page mode: no positions either",
                 [](PrinterHandle* h) { return Pos_PageDrawBarcode(h, 10, 20, VK_BARCODE_CODABAR, "123456"); },
                 "Codabar starts and stops with one of A, B, C, D"},
        /* 6 */ {"label", [](PrinterHandle* h) { return Label_DrawBarcode(h, 10, 70, 2, 60, 2, 0, "12345"); },
                 "EAN-13 takes 12 or 13 digits; \"12345\" has 5"},
        /* 7 */ {"empty QR code", [](PrinterHandle* h) { return Pos_PrintQRCode(h, 6, VK_QR_LEVEL_M, ""); },
                 "the QR code data is empty"},
        /* 8 */ {"empty QR code with version", [](PrinterHandle* h) { return Pos_PrintQRCodeWithVersion(h, 0, 1, u""); },
                 "the QR code data is empty"},
        /* 9 */ {"empty QR code in page mode", [](PrinterHandle* h) { return Pos_PageDrawQRCode(h, 5, 6, 4, 1, ""); },
                 "the QR code data is empty"},
        /* 10 */ {"Code 128 unknown selector", [](PrinterHandle* h) { return Pos_PrintBarcode(h, VK_BARCODE_CODE128, "{XAB"); },
                  "Code 128 data \"{XAB\" has \"{X\""},
    };
    // Each row prints to its own file, and the error code and text are read inside the callback,
    // right after the refused call.
    for (const Row& row : rows) {
        TempDir dir;
        int result = -1;
        std::string said;
        int code = 0;
        const Bytes sent = Written(dir, [&](PrinterHandle* h) {
            result = row.call(h);
            code = Port_GetLastError();
            said = Port_GetLastErrorText();
        });
        EXPECT_EQ(result, 0) << row.name;
        // An empty file shows that refusal happens before any command, including the page-mode
        // position commands, is written.
        EXPECT_EQ(sent, Bytes{}) << row.name;
        EXPECT_EQ(code, VK_ERR_INVALID_ARGUMENT) << row.name;
        // Only the row's phrase has to appear, so more wording around it does not fail the test.
        EXPECT_NE(said.find(row.says), std::string::npos) << row.name << ": " << said;
    }
}

// Valid data of every symbology keeps its bytes: the command and the data as given.
TEST(BarcodeCalls, ValidDataOfEverySymbologyIsSentAsGiven) {
    // Rows cover type numbers 65 to 74, several with more than one data form. The data is taken up
    // to its first zero byte, so an embedded zero cannot be tested here.
    const struct {
        int type;
        const char* data;
    } rows[] = {{65, "01234567890"}, {65, "012345678905"}, {66, "123456"}, {66, "01234565"},
                {66, "01200000345"}, {67, "690123456789"}, {67, "6901234567892"}, {68, "1234567"},
                {69, "CODE 39-$"}, {69, "*AB*"}, {70, "1234"}, {71, "A40156B"}, {71, "a1b"},
                {72, "Test93 ok"}, {73, "{BNo.123"}, {73, "{C\x0C\x22{BA"}, {73, "plain"},
                {74, "(01)any"}};  // a type of the printer's own: unchecked
    for (const auto& row : rows) {
        TempDir dir;
        const Bytes sent = Written(dir, [&](PrinterHandle* h) {
            EXPECT_EQ(Pos_PrintBarcode(h, row.type, row.data), 1) << row.data << ": " << Port_GetLastErrorText();
        });
        // The expected output is three command bytes: 0x1D, 0x6B and the type. Then comes a single
        // length byte and the data unchanged, so every row's data stays under 256 bytes.
        Bytes expected = {0x1D, 0x6B, static_cast<unsigned char>(row.type),
                          static_cast<unsigned char>(std::string(row.data).size())};
        expected.insert(expected.end(), row.data, row.data + std::string(row.data).size());
        EXPECT_EQ(sent, expected) << row.data;
    }
}
