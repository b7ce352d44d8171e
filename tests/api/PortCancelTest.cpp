// Port_Cancel ends the call pending on a handle from another thread within about a second,
// leaves the port open, and leaves calls that begin after it alone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Far beyond the test's patience: only the cancel can end the waits below.
constexpr int kLongTimeoutMs = 30000;
const milliseconds kCancelLimit = milliseconds(1000) * kTimingSlack;

// Cancels the handle's pending call once the printer has seen `bytes` bytes (so the call
// has begun), from a thread of its own.
class CancelWhenBusy {
public:
    CancelWhenBusy(VirtualPrinter& printer, PrinterHandle* handle, std::size_t bytes)
        : thread_([&printer, handle, bytes, this] {
              printer.WaitForBytes(bytes, milliseconds(kLongTimeoutMs));
              // Give the call time to settle in its wait.
              std::this_thread::sleep_for(milliseconds(200));
              cancelledAt_ = Clock::now();
              result_ = Port_Cancel(handle);
          }) {}
    ~CancelWhenBusy() {
        if (thread_.joinable()) thread_.join();
    }
    // Joins; how long the call went on after the cancel.
    Clock::duration TookAfterCancel(Clock::time_point returned) {
        thread_.join();
        return returned - cancelledAt_;
    }
    int Result() const { return result_; }

private:
    Clock::time_point cancelledAt_;
    int result_ = -1;
    std::thread thread_;
};

}  // namespace

TEST(PortCancel, EndsAWriteToAPrinterThatStoppedReadingAndKeepsThePortOpen) {
    VirtualPrinter printer;
    constexpr std::size_t kTaken = 1000;
    printer.StopReadingAfter(kTaken);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();

    // Far more than the socket buffers hold.
    const std::vector<unsigned char> bytes(32 * 1024 * 1024, 'x');
    CancelWhenBusy cancel(printer, h, kTaken);
    const int written = Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), kLongTimeoutMs);
    const auto took = cancel.TookAfterCancel(Clock::now());

    EXPECT_EQ(cancel.Result(), 1);
    EXPECT_LT(took, kCancelLimit);
    EXPECT_GE(written, static_cast<int>(kTaken));
    EXPECT_LT(written, static_cast<int>(bytes.size()));
    EXPECT_EQ(Port_GetLastError(), VK_ERR_CANCELLED) << Port_GetLastErrorText();
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("cancelled"), std::string::npos)
        << Port_GetLastErrorText();

    // Still the same connection: once the printer reads again, the next write goes through.
    printer.SetReading(true);
    const unsigned char tail[] = {'e', 'n', 'd'};
    EXPECT_EQ(Port_Write(h, tail, 3, kLongTimeoutMs), 3) << Port_GetLastErrorText();
    EXPECT_TRUE(printer.WaitForBytes(static_cast<std::size_t>(written) + 3,
                                     milliseconds(kLongTimeoutMs)));
    EXPECT_EQ(printer.ConnectionsAccepted(), 1);
    EXPECT_EQ(printer.ConnectionsEnded(), 0);
    Port_Close(h);
}

TEST(PortCancel, EndsEveryKindOfQueryAgainstASilentPrinter) {
    VirtualPrinter printer;
    printer.SetSilent(true);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();

    struct Row {
        const char* name;
        int (*query)(PrinterHandle*, int);
    };
    const Row rows[] = {
        /* 0 */ {"status", Pos_QueryPrinterStatus},        // one request, a 4-byte reply
        /* 1 */ {"buffer", Pos_QueryPrinterBufferEmpty},   // asks again each quiet second
        /* 2 */ {"print result", Pos_QueryPrintResult},    // reads, then asks for the status
    };
    for (const Row& row : rows) {
        CancelWhenBusy cancel(printer, h, printer.ReceivedCount() + 1);
        const int result = row.query(h, kLongTimeoutMs);
        const auto took = cancel.TookAfterCancel(Clock::now());
        EXPECT_EQ(result, -1) << row.name;
        EXPECT_LT(took, kCancelLimit) << row.name;
        EXPECT_EQ(Port_GetLastError(), VK_ERR_CANCELLED)
            << row.name << ": " << Port_GetLastErrorText();
    }
    EXPECT_EQ(printer.ConnectionsEnded(), 0);
    Port_Close(h);
}

TEST(PortCancel, WithNothingPendingLeavesLaterCallsAlone) {
    VirtualPrinter printer;
    printer.SetBufferReply(0x00, milliseconds(300));  // the reply comes after a while
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();

    EXPECT_EQ(Port_Cancel(h), 1);
    EXPECT_EQ(Port_Cancel(h), 1);
    const unsigned char bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(Port_Write(h, bytes, 3, 2000), 3) << Port_GetLastErrorText();
    // A query that has to wait for its reply waits for it.
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(h, 5000), 0) << Port_GetLastErrorText();
    Port_Close(h);
}

TEST(PortCancel, RefusesInvalidHandles) {
    EXPECT_EQ(Port_Cancel(nullptr), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);

    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    Port_Close(h);
    EXPECT_EQ(Port_Cancel(h), 0);  // stale
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
}
