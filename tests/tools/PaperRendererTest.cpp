// The paper simulator against what the SDK sends: pictures in every raster form dot for dot,
// page-mode objects at their sent positions, labels at their size, symbols that scan back to
// their data, and streams with unknown or cut-off commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RenderedPaper.h"
#include "vkprinter.h"

namespace {

constexpr int k58 = CommandInterpreter::kPaper58mm;
constexpr int k80 = CommandInterpreter::kPaper80mm;

// A packed picture with structure at every scale: diagonal stripes, a frame and noise.
std::vector<std::uint8_t> TestPicture(int width, int height, int* bytesPerRow) {
    *bytesPerRow = (width + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(*bytesPerRow) * static_cast<std::size_t>(height), 0);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool dot = (x + y) % 23 < 5 || x == 0 || y == 0 || x == width - 1 ||
                             y == height - 1 || (y > height / 2 && random() % 3 == 0);
            if (dot) bits[static_cast<std::size_t>(y * *bytesPerRow + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return bits;
}

// Where the picture lands on the paper must equal it dot for dot, and nothing else is printed
// beside it within its rows.
void ExpectPictureAt(const MonoImage& paper, const std::vector<std::uint8_t>& bits, int bytesPerRow,
                     int width, int height, int left, int top, const std::string& form) {
    ASSERT_GE(paper.height, top + height) << form;
    int differences = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < paper.width; ++x) {
            const bool sent = x >= left && x < left + width &&
                              ((bits[static_cast<std::size_t>(y * bytesPerRow + (x - left) / 8)] >> (7 - (x - left) % 8)) & 1);
            differences += paper.Get(x, top + y) != sent ? 1 : 0;
        }
    EXPECT_EQ(differences, 0) << form << ": dots that differ from the sent picture";
}

}  // namespace

TEST(PaperRenderer, PictureInEveryReceiptRasterFormEqualsTheSentBitmap) {
    struct Row {
        int kind;
        const char* form;
        int width, height;
    } rows[] = {
        /* 0 */ {0, "GS v 0", 576, 50},
        /* 1 */ {1, "run-length rows", 576, 50},
        /* 2 */ {2, "JBIG bands", 576, 50},
        /* 3 */ {0, "GS v 0, width not a multiple of 8", 301, 30},
        /* 4 */ {1, "run-length rows, width not a multiple of 8", 301, 30},
        /* 5 */ {2, "JBIG bands, width not a multiple of 8", 301, 30},
    };
    for (const Row& row : rows) {
        int bytesPerRow = 0;
        const std::vector<std::uint8_t> bits = TestPicture(row.width, row.height, &bytesPerRow);
        const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
            // Pixel type 1 sends the bitmap as it is, so the sent dots are known here.
            Pos_PrintPicture(h, bits.data(), static_cast<int>(bits.size()), row.width, row.height,
                             bytesPerRow, 1, 0, row.kind);
        });
        ASSERT_FALSE(bytes.empty()) << row.form;
        const Rendered rendered = RenderBytes(bytes, k80);
        ASSERT_EQ(rendered.jobs.size(), 1u) << row.form << " " << rendered.LogText();
        EXPECT_TRUE(rendered.log.empty()) << row.form << ": " << rendered.LogText();
        ExpectPictureAt(rendered.jobs[0], bits, bytesPerRow, row.width, row.height, 0, 0, row.form);
    }
}

TEST(PaperRenderer, LabelPictureLandsAtItsPositionOnALabelOfItsSize) {
    int bytesPerRow = 0;
    const std::vector<std::uint8_t> bits = TestPicture(200, 80, &bytesPerRow);
    const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
        Label_PageBegin(h, 0, 0, 384, 200, 0);
        Label_DrawPicture(h, 40, 60, bits.data(), static_cast<int>(bits.size()), 200, 80, bytesPerRow, 1, 0);
        Label_PageEnd(h);
        Label_PagePrint(h, 1);
    });
    const Rendered rendered = RenderBytes(bytes, k58);
    ASSERT_EQ(rendered.jobs.size(), 1u) << rendered.LogText();
    EXPECT_TRUE(rendered.Logged("label 384 x 200 dots printed, 1 copy")) << rendered.LogText();
    const MonoImage& paper = rendered.jobs[0];
    // The label starts after the gap; its corner ticks mark its edges.
    const int top = 16;
    EXPECT_EQ(paper.height, 16 + 200 + 16);
    ExpectPictureAt(paper, bits, bytesPerRow, 200, 80, 40, top + 60, "label bitmap");
    EXPECT_EQ(BlackDots(paper, 1, top, 383, top + 59), 0);
}

