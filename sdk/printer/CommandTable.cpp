// The byte layout of every command. Numbers in Byte(i), Word...(i) refer to the command's
// i-th integer argument, in the order of the method that sends it.
#include "printer/CommandTable.h"

namespace {

// ASCII DLE, which starts the real-time status requests in layouts 48 and 49.
constexpr unsigned char kDle = 0x10;
// ASCII DC2, used only by the self-test page command.
constexpr unsigned char kDc2 = 0x12;
// ASCII SUB, the first byte of the label page and drawing commands (52 to 57 and 61).
// LabelDrawText and LabelDrawBarcode put a fixed 00 after their data, so the printer receives the
// text zero-terminated.
constexpr unsigned char kSub = 0x1A;
// ASCII ESC, the prefix of most receipt commands. SelectCodePage's one number is written as the
// ESC t number itself, with no mapping from a code page index.
constexpr unsigned char kEsc = 0x1B;
// ASCII FS, the prefix of the multi-byte text commands (16, 20, 22 and 63).
constexpr unsigned char kFs = 0x1C;
// ASCII GS. In the GS ( forms, and in the US ( forms, the two bytes after the function letter are
// a fixed low-first count of the bytes that follow. For example, SetBlackMarkPaperPrintPosition
// has 04 00 for 01, the sign byte and a two-byte magnitude, and PrintResultRequest has 06 00 for
// 30 30 and a four-byte index.
constexpr unsigned char kGs = 0x1D;
// ASCII US. FillPageRect's 0A 00 counts its 10 remaining bytes: four high-first words, the colour
// byte and the closing 01.
constexpr unsigned char kUs = 0x1F;

// Row i is the layout of CommandId i. Fields left out of a row are zero, which is FieldKind::End,
// so the builder stops there. A field's number is an index into CommandInput::numbers, so Beep
// with numbers {3, 2} becomes 1B 42 03 02. PrintQRCode fills all 32 field slots and so has no End:
// CommandLength and FillCommand stop at the end of the array instead, and there is no room for
// another field. Its stored length is k + 3, for example 0D 00 for 10 data bytes.
constexpr CommandLayout kLayouts[] = {
    // Receipt: printer control
    /*  0 */ {"ResetPrinter", {Fixed(kEsc), Fixed(0x40)}},
    /*  1 */ {"PrintSelfTestPage", {Fixed(kDc2), Fixed(0x54)}},
    /*  2 */ {"Beep", {Fixed(kEsc), Fixed(0x42), Byte(0) /*count*/, Byte(1) /*x100 ms*/}},
    /*  3 */ {"KickOutDrawer", {Fixed(kEsc), Fixed(0x70), Byte(0) /*pin*/, Byte(1) /*on*/,
                                Byte(2) /*off*/}},
    // Receipt: paper and cutter
    /*  4 */ {"FeedLines", {Fixed(kEsc), Fixed(0x64), Byte(0)}},
    /*  5 */ {"FeedDots", {Fixed(kEsc), Fixed(0x4A), Byte(0)}},
    /*  6 */ {"FullCutPaper", {Fixed(kEsc), Fixed(0x69)}},
    /*  7 */ {"HalfCutPaper", {Fixed(kEsc), Fixed(0x6D)}},
    /*  8 */ {"FullCutBlackMarkPaper", {Fixed(kGs), Fixed(0x56), Fixed(0x00)}},
    /*  9 */ {"HalfCutBlackMarkPaper", {Fixed(kGs), Fixed(0x56), Fixed(0x01)}},
    /* 10 */ {"FeedAndHalfCutPaper", {Fixed(kGs), Fixed(0x56), Fixed(0x42), Fixed(0x00)}},
    // Receipt: text format
    /* 11 */ {"SetAlignment", {Fixed(kEsc), Fixed(0x61), Byte(0)}},
    /* 12 */ {"SetCharRightSpacing", {Fixed(kEsc), Fixed(0x20), Byte(0)}},
    /* 13 */ {"SetLineSpacing", {Fixed(kEsc), Fixed(0x33), Byte(0)}},
    /* 14 */ {"SetEmphasized", {Fixed(kEsc), Fixed(0x45), Byte(0)}},
    /* 15 */ {"SetUnderline", {Fixed(kEsc), Fixed(0x2D), Byte(0)}},
    /* 16 */ {"SetMultiByteUnderline", {Fixed(kFs), Fixed(0x2D), Byte(0)}},
    /* 17 */ {"SetCharacterSize", {Fixed(kGs), Fixed(0x21), Nibbles(0) /*width, height*/}},
    /* 18 */ {"SetLeftMargin", {Fixed(kGs), Fixed(0x4C), WordLowFirst(0)}},
    /* 19 */ {"SetHorizontalAbsolutePosition", {Fixed(kEsc), Fixed(0x24), WordLowFirst(0)}},
    /* 20 */ {"SetMultiByteMode", {Fixed(kFs), Fixed(0x26)}},
    /* 21 */ {"SetMultiByteEncoding", {Fixed(kEsc), Fixed(0x39), Byte(0)}},
    /* 22 */ {"SetMultiByteCharSpacing", {Fixed(kFs), Fixed(0x53), Byte(0) /*left*/,
                                          Byte(1) /*right*/}},
    // Receipt: barcode and QR code
    /* 23 */ {"SetBarcodeUnitWidth", {Fixed(kGs), Fixed(0x77), Byte(0)}},
    /* 24 */ {"SetBarcodeHeight", {Fixed(kGs), Fixed(0x68), Byte(0)}},
    /* 25 */ {"SetBarcodeHriPosition", {Fixed(kGs), Fixed(0x48), Byte(0)}},
    /* 26 */ {"SetBarcodeHriFont", {Fixed(kGs), Fixed(0x66), Byte(0)}},
    /* 27 */ {"PrintBarcode", {Fixed(kGs), Fixed(0x6B), Byte(0) /*type*/, DataLength8(), Data()}},
    /* 28 */ {"PrintQRCode",
              {// module size
               Fixed(kGs), Fixed(0x28), Fixed(0x6B), Fixed(0x03), Fixed(0x00), Fixed(0x31),
               Fixed(0x43), Byte(0),
               // error correction: level 1..4 becomes 30..33
               Fixed(kGs), Fixed(0x28), Fixed(0x6B), Fixed(0x03), Fixed(0x00), Fixed(0x31),
               Fixed(0x45), Byte(1, 0x2F),
               // store the data; the length counts the three bytes after it
               Fixed(kGs), Fixed(0x28), Fixed(0x6B), DataLength16(3), Fixed(0x31), Fixed(0x50),
               Fixed(0x30), Data(),
               // print the stored symbol
               Fixed(kGs), Fixed(0x28), Fixed(0x6B), Fixed(0x03), Fixed(0x00), Fixed(0x31),
               Fixed(0x51), Fixed(0x30)}},
    /* 29 */ {"PrintQRCodeWithVersion", {Fixed(kGs), Fixed(0x6B), Fixed(0x61), Byte(0) /*version*/,
                                         Byte(1) /*level*/, DataLength16(), Data()}},
    // Receipt: graphics
    /* 30 */ {"PrintHorizontalLines", {Fixed(kGs), Fixed(0x27), SegmentCount(), Segments()}},
    // Receipt: page mode
    /* 31 */ {"SetMotionUnits", {Fixed(kGs), Fixed(0x50), Byte(0) /*x*/, Byte(1) /*y*/}},
    /* 32 */ {"SelectPageMode", {Fixed(kEsc), Fixed(0x4C)}},
    /* 33 */ {"SelectStandardMode", {Fixed(kEsc), Fixed(0x53)}},
    /* 34 */ {"SetPageArea", {Fixed(kEsc), Fixed(0x57), WordLowFirst(0) /*x*/, WordLowFirst(1) /*y*/,
                              WordLowFirst(2) /*width*/, WordLowFirst(3) /*height*/}},
    /* 35 */ {"SetPageDirection", {Fixed(kEsc), Fixed(0x54), Byte(0)}},
    /* 36 */ {"SetVerticalAbsolutePosition", {Fixed(kGs), Fixed(0x24), WordLowFirst(0)}},
    // The one command whose coordinates go high byte first; the last byte is always 01.
    /* 37 */ {"FillPageRect", {Fixed(kUs), Fixed(0x28), Fixed(0x52), Fixed(0x0A), Fixed(0x00),
                               WordHighFirst(0) /*x0*/, WordHighFirst(1) /*y0*/,
                               WordHighFirst(2) /*x1*/, WordHighFirst(3) /*y1*/,
                               Byte(4) /*color*/, Fixed(0x01)}},
    /* 38 */ {"PrintPage", {Fixed(kEsc), Fixed(0x0C)}},
    // Receipt: black-mark paper
    /* 39 */ {"EnableBlackMarkMode", {Fixed(kUs), Fixed(kEsc), Fixed(kUs), Fixed(0x80), Fixed(0x04),
                                      Fixed(0x05), Fixed(0x06), Fixed(0x44)}},
    /* 40 */ {"DisableBlackMarkMode", {Fixed(kUs), Fixed(kEsc), Fixed(kUs), Fixed(0x80), Fixed(0x04),
                                       Fixed(0x05), Fixed(0x06), Fixed(0x66)}},
    /* 41 */ {"SetBlackMarkMaxFindLength", {Fixed(kUs), Fixed(kEsc), Fixed(kUs), Fixed(0x81),
                                            Fixed(0x04), Fixed(0x05), Fixed(0x06),
                                            WordLowFirst(0)}},
    /* 42 */ {"FindBlackMark", {Fixed(kGs), Fixed(0x0C)}},
    /* 43 */ {"SetBlackMarkPaperPrintPosition", {Fixed(kGs), Fixed(0x28), Fixed(0x46), Fixed(0x04),
                                                 Fixed(0x00), Fixed(0x01), Byte(0) /*negative*/,
                                                 WordLowFirst(1) /*magnitude*/}},
    /* 44 */ {"SetBlackMarkPaperCutPosition", {Fixed(kGs), Fixed(0x28), Fixed(0x46), Fixed(0x04),
                                               Fixed(0x00), Fixed(0x02), Byte(0) /*negative*/,
                                               WordLowFirst(1) /*magnitude*/}},
    // Receipt: print quality
    /* 45 */ {"SetPrintSpeed", {Fixed(kUs), Fixed(0x28), Fixed(0x73), Fixed(0x02), Fixed(0x00),
                                WordLowFirst(0)}},
    /* 46 */ {"SetPrintDensity", {Fixed(kUs), Fixed(0x28), Fixed(0x73), Fixed(0x01), Fixed(0x00),
                                  Byte(0)}},
    /* 47 */ {"SetPrintHeatPara", {Fixed(kEsc), Fixed(0x37), Byte(0) /*dots*/, Byte(1) /*on*/,
                                   Byte(2) /*off*/}},
    // Receipt: requests of the queries
    /* 48 */ {"StatusRequests", {Fixed(kDle), Fixed(0x04), Fixed(0x01), Fixed(kDle), Fixed(0x04),
                                 Fixed(0x02), Fixed(kDle), Fixed(0x04), Fixed(0x03), Fixed(kDle),
                                 Fixed(0x04), Fixed(0x04)}},
    /* 49 */ {"RealTimeStatusRequest", {Fixed(kDle), Fixed(0x04), Fixed(0x01)}},
    /* 50 */ {"BufferStatusRequest", {Fixed(kGs), Fixed(0x72), Fixed(0x01)}},
    /* 51 */ {"PrintResultRequest", {Fixed(kGs), Fixed(0x28), Fixed(0x48), Fixed(0x06), Fixed(0x00),
                                     Fixed(0x30), Fixed(0x30), DWordLowFirst(0) /*index*/}},
    // Label
    /* 52 */ {"LabelPageBegin", {Fixed(kSub), Fixed(0x5B), Fixed(0x01), WordLowFirst(0) /*x*/,
                                 WordLowFirst(1) /*y*/, WordLowFirst(2) /*width*/,
                                 WordLowFirst(3) /*height*/, Byte(4) /*rotation*/}},
    /* 53 */ {"LabelPageEnd", {Fixed(kSub), Fixed(0x5D), Fixed(0x00)}},
    /* 54 */ {"LabelPagePrint", {Fixed(kSub), Fixed(0x4F), Fixed(0x01), Byte(0) /*copies*/}},
    /* 55 */ {"LabelDrawText", {Fixed(kSub), Fixed(0x54), Fixed(0x01), WordLowFirst(0) /*x*/,
                                WordLowFirst(1) /*y*/, WordLowFirst(2) /*font height*/,
                                WordLowFirst(3) /*style*/, Data(), Fixed(0x00)}},
    /* 56 */ {"LabelDrawBarcode", {Fixed(kSub), Fixed(0x30), Fixed(0x00), WordLowFirst(0) /*x*/,
                                   WordLowFirst(1) /*y*/, Byte(2) /*type*/, Byte(3) /*height*/,
                                   Byte(4) /*unit width*/, Byte(5) /*rotation*/, Data(),
                                   Fixed(0x00)}},
    /* 57 */ {"LabelDrawRect", {Fixed(kSub), Fixed(0x26), Fixed(0x01), WordLowFirst(0) /*x0*/,
                                WordLowFirst(1) /*y0*/, WordLowFirst(2) /*x1*/,
                                WordLowFirst(3) /*y1*/, WordLowFirst(4) /*line width*/,
                                Byte(5) /*color*/}},
    /* 58 */ {"LabelEnableLabelMode", {Fixed(kUs), Fixed(0x28), Fixed(0x4C), Fixed(0x01),
                                       Fixed(0x00), Fixed(0x31)}},
    /* 59 */ {"LabelDisableLabelMode", {Fixed(kUs), Fixed(0x28), Fixed(0x4C), Fixed(0x01),
                                        Fixed(0x00), Fixed(0x00)}},
    /* 60 */ {"LabelCalibrateLabel", {Fixed(kUs), Fixed(0x63)}},
    /* 61 */ {"LabelFeedLabel", {Fixed(kSub), Fixed(0x0C), Fixed(0x00)}},
    // Receipt: single-byte code pages
    /* 62 */ {"SelectCodePage", {Fixed(kEsc), Fixed(0x74), Byte(0) /*ESC t number*/}},
    /* 63 */ {"CancelMultiByteMode", {Fixed(kFs), Fixed(0x2E)}},
};

// This check counts rows but cannot catch a row that is out of order. The index comments on the
// rows are what keep row i matched to CommandId i, so a new command needs an enum entry and a row
// at the same position.
static_assert(sizeof(kLayouts) / sizeof(kLayouts[0]) == static_cast<int>(CommandId::Count),
              "one layout per command id, in id order");

}  // namespace

// id must name a command below CommandId::Count, because the table has exactly Count rows and the
// index is not checked.
const CommandLayout& LayoutOf(CommandId id) { return kLayouts[static_cast<int>(id)]; }
