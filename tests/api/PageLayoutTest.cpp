// The settings a handle remembers for page-mode placement: stored only after a write that
// succeeded, and the command sequences that set several at once.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "HandleOnPort.h"
#include "HexBytes.h"
#include "HandleObject.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

namespace {

using Layout = std::array<int, 21>;

// The record's 21 fields in order.
Layout Snapshot(const PageLayout& p) {
    // The order here defines the index of every field in a Layout, and both kNewHandle and the
    // Field enum follow it.
    return {static_cast<int>(p.printResultCounter.load()), p.textBaselineOffset, p.lineSpacing,
            p.charWidthScale, p.charHeightScale, p.charRightSpacing, p.multiByteLeftSpacing,
            p.multiByteRightSpacing, p.singleByteCharWidth, p.singleByteCharHeight,
            p.multiByteCharWidth, p.multiByteCharHeight, p.barcodeUnitWidth, p.barcodeHeight,
            p.barcodeHriPosition, p.barcodeHriFont, p.pageAreaX, p.pageAreaY, p.pageAreaWidth,
            p.pageAreaHeight, p.pageDirection};
}

// Defaults of a fresh handle, in Snapshot order: counter 0, baseline offset 3, line spacing 32,
// the four single and multi-byte character sizes 12, 24, 24, 24, barcode unit width 2 and height
// 60.
const Layout kNewHandle = {0, 3, 32, 0, 0, 0, 0, 0, 12, 24, 24, 24, 2, 60, 2, 0, 0, 0, 0, 0, 0};

// The values are Snapshot indices. Counting restarts at 12, so indices 0, 1 and 8 to 11 are never
// changed by a setting row.
enum Field {
    kLineSpacing = 2, kCharWidthScale, kCharHeightScale, kCharRightSpacing, kMultiByteLeftSpacing,
    kMultiByteRightSpacing, kBarcodeUnitWidth = 12, kBarcodeHeight, kBarcodeHriPosition,
    kBarcodeHriFont, kPageAreaX, kPageAreaY, kPageAreaWidth, kPageAreaHeight, kPageDirection
};

// number and name identify the row in failure messages and in the generated test name. remembered
// applies to an expected layout exactly the changes that a successful call makes.
struct SettingRow {
    int number;
    std::string name;
    std::function<int(PrinterHandle*)> call;
    std::function<void(Layout&)> remembered;  // what a successful call changes
};

std::ostream& operator<<(std::ostream& out, const SettingRow& row) {
    return out << "row " << row.number << " " << row.name;
}

// Rows 12 to 15 remember nothing, including page drawing at negative coordinates, so they check
// that ordinary commands leave the record alone.
std::vector<SettingRow> SettingRows() {
    using H = PrinterHandle*;
    return {
        /*  0 */ {0, "SetLineSpacing", [](H h) { return Pos_SetLineSpacing(h, 40); },
                  [](Layout& l) { l[kLineSpacing] = 40; }},
        /*  1 */ {1, "SetCharacterSize_9_1_unmasked", [](H h) { return Pos_SetCharacterSize(h, 9, 1); },
                  [](Layout& l) { l[kCharWidthScale] = 9; l[kCharHeightScale] = 1; }},
        /*  2 */ {2, "SetCharRightSpacing", [](H h) { return Pos_SetCharRightSpacing(h, 5); },
                  [](Layout& l) { l[kCharRightSpacing] = 5; }},
        /*  3 */ {3, "SetMultiByteCharSpacing", [](H h) { return Pos_SetMultiByteCharSpacing(h, 6, 7); },
                  [](Layout& l) { l[kMultiByteLeftSpacing] = 6; l[kMultiByteRightSpacing] = 7; }},
        /*  4 */ {4, "SetBarcodeUnitWidth", [](H h) { return Pos_SetBarcodeUnitWidth(h, 3); },
                  [](Layout& l) { l[kBarcodeUnitWidth] = 3; }},
        /*  5 */ {5, "SetBarcodeHeight", [](H h) { return Pos_SetBarcodeHeight(h, 300); },
                  [](Layout& l) { l[kBarcodeHeight] = 300; }},
        /*  6 */ {6, "SetBarcodeHriPosition", [](H h) { return Pos_SetBarcodeHriPosition(h, 3); },
                  [](Layout& l) { l[kBarcodeHriPosition] = 3; }},
        /*  7 */ {7, "SetBarcodeHriFont", [](H h) { return Pos_SetBarcodeHriFont(h, 1); },
                  [](Layout& l) { l[kBarcodeHriFont] = 1; }},
        /*  8 */ {8, "SetPageArea", [](H h) { return Pos_SetPageArea(h, 8, 16, 576, 400); },
                  [](Layout& l) {
                      l[kPageAreaX] = 8; l[kPageAreaY] = 16; l[kPageAreaWidth] = 576; l[kPageAreaHeight] = 400;
                  }},
        /*  9 */ {9, "SetPageDirection", [](H h) { return Pos_SetPageDirection(h, 3); },
                  [](Layout& l) { l[kPageDirection] = 3; }},
        /* 10 */ {10, "CompatSetLineSpacing", [](H h) { return Compat_Pos_SetLineSpacing(h, 24); },
                  [](Layout& l) { l[kLineSpacing] = 24; }},
        /* 11 */ {11, "EnterPageMode_setsAreaAndDefaults",
                  [](H h) { return Pos_EnterPageMode(h, 200, 200, 4, 8, 576, 800); },
                  [](Layout& l) {
                      l[kPageAreaX] = 4; l[kPageAreaY] = 8; l[kPageAreaWidth] = 576; l[kPageAreaHeight] = 800;
                  }},
        // Calls that remember nothing
        /* 12 */ {12, "FeedLines", [](H h) { return Pos_FeedLines(h, 3); }, [](Layout&) {}},
        /* 13 */ {13, "SetLeftMargin", [](H h) { return Pos_SetLeftMargin(h, 80); }, [](Layout&) {}},
        /* 14 */ {14, "PageDrawBarcode", [](H h) { return Pos_PageDrawBarcode(h, -2, -2, 73, "12"); },
                  [](Layout&) {}},
        /* 15 */ {15, "PageDrawTextUTF8", [](H h) { return Pos_PageDrawTextUTF8(h, -3, -3, u"AB"); },
                  [](Layout&) {}},
    };
}

// Parameterised on SettingRow, with one test instance per row of SettingRows.
class RememberedSetting : public ::testing::TestWithParam<SettingRow> {};

}  // namespace