TEST(PaperRenderer, EmptyLabelBitmapDrawsNothingAndWhatFollowsPrints) {
    int bytesPerRow = 0;
    const std::vector<std::uint8_t> bits = TestPicture(40, 20, &bytesPerRow);
    const std::vector<std::uint8_t> begin = BytesOfCalls([](PrinterHandle* h) {
        Label_PageBegin(h, 0, 0, 384, 200, 0);
    });
    const std::vector<std::uint8_t> rest = BytesOfCalls([&](PrinterHandle* h) {
        Label_DrawPicture(h, 10, 10, bits.data(), static_cast<int>(bits.size()), 40, 20, bytesPerRow, 1, 0);
        Label_PageEnd(h);
        Label_PagePrint(h, 1);
    });
    std::vector<std::uint8_t> plain = begin;
    plain.insert(plain.end(), rest.begin(), rest.end());
    const Rendered reference = RenderBytes(plain, k58);
    ASSERT_EQ(reference.LogText(), "128: label 384 x 200 dots printed, 1 copy");
    ASSERT_EQ(reference.jobs.size(), 1u);
    // SUB ! 01, x, y, width, height, mode (words), then no data: no width, or no rows.
    for (const std::uint8_t widthDots : {0, 16}) {
        std::vector<std::uint8_t> bytes = begin;
        const std::uint8_t rows = widthDots ? 0 : 16;
        bytes.insert(bytes.end(), {0x1A, 0x21, 0x01, 10, 0, 10, 0, widthDots, 0, rows, 0, 0, 0});
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        const Rendered rendered = RenderBytes(bytes, k58);
        ASSERT_EQ(rendered.jobs.size(), 1u) << rendered.LogText();
        EXPECT_EQ(rendered.jobs[0].bits, reference.jobs[0].bits) << "width " << int{widthDots};
        EXPECT_EQ(rendered.LogText(), "141: label 384 x 200 dots printed, 1 copy") << "width " << int{widthDots};
    }
}

TEST(PaperRenderer, PageModeObjectsLandAtTheirSentPositions) {
    const std::vector<std::uint8_t> bytes = BytesOfCalls([](PrinterHandle* h) {
        Pos_EnterPageMode(h, 200, 200, 0, 0, 384, 800);
        Pos_PageFillRect(h, 10, 20, 30, 40, 1);
        Pos_SetBarcodeHriPosition(h, 0);
        Pos_PageDrawBarcode(h, 0, 460, 73, "1234567890");
        Pos_PageDrawQRCode(h, 284, 460, 4, 1, "1234567890");
        Pos_PageDrawTextUTF8(h, 100, 300, u"AB");
        // A second area, printed sideways: direction 3 runs down the area from its top right.
        Pos_SetPageArea(h, 0, 600, 384, 200);
        Pos_SetPageDirection(h, 3);
        Pos_PageFillRect(h, 5, 7, 20, 3, 1);
        Pos_PrintPage(h);
        Pos_SelectStandardMode(h);
    });
    const Rendered rendered = RenderBytes(bytes, k58);
    ASSERT_EQ(rendered.jobs.size(), 1u) << rendered.LogText();
    EXPECT_TRUE(rendered.log.empty()) << rendered.LogText();
    const MonoImage& page = rendered.jobs[0];
    ASSERT_EQ(page.height, 800);

    // The rectangle: exactly its 30 x 40 dots.
    EXPECT_EQ(BlackDots(page, 10, 20, 39, 59), 30 * 40);
    EXPECT_EQ(BlackDots(page, 0, 0, 383, 19) + BlackDots(page, 0, 60, 383, 99), 0);
    // The barcode's bars end on its lowest row, 460 + 60 - 1 with the page defaults.
    EXPECT_GT(BlackDots(page, 0, 519, 280, 519), 0);
    EXPECT_EQ(BlackDots(page, 0, 520, 280, 560), 0);
    EXPECT_GT(BlackDots(page, 0, 460, 280, 460), 0);
    EXPECT_EQ(BlackDots(page, 0, 459, 280, 459), 0);
    // The QR code's top left finder pattern starts at (284, 460).
    EXPECT_TRUE(page.Get(284, 460));
    EXPECT_TRUE(page.Get(284 + 27, 460 + 27));
    EXPECT_EQ(BlackDots(page, 283, 455, 283, 560) + BlackDots(page, 284, 459, 383, 459), 0);
    // Text placed at y 300: its cell spans 300 .. 323, the letters inside it from x 100.
    EXPECT_GT(BlackDots(page, 100, 300, 123, 323), 20);
    EXPECT_EQ(BlackDots(page, 0, 280, 99, 330) + BlackDots(page, 124, 280, 383, 330), 0);
    // Direction 3: x runs down from the area's top, y leftwards from its right edge; the
    // rectangle 20 along by 3 across at (5, 7) covers columns 383-9 .. 383-7, rows 605 .. 624.
    EXPECT_EQ(BlackDots(page, 374, 605, 376, 624), 3 * 20);
    EXPECT_EQ(BlackDots(page, 0, 600, 383, 799), 3 * 20);

    const std::vector<std::string> symbols = ScanSymbols(page);
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "CODE-128:1234567890"), symbols.end());
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), "QR-Code:1234567890"), symbols.end());
}

