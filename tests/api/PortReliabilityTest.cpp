// What the call interface promises about bytes and closes under stress: nothing received is
// lost to a stalled reader, nothing reported written is missing from a file, one write's bytes
// stay together, and a close requested from the port's own callbacks (or missed because no
// callback was installed yet) is handled once and safely. Real loopback peers and ptys.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "Eventually.h"
#include "HandleObject.h"
#include "PseudoTerminal.h"
#include "TempDir.h"
#include "VirtualPrinter.h"
#include "api/HandleRegistry.h"
#include "vkprinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    unsigned state = seed;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

class TcpHandle : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = printer.ListenTcp();
        ASSERT_NE(port_, 0) << printer.LastError();
    }
    PrinterHandle* Open() {
        PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
        if (h) {
            EXPECT_TRUE(printer.WaitForConnectionsAccepted(++accepted_, milliseconds(2000)));
        }
        return h;
    }

    VirtualPrinter printer;
    unsigned short port_ = 0;
    int accepted_ = 0;
};

// A received or closed callback that closes its own handle, and counts the closes it hears.
struct SelfClosing {
    static int OnReceived(const unsigned char*, int, void* user) {
        auto* self = static_cast<SelfClosing*>(user);
        if (!self->closeRequested.exchange(true)) Port_Close(self->handle.load());
        return 0;
    }
    static void OnClosed(void* user) {
        auto* self = static_cast<SelfClosing*>(user);
        if (self->closeFromClosed && !self->closeRequested.exchange(true)) {
            Port_Close(self->handle.load());
        }
        ++self->closed;
    }

    std::atomic<PrinterHandle*> handle{nullptr};
    bool closeFromClosed = false;
    std::atomic<bool> closeRequested{false};
    std::atomic<int> closed{0};
};

}  // namespace

// Nobody reads a printer that talks on its own: the callback keeps getting every byte and
// the port still notices the device going away.
TEST(UnreadInput, SerialPortKeepsReportingPastTheRingAndSeesTheDeviceGo) {
    PseudoTerminal device;
    CallbackRecorder seen;
    PrinterHandle* h = Port_OpenCom(device.path().c_str(), 115200, 8, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Port_SetReceivedCallback(h, &CallbackRecorder::OnReceived, &seen), 1);
    ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
    const Bytes sent = Pattern(256 * 1024, 7);
    ASSERT_TRUE(device.Write(sent));
    ASSERT_TRUE(seen.WaitForReceived(sent.size(), milliseconds(5000 * kTimingSlack)))
        << "reported " << seen.ReceivedCount() << " of " << sent.size();
    EXPECT_EQ(seen.Received(), sent);
    device.CloseMaster();
    EXPECT_TRUE(seen.WaitForClosed(1, milliseconds(3000 * kTimingSlack)));
    Port_Close(h);
    EXPECT_EQ(seen.ClosedCalls(), 1);
}

TEST_F(TcpHandle, PeerThatHangsUpAfterMoreThanTheRingIsReported) {
    CallbackRecorder seen;
    PrinterHandle* h = Open();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Port_SetReceivedCallback(h, &CallbackRecorder::OnReceived, &seen), 1);
    ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
    const Bytes sent = Pattern(17 * 1024, 8);
    ASSERT_TRUE(printer.Transmit(sent));
    ASSERT_TRUE(seen.WaitForReceived(sent.size(), milliseconds(3000 * kTimingSlack)));
    printer.Stop();
    EXPECT_TRUE(seen.WaitForClosed(1, milliseconds(3000 * kTimingSlack)));
    EXPECT_EQ(seen.Received(), sent);
    Port_Close(h);
}

TEST_F(TcpHandle, QueryAfterAnOverflowSeesItsOwnAnswer) {
    PrinterHandle* h = Open();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(printer.Transmit(Pattern(40000, 9)));
    // All of it arrived (what the ring could not keep was dropped) before the query asks.
    const unsigned long long dropped = 40000 - (VKThreadIO::kRingSize - 1);
    ASSERT_TRUE(Eventually([&] { return HandleObject(h)->tcpPort.DroppedCount() == dropped; },
                           milliseconds(3000 * kTimingSlack)));
    printer.SetStatusBytes({{0x16, 0x12, 0x12, 0x16}});
    EXPECT_EQ(Pos_QueryPrinterStatus(h, 2000), 0x16121216);
    Port_Close(h);
}

// One write's bytes stay contiguous on the wire when two threads write to one socket.
TEST_F(TcpHandle, ConcurrentWritesAreNeverInterleaved) {
    PrinterHandle* h = Open();
    ASSERT_NE(h, nullptr);
    constexpr int kBlock = 256 * 1024;
    constexpr int kBlocksEach = 4;
    auto writer = [h](std::uint8_t fill, std::atomic<int>* bad) {
        const Bytes block(kBlock, fill);
        for (int i = 0; i < kBlocksEach; ++i) {
            if (Port_Write(h, block.data(), kBlock, 10000) != kBlock) ++*bad;
        }
    };
    std::atomic<int> bad{0};
    std::thread a(writer, 0xAA, &bad);
    std::thread b(writer, 0xBB, &bad);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
    ASSERT_TRUE(printer.WaitForBytes(2u * kBlock * kBlocksEach, milliseconds(5000 * kTimingSlack)));
    const Bytes got = printer.Received();
    // Every run of one value is a whole number of blocks.
    std::size_t runStart = 0;
    for (std::size_t i = 1; i <= got.size(); ++i) {
        if (i == got.size() || got[i] != got[runStart]) {
            EXPECT_EQ((i - runStart) % kBlock, 0u) << "a run of " << (i - runStart) << " at "
                                                   << runStart;
            runStart = i;
        }
    }
    Port_Close(h);
}