TEST(PageLayout, NewHandleStartsWithTheDefaults) {
    ScriptedPort port;
    PrinterHandle* handle = OpenHandleOn(port);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Snapshot(HandleObject(handle)->pageLayout), kNewHandle);
    Port_Close(handle);
}

TEST_P(RememberedSetting, StoredOnlyAfterASuccessfulWrite) {
    const SettingRow& row = GetParam();

    // The refused first write takes no bytes and makes the call report 0. The record must still
    // equal the defaults, so nothing is stored before the write succeeds.
    RefusingPort refusing({1});  // the first write times out having taken nothing
    PrinterHandle* failing = OpenHandleOn(refusing);
    ASSERT_NE(failing, nullptr) << row;
    EXPECT_EQ(row.call(failing), 0) << row << ": a failed write reports 0";
    EXPECT_EQ(Snapshot(HandleObject(failing)->pageLayout), kNewHandle) << row << ": a failed write changed the record";
    Port_Close(failing);

    ScriptedPort working;
    PrinterHandle* handle = OpenHandleOn(working);
    ASSERT_NE(handle, nullptr) << row;
    // Start away from the defaults, so a sequence that restores them is seen doing it.
    ASSERT_EQ(Pos_SetCharacterSize(handle, 5, 6), 1);
    ASSERT_EQ(Pos_SetBarcodeHeight(handle, 99), 1);
    Layout expected = kNewHandle;
    expected[kCharWidthScale] = 5;
    expected[kCharHeightScale] = 6;
    expected[kBarcodeHeight] = 99;
    // EnterPageMode resets the record to its defaults before it sets the page area. The expected
    // record therefore drops the 5, 6 and 99 set above.
    if (row.name.rfind("EnterPageMode", 0) == 0) expected = kNewHandle;
    row.remembered(expected);
    EXPECT_EQ(row.call(handle), 1) << row;
    EXPECT_EQ(Snapshot(HandleObject(handle)->pageLayout), expected) << row;
    Port_Close(handle);
}

