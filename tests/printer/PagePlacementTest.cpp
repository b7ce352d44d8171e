// Placement codes and the exact command sequences of the page-mode drawing calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/page/PageDrawSequences.h"
#include "printer/page/PagePlacement.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the string's bytes. A string built from a C literal ends at its first zero byte, so the
// QR test pushes its trailing 00 separately.
Bytes Cat(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Position commands put the low byte first, and the casts wrap negatives: SetX(-2) gives 1B 24 FE
// FF and SetX(142) gives 1B 24 8E 00.
Bytes SetX(int x) { return {0x1B, 0x24, static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8)}; }
Bytes SetY(int y) { return {0x1D, 0x24, static_cast<unsigned char>(y), static_cast<unsigned char>(y >> 8)}; }

// FillPageRect: the one command with its coordinates high byte first.
Bytes Fill(int x0, int y0, int x1, int y1, int color) {
    // 0A 00 counts the ten parameter bytes that follow: four two-byte coordinates, the colour byte
    // and the final 01.
    Bytes b = {0x1F, 0x28, 0x52, 0x0A, 0x00};
    for (int v : {x0, y0, x1, y1}) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    }
    b.push_back(static_cast<unsigned char>(color));
    b.push_back(0x01);
    return b;
}

// Keeps only each command's bytes, so sequence comparisons ignore time-outs; those are checked
// separately.
std::vector<Bytes> CommandBytes(const PageSequence& s) {
    std::vector<Bytes> out;
    for (const PageCommand& c : s.commands) out.push_back(c.bytes);
    return out;
}

// Only the area and direction are set. Barcode height, HRI placement, unit width and character
// cells come from PagePlacementLayout's defaults, and the expected numbers below depend on them.
PagePlacementLayout Page(int width, int height, int direction = 0) {
    PagePlacementLayout layout;
    layout.pageAreaWidth = width;
    layout.pageAreaHeight = height;
    layout.pageDirection = direction;
    return layout;
}

}  // namespace

TEST(PagePlacement, CodesResolveAgainstThePageArea) {
    struct Row {
        int pageWidth, pageHeight, direction, x, y, width, height;
        int expectedX, expectedY;
    };
    // Codes -1, -2 and -3 place the object at the start, centre or end. Row 1: (384 - 100) / 2 =
    // 142 and (800 - 50) / 2 = 375. Directions 1 and 3 measure x against the height: row 4 gives
    // (800 - 100) / 2 = 350 and (384 - 50) / 2 = 167. Row 8 first limits width 500 to 384, giving
    // (800 - 384) / 2 = 208. Row 9: (101 - 300) / 2 = -99. Row 13: 285 / 2 = 142.
    const Row rows[] = {
        /*  0 */ {384, 800, 0, -1, -1, 100, 50, 0, 0},
        /*  1 */ {384, 800, 0, -2, -2, 100, 50, 142, 375},
        /*  2 */ {384, 800, 0, -3, -3, 100, 50, 284, 750},
        /*  3 */ {384, 800, 2, -2, -3, 100, 50, 142, 750},
        /*  4 */ {384, 800, 1, -2, -2, 100, 50, 350, 167},  // sideways: x against the height
        /*  5 */ {384, 800, 1, -3, -3, 100, 50, 700, 334},
        /*  6 */ {384, 800, 3, -3, -1, 100, 50, 700, 0},
        /*  7 */ {384, 800, 0, -2, -3, 500, 900, 0, 0},      // limited to the area first
        /*  8 */ {384, 800, 1, -2, -2, 500, 50, 208, 167},   // limited to the width, then sideways
        /*  9 */ {384, 101, 1, -2, -3, 300, 50, -99, 334},   // truncation toward zero
        /* 10 */ {384, 800, 4, -2, -3, 100, 50, -2, -3},     // unknown direction keeps the codes
        /* 11 */ {384, 800, 4, -1, -1, 100, 50, 0, 0},
        /* 12 */ {384, 800, 0, 17, -4, 100, 50, 17, -4},     // other values pass unchanged
        /* 13 */ {385, 800, 0, -2, 5, 100, 50, 142, 5},
        /* 14 */ {0, 0, 0, -2, -3, 100, 50, 0, 0},           // no page area set
        /* 15 */ {2147483647, 10, 0, -3, -1, -2147483647, 0, -2, 0},  // wraps, no overflow trap
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const PagePosition at = PlaceInPage(row.pageWidth, row.pageHeight, row.direction, row.x,
                                            row.y, row.width, row.height);
        EXPECT_EQ(at.x, row.expectedX) << "row " << r;
        EXPECT_EQ(at.y, row.expectedY) << "row " << r;
    }
}

