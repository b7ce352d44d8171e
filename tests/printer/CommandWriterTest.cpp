// How every command is written: one write of the whole command, success only when the port
// took all of it, the written callback, the two time-outs, and the commands that the call
// interface does not reach directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexBytes.h"
#include "ScriptedPort.h"
#include "printer/CommandTable.h"
#include "printer/VKLabelPrinter.h"
#include "printer/VKPosPrinter.h"

namespace {

// Records each write's time-out as well as its bytes.
class TimeoutRecordingPort : public ScriptedPort {
public:
    // Each call appends its time-out before passing the write on unchanged, so timeouts lines up
    // one-to-one with the port's writes, in call order.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override {
        timeouts.push_back(timeoutMs);
        return ScriptedPort::WriteRaw(bytes, length, timeoutMs);
    }
    std::vector<unsigned> timeouts;
};

// Collects the counts that the port's written callback reports. The user pointer registered with
// the callback must point at a Reports.
struct Reports {
    std::vector<int> counts;
    static void OnWritten(const unsigned char*, int count, void* user) {
        static_cast<Reports*>(user)->counts.push_back(count);
    }
};

class CommandWriter : public ::testing::Test {
protected:
    // Both printers share the one port, so writeCalls, written, timeouts and the reported counts
    // take in writes from either printer.
    void SetUp() override {
        ASSERT_TRUE(port.Open("recording"));
        port.SetWrittenCallback(&Reports::OnWritten, &reports);
        pos.SetIO(&port);
        label.SetIO(&port);
    }
    TimeoutRecordingPort port;
    Reports reports;
    VKPosPrinter pos;
    VKLabelPrinter label;
};

}  // namespace

TEST_F(CommandWriter, PartialWriteFailsAndReportsWhatWasTaken) {
    // The port takes only the first two bytes of the feed command. The call fails, yet the
    // callback still reports the 2 bytes that were taken.
    port.acceptLimit = 2;
    EXPECT_FALSE(pos.FeedLines(3));
    EXPECT_EQ(reports.counts, std::vector<int>({2}));
    EXPECT_EQ(port.writeCalls, 1) << "the rest is never sent again";
}