// gtest requires the generated names to be letters, digits and underscores, which is why the row
// names are written in that form.
INSTANTIATE_TEST_SUITE_P(Settings, RememberedSetting, ::testing::ValuesIn(SettingRows()),
                         [](const ::testing::TestParamInfo<SettingRow>& info) { return info.param.name; });

// Closing the port underneath a registered handle makes the setting fail without sending a byte
// and without changing the stored value. Reopening the same port makes the same call succeed and
// store 48.
TEST(PageLayout, ClosedPortLeavesLineSpacingAndAnOpenOneStoresIt) {
    ScriptedPort port;
    PrinterHandle* handle = OpenHandleOn(port);
    ASSERT_NE(handle, nullptr);
    port.Close();  // the connection went away; the handle is still registered
    EXPECT_EQ(Pos_SetLineSpacing(handle, 48), 0);
    EXPECT_EQ(HandleObject(handle)->pageLayout.lineSpacing, 32);
    EXPECT_TRUE(port.written.empty());
    ASSERT_TRUE(port.Open("again"));
    EXPECT_EQ(Pos_SetLineSpacing(handle, 48), 1);
    EXPECT_EQ(HandleObject(handle)->pageLayout.lineSpacing, 48);
    Port_Close(handle);
}

// Pos_EnterPageMode stops at the first command that fails; the ones before it stay sent and
// remembered, nothing after it is sent or remembered.
TEST(PageLayout, EnterPageModeStopsAtTheFirstFailure) {
    // One row per refused write in the EnterPageMode sequence. The bytes and the two remembered
    // fields show how far the sequence got.
    struct Row {
        int failingWrite;    // counted from 1 within the sequence
        const char* sentBefore;
        int lineSpacing;     // 50 until write 5 (line spacing 32) has gone out
        int pageAreaWidth;   // 0 until write 3 (page area) has gone out
    };
    const Row rows[] = {
        /* 0 */ {1, "", 50, 0},
        /* 1 */ {3, "1D 50 C8 C8 1B 4C", 50, 0},
        /* 2 */ {6, "1D 50 C8 C8 1B 4C 1B 57 00 00 00 00 40 02 90 01 1B 54 00 1B 33 20", 32, 576},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("row " + std::to_string(number++));
        RefusingPort port({row.failingWrite});
        PrinterHandle* handle = OpenHandleOn(port);
        ASSERT_NE(handle, nullptr);
        // Preset to 50 so the sequence's own value of 32 can be told apart from the default.
        HandleObject(handle)->pageLayout.lineSpacing = 50;
        // The call reports 0 whichever write fails.
        EXPECT_EQ(Pos_EnterPageMode(handle, 200, 200, 0, 0, 576, 400), 0);
        EXPECT_EQ(ToHex(port.written), ToHex(Hex(row.sentBefore)));
        EXPECT_EQ(HandleObject(handle)->pageLayout.lineSpacing, row.lineSpacing);
        EXPECT_EQ(HandleObject(handle)->pageLayout.pageAreaWidth, row.pageAreaWidth);
        Port_Close(handle);
    }
}

// SetUnderline sends two commands and tries the second even after the first is refused. Only the
// second write decides the result: row 0 refuses the first write and still returns 1.
TEST(PageLayout, UnderlineSendsTheSecondCommandAfterTheFirstFailedAndReportsIt) {
    struct Row {
        std::set<int> refused;
        int result;
        const char* sent;
    };
    const Row rows[] = {
        /* 0 */ {{1}, 1, "1C 2D 01"},
        /* 1 */ {{2}, 0, "1B 2D 01"},
        /* 2 */ {{}, 1, "1B 2D 01 1C 2D 01"},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("row " + std::to_string(number++));
        RefusingPort port(row.refused);
        PrinterHandle* handle = OpenHandleOn(port);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Pos_SetUnderline(handle, 1), row.result);
        EXPECT_EQ(ToHex(port.written), ToHex(Hex(row.sent)));
        Port_Close(handle);
    }
}
