// The page-mode placement calls on a port that can refuse single writes: which time-out each
// command waits, where a failed write ends the call and what the call then reports.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HandleOnPort.h"
#include "HexBytes.h"
#include "vkprinter.h"

namespace {

// The timeout the port records for each ordinary command write.
constexpr unsigned kCommand = 10000;
// The longer timeout that the port records for the bulk text write.
constexpr unsigned kBulk = 600000;

// One scripted call: which writes the port refuses, the result the call must return, the hex bytes
// the port must end up with, and the timeout recorded for every write attempt.
struct PageRow {
    const char* name;
    std::function<int(PrinterHandle*)> call;
    // A refused write still records its timeout, so it appears in the timeouts list but adds no
    // bytes to written.
    std::set<int> refused;  // writes that take nothing, counted from 1
    int result;
    const char* written;
    std::vector<unsigned> timeouts;  // one per write attempt
};

}  // namespace

// Each row gets a fresh refusing port and handle. A call must stop at its first refused write,
// except where a row expects it to carry on.
TEST(PageCalls, WriteOneCommandAtATimeAndStopAtTheFirstFailure) {
    using H = PrinterHandle*;
    // In row 3, refusing write 2 leaves only the first position sent, and only two timeouts are
    // recorded. In row 6, refusing write 1 still returns 1, and only the second command's bytes
    // appear.
    const PageRow rows[] = {
        /* 0 */ {"text: positions wait the command time-out, text the long one",
                 [](H h) { return Pos_PageDrawText(h, 8, 10, "AB"); }, {}, 1,
                 "1B 24 08 00 1D 24 1F 00 41 42", {kCommand, kCommand, kBulk}},
        /* 1 */ {"UTF-8 text likewise", [](H h) { return Pos_PageDrawTextUTF8(h, 8, 10, u"AB"); }, {}, 1,
                 "1B 24 08 00 1D 24 1F 00 41 42", {kCommand, kCommand, kBulk}},
        /* 2 */ {"barcode: every command waits the command time-out",
                 [](H h) { return Pos_PageDrawBarcode(h, 10, 20, 73, "12"); }, {}, 1,
                 "1B 24 0A 00 1D 24 4F 00 1D 6B 49 02 31 32", {kCommand, kCommand, kCommand}},
        /* 3 */ {"barcode: a refused vertical position ends the call",
                 [](H h) { return Pos_PageDrawBarcode(h, 10, 20, 73, "12"); }, {2}, 0, "1B 24 0A 00",
                 {kCommand, kCommand}},
        /* 4 */ {"QR code: a refused symbol fails the call",
                 [](H h) { return Pos_PageDrawQRCode(h, 5, 6, 4, 1, "A"); }, {3}, 0,
                 "1B 24 05 00 1D 24 06 00", {kCommand, kCommand, kCommand}},
        /* 5 */ {"GBK text: a refused first position sends nothing more",
                 [](H h) { return Pos_PageDrawTextGBK(h, 8, 10, u"AB"); }, {1}, 0, "", {kCommand}},
        /* 6 */ {"frame: a refused outer fill is not reported",
                 [](H h) { return Pos_PageDrawRect(h, 0, 0, 10, 10, 1, 1); }, {1}, 1,
                 "1F 28 52 0A 00 00 01 00 01 00 08 00 08 00 01", {kCommand, kCommand}},
        /* 7 */ {"frame: a refused inner fill is the result",
                 [](H h) { return Pos_PageDrawRect(h, 0, 0, 10, 10, 1, 1); }, {2}, 0,
                 "1F 28 52 0A 00 00 00 00 00 00 09 00 09 01 01", {kCommand, kCommand}},
        /* 8 */ {"fill: refused", [](H h) { return Pos_PageFillRect(h, 0, 0, 10, 10, 1); }, {1}, 0, "",
                 {kCommand}},
    };
    // std::size counts the rows, so a row added to the table is tested without any other change.
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const PageRow& row = rows[r];
        RefusingPort port(row.refused);
        PrinterHandle* handle = OpenHandleOn(port);
        ASSERT_NE(handle, nullptr) << "row " << r;
        EXPECT_EQ(row.call(handle), row.result) << "row " << r << " " << row.name;
        EXPECT_EQ(ToHex(port.written), ToHex(Hex(row.written))) << "row " << r << " " << row.name;
        // Compares the timeout lists element by element, so both the number of write attempts and
        // the order of command and bulk timeouts must match.
        EXPECT_EQ(port.timeouts, row.timeouts) << "row " << r << " " << row.name;
        Port_Close(handle);
    }
}
