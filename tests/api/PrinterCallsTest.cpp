// Every printer command reached through the call interface, byte for byte, read back from an
// open file port. One row per call and arguments; run a single row with
// --gtest_filter='*/<row name>', e.g. --gtest_filter='Commands/CallBytes.Run/FeedLines_300'.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "FilePortCall.h"
#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"

namespace {

// Each row pairs one call with the return value it must give and the exact bytes the port must
// hold afterwards. An empty Bytes means nothing at all may be written, which every row with result
// 0 expects. number appears only in failure messages, and name must be unique and made of letters,
// digits and underscores.
struct CallRow {
    int number;
    std::string name;  // also the gtest parameter name
    std::function<int(PrinterHandle*)> call;
    int result;
    Bytes bytes;
};

// Prints a row for failure messages and gtest's parameter listing: its number and name only, never
// the call or the expected bytes.
std::ostream& operator<<(std::ostream& out, const CallRow& row) {
    return out << "row " << row.number << " " << row.name;
}

// One segment from dot 0 to dot 575. Row 53 writes count 01, then 00 00 and 3F 02, each coordinate
// as two bytes with the low byte first (575 = 0x023F).
const int kOneSegmentStarts[] = {0};
const int kOneSegmentEnds[] = {575};
// Two segments for row 55. The end 70000 (0x11170) does not fit two bytes, so only its low 16 bits
// go out as 70 11, and the call still returns 1.
const int kTwoSegmentStarts[] = {0, 100};
const int kTwoSegmentEnds[] = {50, 70000};
// 256 zero starts and ends for row 56, one segment more than the single count byte can hold (row
// 53 writes its count as 01). The call must refuse before writing anything.
const std::vector<int> kManyZeros(256, 0);

// Eleven digits for UPC-A, type 65 (0x41) in row 41; the length byte after the type is 0B.
const std::string kUpcA = "01234567890";
// 255 bytes is the longest barcode whose length fits the one length byte, FF in row 42.
const std::string k255 = std::string(255, 'A');
// One byte too many for that length byte, so rows 43 and 107 must return 0 with nothing sent.
const std::string k256 = std::string(256, 'A');
// Row 45 gets its store length the same way: ten digits give 0D 00.
const std::string kQrLongest = std::string(65532, '7');  // length field k + 3 = FFFF
// With 65533 bytes the length field would be 65536, which does not fit two bytes, so row 48 must
// refuse rather than wrap to 00 00.
const std::string kQrTooLong = std::string(65533, '7');

// 中文: GBK D6 D0 CE C4, UTF-8 E4 B8 AD E6 96 87. U+0E01 (Thai) has no GBK code.
const char16_t kChinese[] = u"\u4E2D\u6587";
// Used wherever a GBK call must fail (rows 34, 84, 110): the return is 0 and no bytes go out, not
// a partial write.
const char16_t kThai[] = u"\u0E01";
// A low surrogate with no high surrogate before it, then the terminating zero. It has no Unicode
// scalar value, so the conversions in rows 36, 52 and 112 must fail and send nothing.
const char16_t kLoneLowSurrogate[] = {0xDC00, 0};

// Page mode: Code 128 of these digits is 90 modules, their QR code (level 1) 21 modules.
const std::string kDigits = "1234567890";
// Store-and-print sequence shared by rows 100 and 115. Module size 4 gives 31 43 04, and error
// level 1 gives 30 in 31 45 (row 47's level 2 gives 31). The store length is 0D 00 = 10 digits +
// 3, and the print function 31 51 30 follows.
const Bytes kDigitsQrCode4 =
    Hex("1D 28 6B 03 00 31 43 04  1D 28 6B 03 00 31 45 30  1D 28 6B 0D 00 31 50 30") +
    Ascii(kDigits) + Hex("1D 28 6B 03 00 31 51 30");
// ESC W with origin 0,0, width 0x0180 = 384 and height 0x0320 = 800, each two bytes low first.
// Pos_SetPageArea(h, 0, 0, 384, 800) writes exactly this, so rows 113 to 116 expect it before
// their own bytes.
const Bytes kArea384x800 = Hex("1B 57 00 00 00 00 80 01 20 03");
// The same command for 576 (0x0240) by 1400 (0x0578), written first in rows 117 and 118.
const Bytes kArea576x1400 = Hex("1B 57 00 00 00 00 40 02 78 05");

// Builds the table anew on each call. Each row's number equals its place in the vector, from 0 to
// 118, and matches the comment before it.
std::vector<CallRow> Rows() {
    using H = PrinterHandle*;
    // Each lambda takes only the handle, so a row fixes every argument. Where a lambda makes
    // several calls, as in rows 113 to 118, only the last call's return is checked against result.
    // The bytes written by all of the calls must match.
    return {
        // Printer control
        /*  0 */ {0, "ResetPrinter", [](H h) { return Pos_ResetPrinter(h); }, 1, Hex("1B 40")},
        /*  1 */ {1, "PrintSelfTestPage", [](H h) { return Pos_PrintSelfTestPage(h); }, 1, Hex("12 54")},
        /*  2 */ {2, "Beep_2_250ms", [](H h) { return Pos_Beep(h, 2, 250); }, 1, Hex("1B 42 02 02")},
        /*  3 */ {3, "Beep_1_500ms", [](H h) { return Pos_Beep(h, 1, 500); }, 1, Hex("1B 42 01 05")},
        /*  4 */ {4, "Beep_3_99ms", [](H h) { return Pos_Beep(h, 3, 99); }, 1, Hex("1B 42 03 00")},
        /*  5 */ {5, "KickOutDrawer", [](H h) { return Pos_KickOutDrawer(h, 1, 100, 100); }, 1,
                  Hex("1B 70 01 64 64")},
        // Paper and cutter
        /*  6 */ {6, "FeedLines_3", [](H h) { return Pos_FeedLines(h, 3); }, 1, Hex("1B 64 03")},
        /*  7 */ {7, "FeedLines_300", [](H h) { return Pos_FeedLines(h, 300); }, 1, Hex("1B 64 2C")},
        /*  8 */ {8, "FeedLines_minus1", [](H h) { return Pos_FeedLines(h, -1); }, 1, Hex("1B 64 FF")},
        /*  9 */ {9, "FeedDots", [](H h) { return Pos_FeedDots(h, 24); }, 1, Hex("1B 4A 18")},
        /* 10 */ {10, "FullCutPaper", [](H h) { return Pos_FullCutPaper(h); }, 1, Hex("1B 69")},
        /* 11 */ {11, "HalfCutPaper", [](H h) { return Pos_HalfCutPaper(h); }, 1, Hex("1B 6D")},
        /* 12 */ {12, "FullCutBlackMarkPaper", [](H h) { return Pos_FullCutBlackMarkPaper(h); }, 1,
                  Hex("1D 56 00")},
        /* 13 */ {13, "HalfCutBlackMarkPaper", [](H h) { return Pos_HalfCutBlackMarkPaper(h); }, 1,
                  Hex("1D 56 01")},
        /* 14 */ {14, "FeedAndHalfCutPaper", [](H h) { return Pos_FeedAndHalfCutPaper(h); }, 1,
                  Hex("1D 56 42 00")},
        // Text format
        /* 15 */ {15, "SetAlignment", [](H h) { return Pos_SetAlignment(h, 1); }, 1, Hex("1B 61 01")},
        /* 16 */ {16, "SetCharRightSpacing", [](H h) { return Pos_SetCharRightSpacing(h, 2); }, 1,
                  Hex("1B 20 02")},
        /* 17 */ {17, "SetLineSpacing", [](H h) { return Pos_SetLineSpacing(h, 32); }, 1, Hex("1B 33 20")},
        /* 18 */ {18, "SetEmphasized", [](H h) { return Pos_SetEmphasized(h, 1); }, 1, Hex("1B 45 01")},
        /* 19 */ {19, "SetUnderline_sendsTwoCommands", [](H h) { return Pos_SetUnderline(h, 2); }, 1,
                  Hex("1B 2D 02 1C 2D 02")},
        /* 20 */ {20, "SetCharacterSize_1_0", [](H h) { return Pos_SetCharacterSize(h, 1, 0); }, 1,
                  Hex("1D 21 10")},
        /* 21 */ {21, "SetCharacterSize_8_9_masked", [](H h) { return Pos_SetCharacterSize(h, 8, 9); },
                  1, Hex("1D 21 01")},
        /* 22 */ {22, "SetCharacterSize_9_1", [](H h) { return Pos_SetCharacterSize(h, 9, 1); }, 1,
                  Hex("1D 21 11")},
        /* 23 */ {23, "SetLeftMargin_80", [](H h) { return Pos_SetLeftMargin(h, 80); }, 1,
                  Hex("1D 4C 50 00")},
        /* 24 */ {24, "SetLeftMargin_70000", [](H h) { return Pos_SetLeftMargin(h, 70000); }, 1,
                  Hex("1D 4C 70 11")},
        /* 25 */ {25, "SetHorizontalAbsolutePosition",
                  [](H h) { return Pos_SetHorizontalAbsolutePosition(h, 300); }, 1, Hex("1B 24 2C 01")},
        /* 26 */ {26, "SetMultiByteMode", [](H h) { return Pos_SetMultiByteMode(h); }, 1, Hex("1C 26")},
        /* 27 */ {27, "SetMultiByteEncoding", [](H h) { return Pos_SetMultiByteEncoding(h, 1); }, 1,
                  Hex("1B 39 01")},
        /* 28 */ {28, "SetMultiByteCharSpacing", [](H h) { return Pos_SetMultiByteCharSpacing(h, 1, 2); },
                  1, Hex("1C 53 01 02")},
        // Text
        /* 29 */ {29, "PrintText_stopsAtZero",
                  [](H h) {
                      // The zero at index 2 ends the text for Pos_PrintText. Only 41 42 are
                      // written, and the C and D after it never go out.
                      static const char text[] = {'A', 'B', 0, 'C', 'D', 0};
                      return Pos_PrintText(h, text);
                  },
                  1, Hex("41 42")},
        /* 30 */ {30, "PrintText_empty", [](H h) { return Pos_PrintText(h, ""); }, 1, {}},
        /* 31 */ {31, "PrintText_null", [](H h) { return Pos_PrintText(h, nullptr); }, 0, {}},
        /* 32 */ {32, "PrintTextGBK_chinese", [](H h) { return Pos_PrintTextGBK(h, kChinese); }, 1,
                  Hex("D6 D0 CE C4")},
        /* 33 */ {33, "PrintTextUTF8_chinese", [](H h) { return Pos_PrintTextUTF8(h, kChinese); }, 1,
                  Hex("E4 B8 AD E6 96 87")},
        /* 34 */ {34, "PrintTextGBK_unencodable", [](H h) { return Pos_PrintTextGBK(h, kThai); }, 0, {}},
        /* 35 */ {35, "PrintTextGBK_null", [](H h) { return Pos_PrintTextGBK(h, nullptr); }, 0, {}},
        /* 36 */ {36, "PrintTextUTF8_loneSurrogate",
                  [](H h) { return Pos_PrintTextUTF8(h, kLoneLowSurrogate); }, 0, {}},
        // Barcode and QR code
        /* 37 */ {37, "SetBarcodeUnitWidth", [](H h) { return Pos_SetBarcodeUnitWidth(h, 3); }, 1,
                  Hex("1D 77 03")},
        /* 38 */ {38, "SetBarcodeHeight", [](H h) { return Pos_SetBarcodeHeight(h, 80); }, 1,
                  Hex("1D 68 50")},
        /* 39 */ {39, "SetBarcodeHriPosition", [](H h) { return Pos_SetBarcodeHriPosition(h, 2); }, 1,
                  Hex("1D 48 02")},
        /* 40 */ {40, "SetBarcodeHriFont", [](H h) { return Pos_SetBarcodeHriFont(h, 1); }, 1,
                  Hex("1D 66 01")},
        /* 41 */ {41, "PrintBarcode_upcA", [](H h) { return Pos_PrintBarcode(h, 65, kUpcA.c_str()); },
                  1, Hex("1D 6B 41 0B") + Ascii(kUpcA)},
        /* 42 */ {42, "PrintBarcode_255bytes", [](H h) { return Pos_PrintBarcode(h, 73, k255.c_str()); },
                  1, Hex("1D 6B 49 FF") + Ascii(k255)},
        /* 43 */ {43, "PrintBarcode_256bytesRefused",
                  [](H h) { return Pos_PrintBarcode(h, 73, k256.c_str()); }, 0, {}},
        /* 44 */ {44, "PrintBarcode_null", [](H h) { return Pos_PrintBarcode(h, 65, nullptr); }, 0, {}},
        /* 45 */ {45, "PrintQRCode_tenDigits", [](H h) { return Pos_PrintQRCode(h, 8, 1, "0123456789"); },
                  1,
                  Hex("1D 28 6B 03 00 31 43 08  1D 28 6B 03 00 31 45 30  1D 28 6B 0D 00 31 50 30") +
                      Ascii("0123456789") + Hex("1D 28 6B 03 00 31 51 30")},
        /* 46 */ {46, "PrintQRCode_emptyRefused", [](H h) { return Pos_PrintQRCode(h, 4, 4, ""); }, 0, {}},
        /* 47 */ {47, "PrintQRCode_longestData",
                  [](H h) { return Pos_PrintQRCode(h, 3, 2, kQrLongest.c_str()); }, 1,
                  Hex("1D 28 6B 03 00 31 43 03  1D 28 6B 03 00 31 45 31  1D 28 6B FF FF 31 50 30") +
                      Ascii(kQrLongest) + Hex("1D 28 6B 03 00 31 51 30")},
        /* 48 */ {48, "PrintQRCode_lengthFieldOverflowRefused",
                  [](H h) { return Pos_PrintQRCode(h, 3, 2, kQrTooLong.c_str()); }, 0, {}},
        /* 49 */ {49, "PrintQRCode_null", [](H h) { return Pos_PrintQRCode(h, 3, 2, nullptr); }, 0, {}},
        /* 50 */ {50, "PrintQRCodeWithVersion_12bytes",
                  [](H h) { return Pos_PrintQRCodeWithVersion(h, 0, 1, u"\u4E2D\u6587abcdef"); }, 1,
                  Hex("1D 6B 61 00 01 0C 00  E4 B8 AD E6 96 87") + Ascii("abcdef")},
        /* 51 */ {51, "PrintQRCodeWithVersion_emptyRefused",
                  [](H h) { return Pos_PrintQRCodeWithVersion(h, 0, 1, u""); }, 0, {}},
        /* 52 */ {52, "PrintQRCodeWithVersion_unconvertible",
                  [](H h) { return Pos_PrintQRCodeWithVersion(h, 0, 1, kLoneLowSurrogate); }, 0, {}},
        // Graphics
        /* 53 */ {53, "PrintHorizontalLines_one",
                  [](H h) { return Pos_PrintHorizontalLines(h, 1, kOneSegmentStarts, kOneSegmentEnds); },
                  1, Hex("1D 27 01 00 00 3F 02")},
        /* 54 */ {54, "PrintHorizontalLines_none",
                  [](H h) { return Pos_PrintHorizontalLines(h, 0, kOneSegmentStarts, kOneSegmentEnds); },
                  1, Hex("1D 27 00")},
        /* 55 */ {55, "PrintHorizontalLines_twoTruncated",
                  [](H h) { return Pos_PrintHorizontalLines(h, 2, kTwoSegmentStarts, kTwoSegmentEnds); },
                  1, Hex("1D 27 02 00 00 32 00 64 00 70 11")},
        /* 56 */ {56, "PrintHorizontalLines_256Refused",
                  [](H h) { return Pos_PrintHorizontalLines(h, 256, kManyZeros.data(), kManyZeros.data()); },
                  0, {}},
        /* 57 */ {57, "PrintHorizontalLines_negativeCount",
                  [](H h) { return Pos_PrintHorizontalLines(h, -1, kOneSegmentStarts, kOneSegmentEnds); },
                  0, {}},
        /* 58 */ {58, "PrintHorizontalLines_nullStarts",
                  [](H h) { return Pos_PrintHorizontalLines(h, 1, nullptr, kOneSegmentEnds); }, 0, {}},
        /* 59 */ {59, "PrintHorizontalLines_nullEnds",
                  [](H h) { return Pos_PrintHorizontalLines(h, 1, kOneSegmentStarts, nullptr); }, 0, {}},
        // Page mode
        /* 60 */ {60, "EnterPageMode",
                  [](H h) { return Pos_EnterPageMode(h, 200, 200, 0, 0, 576, 400); }, 1,
                  Hex("1D 50 C8 C8  1B 4C  1B 57 00 00 00 00 40 02 90 01  1B 54 00  1B 33 20  1B 20 00"
                      "1C 53 00 00  1D 21 00  1D 77 02  1D 68 3C  1D 48 02  1D 66 00")},
        /* 61 */ {61, "SelectStandardMode", [](H h) { return Pos_SelectStandardMode(h); }, 1, Hex("1B 53")},
        /* 62 */ {62, "SetPageArea", [](H h) { return Pos_SetPageArea(h, 8, 16, 576, 400); }, 1,
                  Hex("1B 57 08 00 10 00 40 02 90 01")},
        /* 63 */ {63, "SetPageDirection", [](H h) { return Pos_SetPageDirection(h, 1); }, 1, Hex("1B 54 01")},
        /* 64 */ {64, "SetVerticalAbsolutePosition",
                  [](H h) { return Pos_SetVerticalAbsolutePosition(h, 300); }, 1, Hex("1D 24 2C 01")},
        /* 65 */ {65, "PrintPage", [](H h) { return Pos_PrintPage(h); }, 1, Hex("1B 0C")},
        // Black-mark paper
        /* 66 */ {66, "EnableBlackMarkMode", [](H h) { return Pos_EnableBlackMarkMode(h); }, 1,
                  Hex("1F 1B 1F 80 04 05 06 44")},
        /* 67 */ {67, "DisableBlackMarkMode", [](H h) { return Pos_DisableBlackMarkMode(h); }, 1,
                  Hex("1F 1B 1F 80 04 05 06 66")},
        /* 68 */ {68, "SetBlackMarkMaxFindLength", [](H h) { return Pos_SetBlackMarkMaxFindLength(h, 300); },
                  1, Hex("1F 1B 1F 81 04 05 06 2C 01")},
        /* 69 */ {69, "FindBlackMark", [](H h) { return Pos_FindBlackMark(h); }, 1, Hex("1D 0C")},
        /* 70 */ {70, "SetBlackMarkPaperPrintPosition_minus16",
                  [](H h) { return Pos_SetBlackMarkPaperPrintPosition(h, -16); }, 1,
                  Hex("1D 28 46 04 00 01 01 10 00")},
        /* 71 */ {71, "SetBlackMarkPaperPrintPosition_mostNegative",
                  [](H h) { return Pos_SetBlackMarkPaperPrintPosition(h, INT_MIN); }, 1,
                  Hex("1D 28 46 04 00 01 01 00 00")},
        /* 72 */ {72, "SetBlackMarkPaperCutPosition_minus24",
                  [](H h) { return Pos_SetBlackMarkPaperCutPosition(h, -24); }, 1,
                  Hex("1D 28 46 04 00 02 01 18 00")},
        /* 73 */ {73, "SetBlackMarkPaperCutPosition_40",
                  [](H h) { return Pos_SetBlackMarkPaperCutPosition(h, 40); }, 1,
                  Hex("1D 28 46 04 00 02 00 28 00")},
        // Print quality
        /* 74 */ {74, "SetPrintSpeed", [](H h) { return Pos_SetPrintSpeed(h, 150); }, 1,
                  Hex("1F 28 73 02 00 96 00")},
        /* 75 */ {75, "SetPrintDensity", [](H h) { return Pos_SetPrintDensity(h, 2); }, 1,
                  Hex("1F 28 73 01 00 02")},
        /* 76 */ {76, "SetPrintHeatPara_defaults", [](H h) { return Pos_SetPrintHeatPara(h, 80, 800, 20); },
                  1, Hex("1B 37 09 50 02")},
        /* 77 */ {77, "SetPrintHeatPara_truncated",
                  [](H h) { return Pos_SetPrintHeatPara(h, 8, 2559, 9); }, 1, Hex("1B 37 00 FF 00")},
        // Label
        /* 78 */ {78, "LabelPageBegin", [](H h) { return Label_PageBegin(h, 0, 0, 576, 360, 0); }, 1,
                  Hex("1A 5B 01 00 00 00 00 40 02 68 01 00")},
        /* 79 */ {79, "LabelPageEnd", [](H h) { return Label_PageEnd(h); }, 1, Hex("1A 5D 00")},
        /* 80 */ {80, "LabelPagePrint_1", [](H h) { return Label_PagePrint(h, 1); }, 1, Hex("1A 4F 01 01")},
        /* 81 */ {81, "LabelPagePrint_256", [](H h) { return Label_PagePrint(h, 256); }, 1,
                  Hex("1A 4F 01 00")},
        /* 82 */ {82, "LabelDrawText_empty", [](H h) { return Label_DrawText(h, 10, 10, 24, 0, u""); }, 1,
                  Hex("1A 54 01 0A 00 0A 00 18 00 00 00 00")},
        /* 83 */ {83, "LabelDrawText_chinese",
                  [](H h) { return Label_DrawText(h, 10, 40, 24, 0, kChinese); }, 1,
                  Hex("1A 54 01 0A 00 28 00 18 00 00 00 D6 D0 CE C4 00")},
        /* 84 */ {84, "LabelDrawText_unencodable",
                  [](H h) { return Label_DrawText(h, 10, 40, 24, 0, kThai); }, 0, {}},
        /* 85 */ {85, "LabelDrawText_null", [](H h) { return Label_DrawText(h, 10, 40, 24, 0, nullptr); },
                  0, {}},
        /* 86 */ {86, "LabelDrawBarcode",
                  [](H h) { return Label_DrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.123456"); }, 1,
                  Hex("1A 30 00 0A 00 46 00 08 3C 02 00") + Ascii("No.123456") + Hex("00")},
        /* 87 */ {87, "LabelDrawBarcode_null",
                  [](H h) { return Label_DrawBarcode(h, 10, 70, 8, 60, 2, 0, nullptr); }, 0, {}},
        /* 88 */ {88, "LabelDrawRect_frame", [](H h) { return Label_DrawRect(h, 0, 0, 384, 200, 1, 1); },
                  1, Hex("1A 26 01 00 00 00 00 80 01 C8 00 01 00 01")},
        /* 89 */ {89, "LabelDrawRect_farCornerIsOriginPlusSize",
                  [](H h) { return Label_DrawRect(h, 10, 20, 100, 50, 2, 0); }, 1,
                  Hex("1A 26 01 0A 00 14 00 6E 00 46 00 02 00 00")},
        /* 90 */ {90, "LabelDrawRect_wrapsWithoutOverflow",
                  [](H h) { return Label_DrawRect(h, INT_MAX, 0, 1, 0, 1, 1); }, 1,
                  Hex("1A 26 01 FF FF 00 00 00 00 00 00 01 00 01")},
        /* 91 */ {91, "LabelEnableLabelMode", [](H h) { return Label_EnableLabelMode(h); }, 1,
                  Hex("1F 28 4C 01 00 31")},
        /* 92 */ {92, "LabelDisableLabelMode", [](H h) { return Label_DisableLabelMode(h); }, 1,
                  Hex("1F 28 4C 01 00 00")},
        /* 93 */ {93, "LabelCalibrateLabel", [](H h) { return Label_CalibrateLabel(h); }, 1, Hex("1F 63")},
        /* 94 */ {94, "LabelFeedLabel", [](H h) { return Label_FeedLabel(h); }, 1, Hex("1A 0C 00")},
        // Second names write what their targets write
        /* 95 */ {95, "CompatFeedLines", [](H h) { return Compat_Pos_FeedLines(h, 3); }, 1, Hex("1B 64 03")},
        /* 96 */ {96, "CompatSetUnderline", [](H h) { return Compat_Pos_SetUnderline(h, 1); }, 1,
                  Hex("1B 2D 01 1C 2D 01")},
        /* 97 */ {97, "CompatLabelDrawRect",
                  [](H h) { return Compat_Label_DrawRect(h, 0, 0, 384, 200, 1, 1); }, 1,
                  Hex("1A 26 01 00 00 00 00 80 01 C8 00 01 00 01")},
        // Page-mode placement with a new handle's settings (no page area yet): ESC $ x', GS $ y',
        // then the object; y' is the bars' lowest row for barcodes and the baseline for text.
        /* 98 */ {98, "PageDrawBarcode_default",
                  [](H h) { return Pos_PageDrawBarcode(h, 10, 20, 73, kDigits.c_str()); }, 1,
                  Hex("1B 24 0A 00  1D 24 4F 00  1D 6B 49 0A") + Ascii(kDigits)},
        /* 99 */ {99, "PageDrawBarcode_codesOnUnsetArea",
                  [](H h) { return Pos_PageDrawBarcode(h, -2, -3, 73, kDigits.c_str()); }, 1,
                  Hex("1B 24 00 00  1D 24 3B 00  1D 6B 49 0A") + Ascii(kDigits)},
        /* 100 */ {100, "PageDrawQRCode_default",
                   [](H h) { return Pos_PageDrawQRCode(h, 5, 6, 4, 1, kDigits.c_str()); }, 1,
                   Hex("1B 24 05 00  1D 24 06 00") + kDigitsQrCode4},
        /* 101 */ {101, "PageDrawText_default", [](H h) { return Pos_PageDrawText(h, 8, 10, "AB"); }, 1,
                   Hex("1B 24 08 00  1D 24 1F 00  41 42")},
        /* 102 */ {102, "PageDrawTextGBK_default",
                   [](H h) { return Pos_PageDrawTextGBK(h, 8, 10, kChinese); }, 1,
                   Hex("1B 24 08 00  1D 24 1F 00  D6 D0 CE C4")},
        /* 103 */ {103, "PageDrawTextUTF8_default",
                   [](H h) { return Pos_PageDrawTextUTF8(h, 8, 10, kChinese); }, 1,
                   Hex("1B 24 08 00  1D 24 1F 00  E4 B8 AD E6 96 87")},
        /* 104 */ {104, "PageDrawRect_default",
                   [](H h) { return Pos_PageDrawRect(h, 10, 20, 100, 50, 2, 1); }, 1,
                   Hex("1F 28 52 0A 00 00 0A 00 14 00 6D 00 45 01 01"
                       "1F 28 52 0A 00 00 0C 00 16 00 6B 00 43 00 01")},
        /* 105 */ {105, "PageFillRect_default",
                   [](H h) { return Pos_PageFillRect(h, 0, 300, 576, 2, 1); }, 1,
                   Hex("1F 28 52 0A 00 00 00 01 2C 02 3F 01 2D 01 01")},
        // Page-mode refusals: nothing is sent, not even the positions
        /* 106 */ {106, "PageDrawBarcode_null", [](H h) { return Pos_PageDrawBarcode(h, 0, 0, 73, nullptr); },
                   0, {}},
        /* 107 */ {107, "PageDrawBarcode_256bytesRefused",
                   [](H h) { return Pos_PageDrawBarcode(h, 0, 0, 73, k256.c_str()); }, 0, {}},
        /* 108 */ {108, "PageDrawQRCode_null", [](H h) { return Pos_PageDrawQRCode(h, 0, 0, 4, 1, nullptr); },
                   0, {}},
        /* 109 */ {109, "PageDrawText_null", [](H h) { return Pos_PageDrawText(h, 0, 0, nullptr); }, 0, {}},
        /* 110 */ {110, "PageDrawTextGBK_unencodable",
                   [](H h) { return Pos_PageDrawTextGBK(h, 0, 0, kThai); }, 0, {}},
        /* 111 */ {111, "PageDrawTextGBK_null", [](H h) { return Pos_PageDrawTextGBK(h, 0, 0, nullptr); },
                   0, {}},
        /* 112 */ {112, "PageDrawTextUTF8_loneSurrogate",
                   [](H h) { return Pos_PageDrawTextUTF8(h, 0, 0, kLoneLowSurrogate); }, 0, {}},
        // Page-mode placement after settings the handle remembered
        /* 113 */ {113, "PageDrawText_afterCharacterSizeAndArea",
                   [](H h) {
                       // The area gives the bounds that the negative codes below are measured
                       // against. With no area, as in row 99, the codes -2 and -3 place at 0.
                       Pos_SetPageArea(h, 0, 0, 384, 800);
                       // Size 1,1 writes 1D 21 11 and is kept by the handle. That turns the two
                       // characters into the 48 by 48 block the placement uses.
                       Pos_SetCharacterSize(h, 1, 1);
                       // -3 puts the block at the right edge: x' = 384 - 48 = 336 = 0x0150. -1
                       // puts it at the top, and the baseline is top + height - 3 = 0 + 48 - 3 =
                       // 45 = 0x2D. Row 101's default text at y 10 gives 10 + 24 - 3 = 31 = 0x1F
                       // the same way.
                       return Pos_PageDrawText(h, -3, -1, "AB");  // 48 x 48 dots
                   },
                   1, kArea384x800 + Hex("1D 21 11  1B 24 50 01  1D 24 2D 00  41 42")},
        /* 114 */ {114, "PageDrawBarcode_afterUnitWidthAndHriAbove",
                   [](H h) {
                       // Placement below is measured against this area, 384 wide and 800 high.
                       Pos_SetPageArea(h, 0, 0, 384, 800);
                       // Unit width 3 (1D 77 03) makes the 90-module Code 128 of the ten digits 90
                       // × 3 = 270 dots wide.
                       Pos_SetBarcodeUnitWidth(h, 3);
                       // HRI above (1D 48 01) puts the text over the bars, so the bars end at the
                       // bottom of the 84-dot block.
                       Pos_SetBarcodeHriPosition(h, 1);
                       // -2 centres the block: (384 - 270) / 2 = 57 = 0x39. -3 puts its bottom at
                       // the area's bottom, so the lowest bar row is 800 - 1 = 799 = 0x031F, sent
                       // as 1F 03.
                       return Pos_PageDrawBarcode(h, -2, -3, 73, kDigits.c_str());  // 270 x 84
                   },
                   1,
                   kArea384x800 + Hex("1D 77 03  1D 48 01  1B 24 39 00  1D 24 1F 03  1D 6B 49 0A") +
                       Ascii(kDigits)},
        /* 115 */ {115, "PageDrawQRCode_sideways",
                   [](H h) {
                       Pos_SetPageArea(h, 0, 0, 384, 800);
                       // Direction 1 (1B 54 01) swaps the sides the codes measure against: across
                       // is now 800 and down is 384.
                       Pos_SetPageDirection(h, 1);
                       // -3 across gives 800 - 84 = 716 = 0x02CC, and -2 down gives (384 - 84) / 2
                       // = 150 = 0x96. For a QR code y' is its top row, as row 100 sends its y of
                       // 6 unchanged.
                       return Pos_PageDrawQRCode(h, -3, -2, 4, 1, kDigits.c_str());  // 84 x 84
                   },
                   1, kArea384x800 + Hex("1B 54 01  1B 24 CC 02  1D 24 96 00") + kDigitsQrCode4},
        /* 116 */ {116, "PageDrawTextUTF8_centredAtBottom",
                   [](H h) {
                       Pos_SetPageArea(h, 0, 0, 384, 800);
                       // -2 centres the 48-dot width: (384 - 48) / 2 = 168 = 0xA8. -3 puts the
                       // 24-dot-high text at the bottom, with its top at 776, and sends the
                       // baseline 776 + 24 - 3 = 797 = 0x031D.
                       return Pos_PageDrawTextUTF8(h, -2, -3, kChinese);  // 48 x 24
                   },
                   1, kArea384x800 + Hex("1B 24 A8 00  1D 24 1D 03  E4 B8 AD E6 96 87")},
        /* 117 */ {117, "PageFillRect_bottomRight",
                   [](H h) {
                       Pos_SetPageArea(h, 0, 0, 576, 1400);
                       // The rect command carries four coordinates, two bytes high first, with
                       // both corners inclusive. -3,-3 puts the 100 by 50 fill at x 476 (01 DC), y
                       // 1350 (05 46) through 575 (02 3F), 1399 (05 77). The first of the two
                       // trailing bytes is the colour, 01 here.
                       return Pos_PageFillRect(h, -3, -3, 100, 50, 1);
                   },
                   1, kArea576x1400 + Hex("1F 28 52 0A 00 01 DC 05 46 02 3F 05 77 01 01")},
        /* 118 */ {118, "PageDrawRect_centredWhiteFrame",
                   [](H h) {
                       Pos_SetPageArea(h, 0, 0, 576, 1400);
                       // A frame goes out as two rects: the outer one with the given colour byte,
                       // then one inset by the line width with the other colour byte. Centred, the
                       // outer one runs from 238 (00 EE) = (576 - 100) / 2 and 675 (02 A3) = (1400
                       // - 50) / 2 to 337, 724. The inner one is inset by 1, from 239, 676 to 336,
                       // 723, with 01.
                       return Pos_PageDrawRect(h, -2, -2, 100, 50, 1, 0);
                   },
                   1,
                   kArea576x1400 + Hex("1F 28 52 0A 00 00 EE 02 A3 01 51 02 D4 00 01"
                                       "1F 28 52 0A 00 00 EF 02 A4 01 50 02 D3 01 01")},
    };
}

// FilePortCall provides CallOnFilePort and the dir member used by the tests below; this class adds
// nothing of its own.
class CallBytes : public FilePortCall<CallRow> {};

}  // namespace

// Checks both the return value and the bytes written for one row.
TEST_P(CallBytes, Run) {
    const CallRow& row = GetParam();
    int result = 0;
    Bytes written;
    // The helper fills result and written. If it fails fatally the test stops here, so the checks
    // below never compare values it did not set.
    ASSERT_NO_FATAL_FAILURE(CallOnFilePort(&result, &written));
    // Streaming row adds its number and name to any failure message.
    EXPECT_EQ(result, row.result) << row;
    // Both sides go through ToHex, so a mismatch shows as two readable hex strings, and a row
    // expecting no bytes needs an empty file.
    EXPECT_EQ(ToHex(written), ToHex(row.bytes)) << row;
}

// The same calls with no valid handle: the failure value and no crash.
TEST_P(CallBytes, NullAndStaleHandlesFail) {
    const CallRow& row = GetParam();
    // A null handle must give 0 for every row, including those that return 1 on an open port. For
    // rows 113 to 118 this is the last call's result.
    EXPECT_EQ(row.call(nullptr), 0) << row << " with a null handle";
    // A real handle that is then closed, so the pointer is stale rather than null.
    PrinterHandle* stale = Port_OpenFile(dir.File("stale.bin").c_str());
    ASSERT_NE(stale, nullptr) << row;
    Port_Close(stale);
    // Calling through the closed handle must also give 0.
    EXPECT_EQ(row.call(stale), 0) << row << " with a closed handle";
    // Nothing may reach the file through the stale handle, so stale.bin has to read back empty.
    EXPECT_TRUE(ReadFileBytes(dir.File("stale.bin")).empty()) << row;
}

// Both tests get one instance per row, named after row.name under the prefix Commands. gtest
// rejects duplicate or invalid parameter names, so a new row needs a fresh name.
INSTANTIATE_TEST_SUITE_P(Commands, CallBytes, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<CallRow>& info) { return info.param.name; });