TEST_F(CommandWriter, ClosedReadOnlyOrMissingPortWritesNothing) {
    struct Row {
        const char* name;
        void (*prepare)(TimeoutRecordingPort&, VKPosPrinter&);
    };
    const Row rows[] = {
        /* 0 */ {"closed", [](TimeoutRecordingPort& p, VKPosPrinter&) { p.Close(); }},
        /* 1 */ {"read-only", [](TimeoutRecordingPort& p, VKPosPrinter&) { p.writable = false; }},
        /* 2 */ {"no port", [](TimeoutRecordingPort&, VKPosPrinter& printer) { printer.SetIO(nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its own port, callback and printer, so a closed port or a cleared IO
        // from one row cannot reach the next row.
        TimeoutRecordingPort p;
        ASSERT_TRUE(p.Open("x"));
        Reports r;
        p.SetWrittenCallback(&Reports::OnWritten, &r);
        VKPosPrinter printer;
        printer.SetIO(&p);
        row.prepare(p, printer);
        EXPECT_FALSE(printer.FeedLines(3));
        EXPECT_FALSE(printer.PrintBarcode(65, "01234567890"));
        EXPECT_FALSE(printer.PrintText("abc"));
        // Refused calls never reach WriteRaw, so neither a write nor a report is recorded.
        EXPECT_EQ(p.writeCalls, 0);
        EXPECT_TRUE(r.counts.empty());
    }
}

TEST_F(CommandWriter, OneWritePerCommandWithItsTimeout) {
    ASSERT_TRUE(pos.PrintQRCode(8, 1, "0123456789"));
    ASSERT_TRUE(pos.PrintText("text"));
    ASSERT_TRUE(label.DrawBarcode(10, 70, 8, 60, 2, 0, "No.123456"));
    ASSERT_TRUE(pos.FeedLines(1));
    EXPECT_EQ(port.writeCalls, 4);
    // The QR call's 42 bytes add up as 8 + 8 + 18 + 8, the same four parts as the page-mode QR
    // sequence, with the 10 data bytes in the third part. Text goes out as its bare 4 bytes and
    // alone gets the 600000 ms time-out.
    EXPECT_EQ(reports.counts, std::vector<int>({42, 4, 21, 3}));
    EXPECT_EQ(port.timeouts, std::vector<unsigned>({10000, 600000, 10000, 10000}));
}

TEST_F(CommandWriter, EmptyTextIsAZeroLengthWriteThatSucceeds) {
    // The empty text still makes exactly one write call and succeeds, and no bytes reach the port.
    EXPECT_TRUE(pos.PrintText(""));
    EXPECT_EQ(port.writeCalls, 1);
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(reports.counts.empty()) << "nothing taken, nothing reported";
}

// Commands that reach the wire only through sequences or through placement.
TEST_F(CommandWriter, CommandsWithoutTheirOwnCall) {
    struct Row {
        const char* name;
        bool (*send)(VKPosPrinter&);
        const char* bytes;
    };
    // Row 0: 300 = 0x012C goes out as 01 2C and 575 = 0x023F as 02 3F. Row 1 keeps the low 16 bits
    // of each coordinate and the low byte of the colour: -1 gives FF FF, 65536 gives 00 00 and 256
    // gives 00. In row 2, 300 keeps only its low byte 2C.
    const Row rows[] = {
        /* 0 */ {"FillPageRect high byte first",
                 [](VKPosPrinter& p) { return p.FillPageRect(0, 300, 575, 301, 1); },
                 "1F 28 52 0A 00 00 00 01 2C 02 3F 01 2D 01 01"},
        /* 1 */ {"FillPageRect truncated", [](VKPosPrinter& p) { return p.FillPageRect(-1, 65536, 0, 0, 256); },
                 "1F 28 52 0A 00 FF FF 00 00 00 00 00 00 00 01"},
        /* 2 */ {"SetMotionUnits", [](VKPosPrinter& p) { return p.SetMotionUnits(200, 300); }, "1D 50 C8 2C"},
        /* 3 */ {"SelectPageMode", [](VKPosPrinter& p) { return p.SelectPageMode(); }, "1B 4C"},
        /* 4 */ {"SetMultiByteUnderline", [](VKPosPrinter& p) { return p.SetMultiByteUnderline(1); }, "1C 2D 01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        port.written.clear();
        EXPECT_TRUE(row.send(pos));
        EXPECT_EQ(ToHex(port.written), ToHex(Hex(row.bytes)));
    }
}

// The layout builder refuses input that its length and count fields cannot describe.
TEST(CommandLayout, LengthOrRefusal) {
    struct Row {
        const char* name;
        CommandId id;
        int numberCount;
        size_t dataLength;
        int segmentCount;
        long long length;  // -1: refused
    };
    // The contents are zeroed, because only the counts and lengths in each row vary. One array
    // serves as both starts and ends, and its 300 entries cover the 256-segment row.
    const int numbers[6] = {};
    const int segments[300] = {};
    // A length of -1 means refused. Row 0 is 4 bytes plus 255 data bytes, and 256 overflows the
    // one length byte. The QR form stores data length plus 3 in two bytes, so 65532 + 3 = 65535 is
    // the largest that fits. Lines cost 3 + 4 per segment, with counts outside 0..255 refused.
    const Row rows[] = {
        /* 0 */ {"barcode 255", CommandId::PrintBarcode, 1, 255, 0, 259},
        /* 1 */ {"barcode 256", CommandId::PrintBarcode, 1, 256, 0, -1},
        /* 2 */ {"QR 65532", CommandId::PrintQRCode, 2, 65532, 0, 65532 + 32},
        /* 3 */ {"QR 65533", CommandId::PrintQRCode, 2, 65533, 0, -1},
        /* 4 */ {"QR version 65535", CommandId::PrintQRCodeWithVersion, 2, 65535, 0, 65535 + 7},
        /* 5 */ {"QR version 65536", CommandId::PrintQRCodeWithVersion, 2, 65536, 0, -1},
        /* 6 */ {"lines 255", CommandId::PrintHorizontalLines, 0, 0, 255, 3 + 4 * 255},
        /* 7 */ {"lines 256", CommandId::PrintHorizontalLines, 0, 0, 256, -1},
        /* 8 */ {"lines -1", CommandId::PrintHorizontalLines, 0, 0, -1, -1},
        /* 9 */ {"missing number", CommandId::SetPageArea, 3, 0, 0, -1},
        /* 10 */ {"label text has no length field", CommandId::LabelDrawText, 4, 100000, 0, 100012},
    };
    std::vector<unsigned char> data(70000, 'x');
    for (const Row& row : rows) {
        CommandInput input;
        input.numbers = numbers;
        input.numberCount = row.numberCount;
        input.data = data.data();
        input.dataLength = row.dataLength;
        input.starts = segments;
        input.ends = segments;
        input.segmentCount = row.segmentCount;
        EXPECT_EQ(CommandLength(LayoutOf(row.id), input), row.length) << row.name;
    }
}