TEST(PaperRenderer, BarcodesOfEveryTypeScanBackToTheirData) {
    struct Row {
        int type;
        const char* data;
        const char* scanned;  // what a scanner reads: symbology and data with any check digit
    } rows[] = {
        /* 0 */ {65, "12345678901", "UPC-A:123456789012"},
        /* 1 */ {67, "690123456789", "EAN-13:6901234567892"},
        /* 2 */ {68, "1234567", "EAN-8:12345670"},
        /* 3 */ {69, "CODE39", "CODE-39:CODE39"},
        /* 4 */ {70, "12345678", "I2/5:12345678"},
        /* 5 */ {71, "A40156B", "Codabar:A40156B"},
        /* 6 */ {72, "TEST93", "CODE-93:TEST93"},
        /* 7 */ {73, "{BNo.123", "CODE-128:No.123"},
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
            Pos_SetBarcodeUnitWidth(h, 2);
            Pos_SetBarcodeHeight(h, 80);
            Pos_SetBarcodeHriPosition(h, 2);
            Pos_PrintBarcode(h, row.type, row.data);
        });
        const Rendered rendered = RenderBytes(bytes, k80);
        ASSERT_EQ(rendered.jobs.size(), 1u) << "row " << &row - rows << " " << rendered.LogText();
        const std::vector<std::string> symbols = ScanSymbols(rendered.jobs[0]);
        ASSERT_EQ(symbols.size(), 1u) << "row " << &row - rows;
        EXPECT_EQ(symbols[0], row.scanned) << "row " << &row - rows;
    }
}

TEST(PaperRenderer, QrCodesScanBackAtTheSentModuleSize) {
    for (int size : {3, 6}) {
        const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
            Pos_PrintQRCode(h, size, 2, "https://example.invalid/order?id=42");
        });
        const Rendered rendered = RenderBytes(bytes, k80);
        ASSERT_EQ(rendered.jobs.size(), 1u);
        const MonoImage& paper = rendered.jobs[0];
        // Version 3 at level M for this text: 29 modules.
        EXPECT_EQ(paper.height, 29 * size) << "module size " << size;
        EXPECT_EQ(ScanSymbols(paper), std::vector<std::string>{"QR-Code:https://example.invalid/order?id=42"});
    }
}

TEST(PaperRenderer, UnknownCommandsAreLoggedAndDoNotDerailWhatFollows) {
    const std::vector<std::uint8_t> clean = {'A', 'B', '\n', 0x1B, 0x45, 0x01, 'C', '\n'};
    const std::vector<std::uint8_t> noisy = {'A', 0x1B, 0x99, 'B', 0x07, '\n', 0x1D, 0xEE,
                                             0x1B, 0x45, 0x01, 'C', '\n'};
    const Rendered reference = RenderBytes(clean, k58);
    const Rendered rendered = RenderBytes(noisy, k58);
    ASSERT_EQ(rendered.jobs.size(), 1u);
    EXPECT_EQ(rendered.jobs[0].bits, reference.jobs[0].bits);
    EXPECT_EQ(rendered.LogText(), "1: unknown command: 1B 99|4: unknown command: 07|6: unknown command: 1D EE");
}