// Reconnect logic is naturally written in the callbacks: closing from there is safe, fires
// the closed callback once and frees the handle once the callback returned.
TEST_F(TcpHandle, CloseFromTheOwnReceivedOrClosedCallbackIsSafe) {
    struct Row {
        const char* name;
        bool fromClosed;
    };
    const Row rows[] = {{"received", false}, {"closed", true}};
    for (const Row& row : rows) {
        SelfClosing self;
        self.closeFromClosed = row.fromClosed;
        PrinterHandle* h = Open();
        ASSERT_NE(h, nullptr) << row.name;
        self.handle = h;
        ASSERT_EQ(Port_SetClosedCallback(h, &SelfClosing::OnClosed, &self), 1);
        if (!row.fromClosed) {
            ASSERT_EQ(Port_SetReceivedCallback(h, &SelfClosing::OnReceived, &self), 1);
            ASSERT_TRUE(printer.Transmit({0x01, 0x02, 0x03}));
        } else {
            printer.DropConnectionAfter(1);
            ASSERT_EQ(Port_Write(h, "x", 1, 1000), 1);
        }
        ASSERT_TRUE(Eventually([&] { return self.closed.load() > 0; }, milliseconds(3000 * kTimingSlack)))
            << row.name;
        EXPECT_TRUE(Eventually([] { return HandleRegistry::Instance().LiveCount() == 0; },
                               milliseconds(2000)))
            << row.name;
        EXPECT_EQ(Port_Write(h, "x", 1, 100), -1) << row.name;
        Port_Close(h);
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(self.closed.load(), 1) << row.name;
    }
}

// A connection that drops before the caller installed its closed callback is reported when
// the callback is installed.
TEST_F(TcpHandle, ClosedCallbackInstalledAfterTheDropFiresAtOnceAndOnce) {
    PrinterHandle* h = Open();
    ASSERT_NE(h, nullptr);
    printer.Stop();
    // The port's own close is over (its close thread ended) before anyone listens.
    ASSERT_TRUE(Eventually([&] { return HandleObject(h)->tcpPort.ClosersExited() == 1; },
                           milliseconds(3000 * kTimingSlack)));
    EXPECT_EQ(Port_Write(h, "x", 1, 100), -1);
    CallbackRecorder seen;
    ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
    EXPECT_EQ(seen.ClosedCalls(), 1) << "called within the install";
    EXPECT_EQ(seen.ClosedOn(), std::this_thread::get_id());
    ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
    Port_Close(h);
    EXPECT_EQ(seen.ClosedCalls(), 1);
}

TEST(HandleIdentity, AHandleIsNeverGivenOutAgain) {
    TempDir dir;
    const std::string fileA = dir.File("a");
    const std::string fileB = dir.File("b");
    PrinterHandle* a = Port_OpenFile(fileA.c_str());
    ASSERT_NE(a, nullptr);
    Port_Close(a);
    PrinterHandle* b = Port_OpenFile(fileB.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The stale handle reaches nothing: not B's file, not B's close.
    EXPECT_EQ(Port_Write(a, "stale", 5, 100), -1);
    EXPECT_EQ(Pos_ResetPrinter(a), 0);
    Port_Close(a);
    EXPECT_EQ(Port_Write(b, "B", 1, 100), 1);
    Port_Close(b);
    EXPECT_EQ(ReadFileBytes(fileB), (std::vector<unsigned char>{'B'}));

    // Many cycles through the same slot never repeat a value.
    std::vector<PrinterHandle*> seen{a, b};
    for (int i = 0; i < 1000; ++i) {
        PrinterHandle* h = Port_OpenFile(fileA.c_str());
        ASSERT_NE(h, nullptr);
        seen.push_back(h);
        Port_Close(h);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Each write reaches the system: a full device fails the write, a file holds what a write
// reported before anything is closed, and a short write reports what was really stored.
TEST(FilePortWrites, ReportOnlyWhatTheSystemStored) {
    PrinterHandle* full = Port_OpenFile("/dev/full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Port_Write(full, "0123456789", 10, 1000), -1);
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("0 of 10 bytes stored"), std::string::npos)
        << Port_GetLastErrorText();
    EXPECT_EQ(Pos_PrintText(full, "hello"), 0);
    Port_Close(full);

    TempDir dir;
    const std::string path = dir.File("out");
    PrinterHandle* h = Port_OpenFile(path.c_str());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Port_Write(h, "abc", 3, 1000), 3);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<unsigned char>{'a', 'b', 'c'})) << "before close";
    Port_Flush(h);

    // A file size limit stops the write part-way (SIGXFSZ ignored: the write reports EFBIG).
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Bytes block(250, 'x');
    const int stored = Port_Write(h, block.data(), 250, 1000);
    const int after = Port_Write(h, block.data(), 10, 1000);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(stored, 97);
    EXPECT_EQ(after, -1);
    Port_Close(h);
    EXPECT_EQ(ReadFileBytes(path).size(), 100u);
}