TEST(PagePlacement, BarcodeSequences) {
    PagePlacementLayout hriAbove = Page(384, 800);
    hriAbove.barcodeHriPosition = 1;
    PagePlacementLayout hriBothSmall = Page(384, 800);
    hriBothSmall.barcodeHriPosition = 3;
    hriBothSmall.barcodeHriFont = 1;
    PagePlacementLayout noHri = Page(384, 800);
    noHri.barcodeHriPosition = 0;
    PagePlacementLayout wideUnits = Page(384, 800);
    wideUnits.barcodeUnitWidth = 3;
    struct Row {
        const char* name;
        PagePlacementLayout layout;
        int x, y, type;
        const char* data;
        int expectedX, expectedY;  // y: the lowest dot row of the bars
    };
    // At 2 dots per module, 90 modules take 180 dots, so centring gives (384 - 180) / 2 = 102;
    // likewise 145 modules give 47. Bars are 60 dots tall with 24 for HRI below. The top therefore
    // leaves y at 59, and the bottom gives 800 - 84 + 59 = 775, or 799 without HRI. HRI above
    // gives 100 + 24 + 59 = 183. Data that cannot be measured counts as zero width and centres at
    // 192.
    const Row rows[] = {
        /* 0 */ {"Code 128 centred: m = 90", Page(384, 800), -2, 0, 73, "1234567890", 102, 59},
        /* 1 */ {"at the top", Page(384, 800), 0, -1, 73, "1234567890", 0, 59},
        /* 2 */ {"at the bottom: height 60 + 24", Page(384, 800), -3, -3, 73, "1234567890", 204, 775},
        /* 3 */ {"HRI above moves the bars down 24", hriAbove, 5, 100, 73, "1234567890", 5, 183},
        /* 4 */ {"HRI both, small font", hriBothSmall, 5, 100, 73, "1234567890", 5, 177},
        /* 5 */ {"no HRI at the bottom", noHri, 5, -3, 73, "1234567890", 5, 799},
        /* 6 */ {"wider than the page is limited", wideUnits, -2, 10, 73, "No.201804190001", 0, 69},
        /* 7 */ {"unmeasurable: zero width", Page(384, 800), -2, 10, 66, "01200000345", 192, 69},
        /* 8 */ {"negative y is not moved", Page(384, 800, 5), -2, -2, 73, "1", -2, -2},
        /* 9 */ {"{B selector is control, not data: m = 145", Page(384, 800), -2, 0, 73,
                 "{B1234567890", 47, 59},
        /* 10 */ {"{C digit pairs centre like zint's set C", Page(384, 800), -2, 0, 73,
                  "{C\x0c\x22\x38\x4e\x5a", 102, 59},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const PageSequence s = PageBarcodeSequence(row.layout, row.x, row.y, row.type, row.data);
        // The barcode command is 1D 6B, the type, one length byte and the data. Selector bytes
        // such as {B count in that length but not in the measured width.
        const Bytes barcode = Cat({0x1D, 0x6B, static_cast<unsigned char>(row.type),
                                   static_cast<unsigned char>(std::string(row.data).size())},
                                  row.data);
        const std::vector<Bytes> expected = {SetX(row.expectedX), SetY(row.expectedY), barcode};
        EXPECT_EQ(CommandBytes(s), expected) << "row " << r << " " << row.name;
        for (const PageCommand& c : s.commands) {
            EXPECT_EQ(c.timeout, PageWriteTimeout::Command) << "row " << r;
        }
        // Barcode sequences stop at the first failed write, unlike the frame sequences below.
        EXPECT_FALSE(s.onlyLastResultCounts) << "row " << r;
    }
    const std::string tooLong(256, '1');
    EXPECT_TRUE(PageBarcodeSequence(Page(384, 800), 0, 0, 73, tooLong.c_str()).commands.empty())
        << "a length byte cannot carry 256";
    EXPECT_TRUE(PageBarcodeSequence(Page(384, 800), 0, 0, 73, nullptr).commands.empty());
}