TEST(PaperRenderer, TruncatedCommandAtTheEndIsLoggedAndWhatCameBeforeIsPrinted) {
    std::vector<std::uint8_t> bytes = {'O', 'K', '\n'};
    const std::vector<std::uint8_t> cutOff = {0x1D, 0x76, 0x30, 0x00, 0x48, 0x00, 0x18, 0x00, 0xFF, 0xFF};
    bytes.insert(bytes.end(), cutOff.begin(), cutOff.end());
    const Rendered rendered = RenderBytes(bytes, k80);
    ASSERT_EQ(rendered.jobs.size(), 1u);
    EXPECT_GT(BlackDots(rendered.jobs[0], 0, 0, 23, 23), 20);
    EXPECT_EQ(rendered.LogText(),
              "3: truncated command at the end of the stream: 1D 76 30 00 48 00 18 00 FF FF");
}

TEST(PaperRenderer, MalformedLengthsAreLoggedAndSkipped) {
    // A run-length row whose pairs disagree with its length, then plain text.
    const std::vector<std::uint8_t> bytes = {0x1F, 0x28, 0x50, 0x04, 0x00, 0x05, 0xFF, 0x02, 0x00, 'X', '\n'};
    const Rendered rendered = RenderBytes(bytes, k58);
    ASSERT_EQ(rendered.jobs.size(), 1u);
    EXPECT_TRUE(rendered.Logged("0: run-length raster row whose pairs do not match its length")) << rendered.LogText();
    EXPECT_GT(BlackDots(rendered.jobs[0], 0, 0, 11, 23), 10);
}

TEST(PaperRenderer, BytesArrivingInAnyPiecesPrintTheSame) {
    const std::vector<std::uint8_t> bytes = BytesOfCalls([](PrinterHandle* h) {
        Pos_SetMultiByteMode(h);
        Pos_SetMultiByteEncoding(h, 1);
        Pos_PrintTextUTF8(h, u"价格 ¥23.50\r\n");
        Pos_SetMultiByteEncoding(h, 0);
        Pos_PrintTextGBK(h, u"中文\r\n");
        Pos_PrintQRCode(h, 4, 1, "split");
        int bytesPerRow = 0;
        const std::vector<std::uint8_t> bits = TestPicture(64, 30, &bytesPerRow);
        Pos_PrintPicture(h, bits.data(), static_cast<int>(bits.size()), 64, 30, bytesPerRow, 1, 0, 2);
        Pos_FullCutPaper(h);
    });
    const Rendered whole = RenderBytes(bytes, k80);
    ASSERT_EQ(whole.jobs.size(), 1u);
    EXPECT_TRUE(whole.Logged("full cut")) << whole.LogText();
    for (std::size_t chunk : {1u, 3u, 7u}) {
        const Rendered pieces = RenderBytes(bytes, k80, chunk);
        ASSERT_EQ(pieces.jobs.size(), 1u) << chunk;
        EXPECT_EQ(pieces.jobs[0].bits, whole.jobs[0].bits) << "pieces of " << chunk;
        EXPECT_EQ(pieces.LogText(), whole.LogText()) << "pieces of " << chunk;
    }
}

