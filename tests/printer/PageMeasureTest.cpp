// Symbol and text measurement for page-mode placement.
#include <gtest/gtest.h>

#include <string>

#include "printer/page/BarcodeMeasure.h"
#include "printer/page/QrCodeMeasure.h"
#include "printer/page/TextExtent.h"

TEST(PageMeasure, BarcodeModuleCounts) {
    // zint's counts worked out from each symbology's structure: UPC-A 95, UPC-E 51,
    // Code 93 (n + 4) x 9 + 1, Code 128 start + symbols + check at 11 each + 13 for the stop.
    const std::string digits74(74, '1'), digits75(75, '1');
    const std::string codabar61 = "A" + std::string(59, '1') + "B";
    struct Row {
        int type;
        const char* data;
        int modules;
    };
    const Row rows[] = {
        /*  0 */ {65, "01234567890", 95},
        /*  1 */ {0, "012345678905", 95},
        /*  2 */ {65, "012345678901", 0},  // wrong check digit: zint refuses
        /*  3 */ {65, "ABC", 0},
        /*  4 */ {66, "0123456", 51},
        /*  5 */ {1, "01234567", 0},
        /*  6 */ {67, "anything at all", 97},
        /*  7 */ {2, "", 97},
        /*  8 */ {68, "x", 67},
        /*  9 */ {69, "abc", 16 * 3 + 31},  // upper-cased first
        /* 10 */ {4, "CODE-39 $/+%", 16 * 12 + 31},
        /* 11 */ {69, "A*B", 0},
        /* 12 */ {69, digits74.c_str(), 16 * 74 + 31},
        /* 13 */ {69, digits75.c_str(), 0},
        /* 14 */ {69, "", 0},
        /* 15 */ {70, "1234", 41},  // ceil((2a + 1) x 2.5 + 3a + 6) = 8a + 9
        /* 16 */ {5, "123", 41},    // a rounds up to 4
        /* 17 */ {70, "", 9},
        /* 18 */ {70, "12345678901", 105},
        /* 19 */ {71, "A123B", 14 + 3 * 12 + 14},
        /* 20 */ {6, "a1:b", 14 + 12 + 14 + 14},
        /* 21 */ {71, "123", 0},  // no start and stop characters
        /* 22 */ {71, "A12", 0},
        /* 23 */ {71, "A1E2B", 0},
        /* 24 */ {71, codabar61.c_str(), 0},
        /* 25 */ {71, "AB", 28},
        /* 26 */ {72, "ABC", 64},
        /* 27 */ {7, "1234567890", 127},
        /* 28 */ {73, "1234567890", 90},
        /* 29 */ {8, "ABC", 68},
        /* 30 */ {73, "", 0},
        /* 31 */ {9, "123", 0},
        /* 32 */ {64, "123", 0},
        /* 33 */ {74, "123", 0},
        /* 34 */ {-1, "123", 0},
        // Code 128 with the printer's selectors: start, one character per byte or pair, check.
        /* 35 */ {73, "{BNO.123456", (1 + 9 + 1) * 11 + 13},
        /* 36 */ {73, "{B1234567890", (1 + 10 + 1) * 11 + 13},
        /* 37 */ {73, "{C\x0c\x22\x38\x4e\x5a", 90},  // five digit pairs: as zint's set C
        /* 38 */ {8, "{BAB{SC{1", (1 + 2 + 2 + 1 + 1) * 11 + 13},  // shift and FNC1 pairs
        /* 39 */ {73, "{A{{", (1 + 1 + 1) * 11 + 13},               // {{ is one brace
        /* 40 */ {73, "{B", 0},                                     // no data
        /* 41 */ {73, "{B12{", 0},                                  // dangling brace
        /* 42 */ {73, "{B12{x", 0},                                 // unknown pair
        /* 43 */ {73, "{x1", 68},  // no selector: zint's own choice, brace as data
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        EXPECT_EQ(MeasureBarcodeModules(rows[r].data, rows[r].type), rows[r].modules)
            << "row " << r << ": type " << rows[r].type << " \"" << rows[r].data << "\"";
    }
    EXPECT_EQ(MeasureBarcodeModules(nullptr, 73), 0) << "null data";
    EXPECT_EQ(MeasureBarcodeModules(nullptr, 67), 0) << "null data, fixed count";
}

TEST(PageMeasure, QrCodeModuleCounts) {
    // Version v is 17 + 4v modules wide; byte capacities: v1 L 17, M 14, H 7; v2 L 32.
    const std::string a7(7, 'a'), a8(8, 'a'), a17(17, 'a'), a18(18, 'a'), a3000(3000, 'a');
    struct Row {
        const char* data;
        int level;
        int modules;
    };
    const Row rows[] = {
        /*  0 */ {"1234567890", 1, 21},
        /*  1 */ {"1234567890", 4, 21},
        /*  2 */ {a17.c_str(), 1, 21},
        /*  3 */ {a17.c_str(), 2, 25},
        /*  4 */ {a18.c_str(), 1, 25},
        /*  5 */ {a7.c_str(), 4, 21},
        /*  6 */ {a8.c_str(), 4, 25},
        /*  7 */ {"1234567890", 0, 0},
        /*  8 */ {"1234567890", 5, 0},
        /*  9 */ {"1234567890", -1, 0},
        /* 10 */ {"", 1, 0},
        /* 11 */ {a3000.c_str(), 4, 0},  // longer than version 40 holds
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        EXPECT_EQ(MeasureQrCodeModules(rows[r].data, rows[r].level), rows[r].modules)
            << "row " << r << ": level " << rows[r].level;
    }
    EXPECT_EQ(MeasureQrCodeModules(nullptr, 1), 0) << "null data";
}

TEST(PageMeasure, TextExtents) {
    struct Row {
        const char16_t* text;
        int singleWidth, singleHeight, multiWidth, multiHeight;
        int width, height;
    };
    const Row rows[] = {
        /*  0 */ {u"AB\nmore text", 12, 24, 24, 24, 24, 24},  // only the first line counts
        /*  1 */ {u"\u4E2D\u6587", 12, 24, 24, 24, 48, 24},
        /*  2 */ {u"AB", 24, 48, 48, 48, 48, 48},  // the cells at character size (1, 1)
        /*  3 */ {u"A\u4E2D", 12, 24, 24, 30, 36, 30},
        /*  4 */ {u"\u00FF\u0100", 12, 24, 24, 24, 36, 24},  // 0xFF single, 0x100 multi
        /*  5 */ {u"", 12, 24, 24, 24, 0, 24},
        /*  6 */ {u"\x1F" u"AB", 12, 24, 24, 24, 0, 24},
        /*  7 */ {u"a b", 12, 40, 24, 24, 36, 40},  // the larger height, whatever the text
        /*  8 */ {nullptr, 12, 24, 24, 24, 0, 24},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const TextExtent e = MeasureTextExtent(row.text, row.singleWidth, row.singleHeight,
                                               row.multiWidth, row.multiHeight);
        EXPECT_EQ(e.width, row.width) << "row " << r;
        EXPECT_EQ(e.height, row.height) << "row " << r;
    }
}