TEST(PagePlacement, QrCodeSequences) {
    struct Row {
        int x, y, moduleSize, level;
        int expectedX, expectedY;
    };
    // 21 modules of 4 dots make 84, so (384 - 84) / 2 = 150 and (800 - 84) / 2 = 358; y here is
    // the symbol's top row. A level that measures 0 modules centres at 192 and ends at 800.
    const Row rows[] = {
        /* 0 */ {-2, -2, 4, 1, 150, 358},  // 21 modules of 4 dots on 384 x 800
        /* 1 */ {-3, 7, 4, 1, 300, 7},
        /* 2 */ {-2, -3, 4, 0, 192, 800},  // level 0 measures nothing
        /* 3 */ {-2, -3, 4, 5, 192, 800},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const PageSequence s =
            PageQrCodeSequence(Page(384, 800), row.x, row.y, row.moduleSize, row.level, "1234567890");
        // The level byte is level + 0x2F, so level 1 gives 0x30. The 0x0D 0x00 field is the 10
        // data bytes plus 3.
        const Bytes qr = Cat(Cat({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x04,
                                  0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45,
                                  static_cast<unsigned char>(row.level + 0x2F),
                                  0x1D, 0x28, 0x6B, 0x0D, 0x00, 0x31, 0x50, 0x30},
                                 "1234567890"),
                             "\x1D\x28\x6B\x03");
        // The print command's 00 is pushed byte by byte because the literal passed to Cat would
        // end at that zero.
        Bytes qrTail = qr;
        for (unsigned char b : {0x00, 0x31, 0x51, 0x30}) qrTail.push_back(b);
        const std::vector<Bytes> expected = {SetX(row.expectedX), SetY(row.expectedY), qrTail};
        EXPECT_EQ(CommandBytes(s), expected) << "row " << r;
    }
}

TEST(PagePlacement, TextSequences) {
    PagePlacementLayout doubled = Page(384, 800);
    doubled.charWidthScale = 1;
    doubled.charHeightScale = 1;
    struct Row {
        const char* name;
        PagePlacementLayout layout;
        int x, y;
        const char* bytes;         // byte text, or null for the UTF-16 form
        const char16_t* wide;      // UTF-16 form: measured
        const char* encoded;       // UTF-16 form: what is printed
        int expectedX, expectedY;  // y: the baseline
    };
    // Single-byte cells are 12 dots wide and multi-byte cells 24, both 24 tall, with the baseline
    // 3 above the cell bottom. Row 1 measures only "AB" (384 - 24 = 360, baseline 100 + 21 = 121)
    // yet prints every byte. Doubled cells give 384 - 48 = 336 and 48 - 3 = 45. Row 3 gives (384 -
    // 48) / 2 = 168 and 800 - 24 + 21 = 797. Row 4 measures the UTF-16 text but sends the encoded
    // bytes unchanged.
    const Row rows[] = {
        /* 0 */ {"top left: baseline 24 - 3", Page(384, 800), -1, -1, "AB", nullptr, nullptr, 0, 21},
        /* 1 */ {"right edge, first line only", Page(384, 800), -3, 100, "AB\r\nlonger line", nullptr,
                 nullptr, 360, 121},
        /* 2 */ {"character size (1, 1)", doubled, -3, -1, "AB", nullptr, nullptr, 336, 45},
        /* 3 */ {"two Chinese characters centred", Page(384, 800), -2, -3, nullptr, u"\u4E2D\u6587",
                 "\xD6\xD0\xCE\xC4", 168, 797},
        /* 4 */ {"UTF-8 bytes printed as given", Page(384, 800), 10, 10, nullptr, u"\u4E2D",
                 "\xE4\xB8\xAD", 10, 31},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const PageSequence s =
            row.bytes ? PageTextSequence(row.layout, row.x, row.y, row.bytes)
                      : PageEncodedTextSequence(row.layout, row.x, row.y, row.wide, row.encoded);
        const std::string printed = row.bytes ? row.bytes : row.encoded;
        const std::vector<Bytes> expected = {SetX(row.expectedX), SetY(row.expectedY),
                                             Bytes(printed.begin(), printed.end())};
        EXPECT_EQ(CommandBytes(s), expected) << "row " << r << " " << row.name;
        ASSERT_EQ(s.commands.size(), 3u) << "row " << r;
        EXPECT_EQ(s.commands[2].timeout, PageWriteTimeout::Bulk) << "row " << r << ": text is bulk";
    }
    EXPECT_TRUE(PageEncodedTextSequence(Page(384, 800), 0, 0, u"\u4E2D", nullptr).commands.empty())
        << "a failed conversion writes nothing, not even the positions";
    EXPECT_TRUE(PageTextSequence(Page(384, 800), 0, 0, nullptr).commands.empty());
}