TEST(PaperRenderer, CutsEndJobsAndMarksAfterACutBelongToTheCutJob) {
    const std::vector<std::uint8_t> bytes = BytesOfCalls([](PrinterHandle* h) {
        Pos_PrintText(h, "one\n");
        Pos_FeedLines(h, 2);
        Pos_FeedAndHalfCutPaper(h);
        Pos_KickOutDrawer(h, 0, 100, 100);
        Pos_Beep(h, 2, 300);
        Pos_PrintText(h, "two\n");
        Pos_FeedDots(h, VK_CUT_FEED_DOTS);  // past the cutter, so the cut ends the ticket
        Pos_FullCutPaper(h);
    });
    const Rendered rendered = RenderBytes(bytes, k58);
    ASSERT_EQ(rendered.jobs.size(), 2u) << rendered.LogText();
    EXPECT_TRUE(rendered.Logged("partial cut|")) << rendered.LogText();
    EXPECT_TRUE(rendered.Logged("drawer pulse on connector 1|")) << rendered.LogText();
    EXPECT_TRUE(rendered.Logged("beep 2 x 300 ms|")) << rendered.LogText();
    const MonoImage& first = rendered.jobs[0];
    const int cutRow = first.height - 2;
    // Above the cut line: the drawer's hollow square (10 x 10 less 6 x 6) at the right edge,
    // and two beep dots (6 x 6 each) at the left.
    EXPECT_EQ(BlackDots(first, first.width - 12, cutRow - 14, first.width - 3, cutRow - 5), 100 - 36);
    EXPECT_EQ(BlackDots(first, 2, cutRow - 12, 15, cutRow - 7), 2 * 36);
    EXPECT_EQ(BlackDots(first, 16, cutRow - 14, 40, cutRow - 1), 0);
    const MonoImage& second = rendered.jobs[1];
    EXPECT_EQ(BlackDots(second, second.width - 30, 0, second.width - 1, second.height - 3), 0)
        << "the marks went to the second job";
    // The partial cut: short dashes on the last rows, half of the width.
    EXPECT_EQ(BlackDots(first, 0, first.height - 2, first.width - 1, first.height - 1), first.width);
}

TEST(PaperRenderer, AnyBytesAreSafeAndBounded) {
    // What the fuzz target does, in a bounded loop: random streams and random damage to a
    // real ticket never crash, hang or grow the paper without bound.
    const std::vector<std::uint8_t> ticket = BytesOfCalls([](PrinterHandle* h) {
        Pos_EnterPageMode(h, 200, 200, 0, 0, 384, 400);
        Pos_PageDrawQRCode(h, -2, -2, 4, 1, "fuzz");
        Pos_PrintPage(h);
        Pos_SelectStandardMode(h);
        Label_PageBegin(h, 0, 0, 384, 200, 0);
        Label_DrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.1");
        Label_PageEnd(h);
        Label_PagePrint(h, 1);
        Pos_FullCutPaper(h);
    });
    std::mt19937 random(16);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bytes = ticket;
        if (round % 2) {
            bytes.resize(random() % 600);
            for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 4 ? random() % 0x20 : random());
        } else {
            for (int k = 0; k < 5; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        const Rendered rendered = RenderBytes(bytes, round % 3 ? k58 : k80, 1 + random() % 64);
        for (const MonoImage& job : rendered.jobs) EXPECT_LE(job.height, PaperCanvas::kMaxRows);
    }
}

TEST(PaperRenderer, PageDirectionsTurnTheAreasCoordinates) {
    // A 20 x 3 rectangle at (5, 7) in an area at (10, 20), 100 wide and 50 high.
    struct Row {
        int direction;
        int x0, y0, x1, y1;  // where it lands on the paper
    } rows[] = {
        /* 0 */ {0, 15, 27, 34, 29},   // from the top left, rightwards
        /* 1 */ {1, 17, 45, 19, 64},   // from the bottom left, upwards
        /* 2 */ {2, 85, 60, 104, 62},  // from the bottom right, leftwards
        /* 3 */ {3, 100, 25, 102, 44}, // from the top right, downwards
    };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
            Pos_EnterPageMode(h, 200, 200, 10, 20, 100, 50);
            Pos_SetPageDirection(h, row.direction);
            Pos_PageFillRect(h, 5, 7, 20, 3, 1);
            Pos_PrintPage(h);
            Pos_SelectStandardMode(h);
        });
        const Rendered rendered = RenderBytes(bytes, k58);
        ASSERT_EQ(rendered.jobs.size(), 1u) << "row " << &row - rows;
        const MonoImage& page = rendered.jobs[0];
        EXPECT_EQ(page.height, 70) << "row " << &row - rows;
        EXPECT_EQ(BlackDots(page, row.x0, row.y0, row.x1, row.y1), 60) << "row " << &row - rows;
        EXPECT_EQ(BlackDots(page, 0, 0, page.width - 1, page.height - 1), 60) << "row " << &row - rows;
    }
}
