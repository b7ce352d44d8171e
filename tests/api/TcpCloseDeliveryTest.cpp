// A TCP job is done only when the printer has it: closing right after the last write must not
// lose the end of the job, even when the printer talked back meanwhile (automatic status, the
// answers to requests inside the job) and its words were never read. A printer that stops
// taking bytes makes the checked close fail with the count.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Eventually.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

// A job of `size` bytes with a real-time status request (DLE EOT 1) every 50 kB and at its
// very end, so the printer answers while the job streams and as it ends.
Bytes JobWithRequests(std::size_t size, unsigned seed) {
    Bytes job(size);
    unsigned state = seed;
    for (auto& byte : job) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(0x20 + (state >> 16) % 0x5f);  // no control bytes
    }
    for (std::size_t at = 50000; at + 3 <= size; at += 50000) {
        job[at] = 0x10;
        job[at + 1] = 0x04;
        job[at + 2] = 0x01;
    }
    job[size - 3] = 0x10;
    job[size - 2] = 0x04;
    job[size - 1] = 0x01;
    return job;
}

class TcpCloseDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = printer.ListenTcp();
        ASSERT_NE(port_, 0) << printer.LastError();
    }

    std::size_t seenInConnection = 0;  // before the printer: its observer uses it
    VirtualPrinter printer;
    unsigned short port_ = 0;
};

}  // namespace

TEST_F(TcpCloseDelivery, EveryJobArrivesWholeWhenThePrinterTalksBack) {
    constexpr int kJobs = 20;
    constexpr std::size_t kSize = 300 * 1024;
    // Besides its answers, the printer speaks up on its own once 100 kB of a job arrived.
    printer.SetStreamObserver([&](const VirtualPrinter::StreamEvent& event) {
        if (event.kind == VirtualPrinter::StreamEvent::Kind::Connected) seenInConnection = 0;
        if (event.kind != VirtualPrinter::StreamEvent::Kind::Bytes) return;
        const std::size_t before = seenInConnection;
        seenInConnection += event.bytes.size();
        if (before < 100000 && seenInConnection >= 100000) printer.Transmit({0x14});
    });
    printer.SetRecording(false);
    for (int job = 0; job < kJobs; ++job) {
        SCOPED_TRACE("job " + std::to_string(job));
        printer.ClearReceived();
        PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
        ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
        const Bytes bytes = JobWithRequests(kSize, static_cast<unsigned>(job) + 1);
        ASSERT_EQ(Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), 10000),
                  static_cast<int>(bytes.size()))
            << Port_GetLastErrorText();
        EXPECT_EQ(Port_CloseChecked(h), 1) << Port_GetLastErrorText();
        ASSERT_TRUE(printer.WaitForConnectionsEnded(job + 1, milliseconds(3000 * kTimingSlack)));
        EXPECT_EQ(printer.ReceivedCount(), kSize);
    }
}

TEST_F(TcpCloseDelivery, PlainCloseAlsoDeliversTheEnd) {
    printer.SetRecording(false);
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, milliseconds(2000 * kTimingSlack)));
    ASSERT_TRUE(printer.Transmit(Bytes(64, 0x14)));  // never read by the caller
    const Bytes bytes = JobWithRequests(300 * 1024, 7);
    ASSERT_EQ(Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), 10000),
              static_cast<int>(bytes.size()));
    Port_Close(h);
    ASSERT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(3000 * kTimingSlack)));
    EXPECT_EQ(printer.ReceivedCount(), bytes.size());
}

TEST_F(TcpCloseDelivery, APrinterThatStopsTakingBytesFailsTheCloseWithTheCount) {
    printer.SetRecording(false);
    printer.StopReadingAfter(100000);
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    // Small enough to fit the system's buffers: the write itself succeeds.
    const Bytes bytes = JobWithRequests(300 * 1024, 3);
    const int written = Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), 3000);
    ASSERT_GT(written, 100000) << Port_GetLastErrorText();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Port_CloseChecked(h), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Port_GetLastError(), VK_ERR_WRITE_INCOMPLETE);
    const std::string text = Port_GetLastErrorText();
    EXPECT_NE(text.find("did not take the last "), std::string::npos) << text;
    EXPECT_NE(text.find(" bytes"), std::string::npos) << text;
    // It gives up after 2 s without progress, not after the 30 s limit.
    EXPECT_LT(took, milliseconds(2000 + 2000 * kTimingSlack));
    EXPECT_GE(took, milliseconds(1900));
}

TEST_F(TcpCloseDelivery, CheckedCloseOfAStaleHandleFails) {
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Port_CloseChecked(h), 1);
    EXPECT_EQ(Port_CloseChecked(h), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
    EXPECT_EQ(Port_CloseChecked(nullptr), 0);
}