TEST(PagePlacement, RectangleSequences) {
    struct Row {
        const char* name;
        PagePlacementLayout layout;
        int x, y, width, height, border, color;  // border < 0: a filled rectangle
        std::vector<Bytes> expected;
    };
    // Corners are inclusive, so x1 = x + width - 1, as in 0 + 576 - 1 = 575. Row 1 places its end
    // against the height: 800 - 100 = 700. A frame is an outer fill in the colour's low byte, then
    // an inner fill inset by the border's low byte in the other colour. Row 3 therefore insets by
    // 1 and fills the inside with colour 1.
    const Row rows[] = {
        /* 0 */ {"filled", Page(576, 1400), 0, 300, 576, 2, -1, 1, {Fill(0, 300, 575, 301, 1)}},
        /* 1 */ {"filled, sideways right edge", Page(384, 800, 1), -3, 5, 100, 50, -1, 0,
                 {Fill(700, 5, 799, 54, 0)}},
        /* 2 */ {"frame of 2 in black", Page(576, 1400), 10, 20, 100, 50, 2, 1,
                 {Fill(10, 20, 109, 69, 1), Fill(12, 22, 107, 67, 0)}},
        /* 3 */ {"frame in white: colour's low byte 0", Page(576, 1400), 10, 20, 100, 50, 0x101, 0x100,
                 {Fill(10, 20, 109, 69, 0x00), Fill(11, 21, 108, 68, 1)}},
        /* 4 */ {"frame around the whole page", Page(576, 1400), 0, 0, 576, 1400, 1, 1,
                 {Fill(0, 0, 575, 1399, 1), Fill(1, 1, 574, 1398, 0)}},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const PageSequence s =
            row.border < 0
                ? PageFillRectSequence(row.layout, row.x, row.y, row.width, row.height, row.color)
                : PageDrawRectSequence(row.layout, row.x, row.y, row.width, row.height, row.border,
                                       row.color);
        EXPECT_EQ(CommandBytes(s), row.expected) << "row " << r << " " << row.name;
        // Only frames, the two-fill sequences, mark that just their last write decides the result.
        EXPECT_EQ(s.onlyLastResultCounts, row.border >= 0) << "row " << r << " " << row.name;
    }
}

TEST(PagePlacement, WritingASequenceStopsOrGoesOnAsTheCallDoes) {
    const PageSequence barcode = PageBarcodeSequence(Page(384, 800), 0, 0, 73, "1");
    const PageSequence frame = PageDrawRectSequence(Page(384, 800), 0, 0, 10, 10, 1, 1);
    struct Row {
        const char* name;
        const PageSequence* sequence;
        std::vector<bool> writeResults;
        bool result;
        std::size_t writes;
    };
    const PageSequence empty;
    // Plain sequences stop at the first failed write and fail. Frames write every command and
    // return the last write's result. An empty sequence fails without writing anything.
    const Row rows[] = {
        /* 0 */ {"all written", &barcode, {true, true, true}, true, 3},
        /* 1 */ {"position fails: stop", &barcode, {true, false, true}, false, 2},
        /* 2 */ {"object fails", &barcode, {true, true, false}, false, 3},
        /* 3 */ {"frame: outer fill failure not reported", &frame, {false, true}, true, 2},
        /* 4 */ {"frame: inner fill failure is the result", &frame, {true, false}, false, 2},
        /* 5 */ {"nothing to write", &empty, {}, false, 0},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        std::size_t writes = 0;
        // The lambda counts calls and hands back each scripted result, and at() throws if the
        // sequence writes more often than the row scripted.
        const bool result = WritePageSequence(*rows[r].sequence, [&](const PageCommand&) {
            return rows[r].writeResults.at(writes++);
        });
        EXPECT_EQ(result, rows[r].result) << "row " << r << " " << rows[r].name;
        EXPECT_EQ(writes, rows[r].writes) << "row " << r << " " << rows[r].name;
    }
}
