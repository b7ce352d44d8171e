// The threaded port (background reader, ring, close thread), over a real TCP connection to
// the virtual test printer.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "Eventually.h"
#include "VirtualPrinter.h"
#include "io/posix/VKTcpClientIO_posix.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

// Fills the bytes from a seeded linear generator, taking bits 16 to 23 of each state. The same
// seed always gives the same stream, and different seeds give streams that can be told apart.
Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    unsigned state = seed;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

int Occurrences(const std::string& text, const std::string& piece) {
    int count = 0;
    // The search resumes one past each match, so overlapping matches are counted too.
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// CPU time of the whole process, so the reader and close threads are included.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class ThreadIO : public ::testing::Test {
protected:
    // The callbacks are installed before Connect, so the reader reports from its first chunk on.
    void SetUp() override {
        port_ = printer.ListenTcp();
        ASSERT_NE(port_, 0) << printer.LastError();
        io.SetReceivedCallback(&CallbackRecorder::OnReceived, &events);
        io.SetClosedCallback(&CallbackRecorder::OnClosed, &events);
        ASSERT_TRUE(io.Connect(nullptr, "127.0.0.1", port_, 2000)) << io.LastError();
        // Waiting for the accept means each test starts with both ends of the connection up.
        ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, milliseconds(2000)));
    }

    VirtualPrinter printer;
    CallbackRecorder events;  // outlives the port, whose threads report into it
    // Members are destroyed in reverse order, so the port goes first, then the recorder, then the
    // printer.
    VKTcpClientIO_posix io;
    unsigned short port_ = 0;
};

}  // namespace

TEST_F(ThreadIO, UnreadBytesAreReportedAtOnceAndReadLaterInOrder) {
    const Bytes sent = Pattern(3000, 1);
    ASSERT_TRUE(printer.Transmit(sent));
    ASSERT_TRUE(events.WaitForReceived(sent.size(), milliseconds(3000)));
    EXPECT_EQ(events.Received(), sent);
    // Each chunk is reported before it is stored, so the ring may lag a moment behind.
    EXPECT_TRUE(Eventually([&] { return io.BufferedCount() == 3000; }, milliseconds(2000)));

    Bytes read(sent.size());
    // Two reads of 1000 and 2000 bytes return the stream in its original order.
    EXPECT_EQ(io.Read(read.data(), 1000, 1000), 1000);
    EXPECT_EQ(io.Read(read.data() + 1000, 2000, 1000), 2000);
    EXPECT_EQ(read, sent);
    // The count stays at 3000: reading from the ring fires no further callbacks.
    EXPECT_EQ(events.ReceivedCount(), sent.size()) << "Read reports nothing a second time";
}

TEST_F(ThreadIO, FullRingKeepsTheNewestBytesAndTheReaderKeepsReportingAndNoticingHangUps) {
    // A full ring holds kRingSize - 1 bytes, the amount the checks below find buffered.
    const int capacity = VKThreadIO::kRingSize - 1;
    const Bytes sent = Pattern(40000, 2);
    ASSERT_TRUE(printer.Transmit(sent));
    // Nobody reads: every byte still reaches the received callback.
    ASSERT_TRUE(events.WaitForReceived(sent.size(), milliseconds(5000)))
        << "reported " << events.ReceivedCount() << " of " << sent.size();
    EXPECT_EQ(events.Received(), sent);
    // With nobody reading, all but the last capacity bytes are dropped: 40000 - capacity.
    ASSERT_TRUE(Eventually([&] { return io.DroppedCount() == sent.size() - capacity; },
                           milliseconds(2000)))
        << io.DroppedCount();
    EXPECT_EQ(io.BufferedCount(), capacity);

    Bytes kept(static_cast<std::size_t>(capacity));
    EXPECT_EQ(io.Read(kept.data(), capacity, 1000), capacity);
    // What remains is the tail of the stream, so the oldest bytes are the ones dropped.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), sent.end() - capacity)) << "the newest bytes";

    // ClearInput still empties the ring; later bytes are read as usual.
    ASSERT_TRUE(printer.Transmit(Pattern(20000, 3)));
    ASSERT_TRUE(events.WaitForReceived(sent.size() + 20000, milliseconds(5000)));
    // Bytes are reported before they are stored: wait until the last of them is in the ring.
    ASSERT_TRUE(Eventually([&] { return io.DroppedCount() == sent.size() + 20000 - 2u * capacity; },
                           milliseconds(2000)));
    // ClearInput must come after the last byte is stored, or a late byte would land in the emptied
    // ring.
    io.ClearInput();
    EXPECT_EQ(io.BufferedCount(), 0);
    const Bytes reply = {0x12, 0x34};
    ASSERT_TRUE(printer.Transmit(reply));
    Bytes got(2);
    EXPECT_EQ(io.Read(got.data(), 2, 2000), 2);
    EXPECT_EQ(got, reply);

    // Over a full ring the reader still sees the printer hang up.
    ASSERT_TRUE(printer.Transmit(Pattern(17 * 1024, 4)));
    // The ring is full again before the printer stops, so the hang-up is noticed even with no room
    // left.
    ASSERT_TRUE(Eventually([&] { return io.BufferedCount() == capacity; }, milliseconds(5000)));
    printer.Stop();
    EXPECT_TRUE(events.WaitForClosed(1, milliseconds(5000)));
    EXPECT_EQ(events.ClosedCalls(), 1);
}

TEST_F(ThreadIO, ChunkSizeIsBetweenOneAnd1024) {
    struct Row {
        unsigned asked;
        unsigned returned;
        unsigned chunk;
    };
    // A request of 0 returns 0 but leaves a chunk of 1, and requests above 1024 are cut to 1024.
    const Row rows[] = {
        /* 0 */ {0, 0, 1},
        /* 1 */ {1, 1, 1},
        /* 2 */ {64, 64, 64},
        /* 3 */ {1024, 1024, 1024},
        /* 4 */ {5000, 1024, 1024},
    };
    EXPECT_EQ(io.ChunkSize(), 1024u) << "a TCP port reads 1024 bytes at a time";
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        EXPECT_EQ(io.SetChunkSize(rows[i].asked), rows[i].returned) << "row " << i;
        EXPECT_EQ(io.ChunkSize(), rows[i].chunk) << "row " << i;
    }
    // A chunk of one byte still delivers everything, one callback per byte.
    io.SetChunkSize(1);
    ASSERT_TRUE(printer.Transmit({0x10, 0x20}));
    ASSERT_TRUE(events.WaitForReceived(2, milliseconds(2000)));
    const Bytes more = {1, 2, 3, 4, 5};
    const int callsBefore = events.ReceivedCalls();
    ASSERT_TRUE(printer.Transmit(more));
    ASSERT_TRUE(events.WaitForReceived(7, milliseconds(2000)));
    // With a one-byte chunk, five bytes produce five callbacks.
    EXPECT_EQ(events.ReceivedCalls() - callsBefore, 5);
}

TEST_F(ThreadIO, ReadRefusesBadArgumentsAndWaitsWholeSeconds) {
    unsigned char buffer[4];
    struct Row {
        unsigned char* buffer;
        int length;
        int result;
    };
    // A length of 0 returns 0 whatever the buffer is. A null buffer with a length, or a negative
    // length, returns -1. None of these waits.
    const Row rows[] = {
        /* 0 */ {buffer, 0, 0},
        /* 1 */ {nullptr, 0, 0},
        /* 2 */ {nullptr, 4, -1},
        /* 3 */ {buffer, -1, -1},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(io.Read(rows[i].buffer, rows[i].length, 5000), rows[i].result) << "row " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100) * kTimingSlack) << "row " << i;
    }
    // Nothing arrives: a 1000 ms time-out waits until the second after next starts.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(io.Read(buffer, 1, 1000), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds allow a wait from just under one second to just over two, matching the
    // whole-second rounding described above.
    EXPECT_GE(waited, milliseconds(990));
    EXPECT_LT(waited, milliseconds(2100));

    io.SafeClose();
    // A closed port and a port never opened both return -1 at once.
    EXPECT_EQ(io.Read(buffer, 1, 0), -1) << "closed";
    VKTcpClientIO_posix neverOpened;
    EXPECT_EQ(neverOpened.Read(buffer, 1, 0), -1);
}

TEST_F(ThreadIO, PeerThatGoesAwayClosesThePortOnceOnACloseThread) {
    struct Row {
        bool reset;
        const char* receiveMessage;
    };
    const Row rows[] = {
        /* 0 */ {false, "socket recv 0. connection closed. we return -1.\r\n"},
        /* 1 */ {true, "recv failed: 104\n"},  // ECONNRESET
    };
    io.SafeClose();  // the printer serves one connection at a time
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        CallbackRecorder rowEvents;
        VKTcpClientIO_posix port;
        port.SetClosedCallback(&CallbackRecorder::OnClosed, &rowEvents);
        ASSERT_TRUE(port.Connect(nullptr, "127.0.0.1", port_, 2000)) << "row " << i;
        // The drop must reach this connection, not the previous one the printer may still hold.
        ASSERT_TRUE(printer.WaitForConnectionsAccepted(static_cast<int>(i) + 2, milliseconds(10000)))
            << "row " << i;
        ::testing::internal::CaptureStdout();
        // Row 0 closes the connection normally and row 1 resets it. Each must give its own message
        // from the reader.
        printer.DropConnectionAfter(0, rows[i].reset);
        const bool closed = rowEvents.WaitForClosed(1, milliseconds(10000));
        const bool settled = Eventually([&] { return port.ClosersExited() == 1; }, milliseconds(10000));
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(closed && settled) << "row " << i;
        EXPECT_EQ(Occurrences(out, rows[i].receiveMessage), 1) << "row " << i << ": " << out;
        // Each message appears exactly once, showing the port was closed once by a single close
        // thread.
        EXPECT_EQ(Occurrences(out, "StartCloseThread "), 1) << "row " << i << ": " << out;
        EXPECT_EQ(Occurrences(out, "closeThreadFunc  "), 1) << "row " << i << ": " << out;
        // The closed callback runs off the test thread, on the close thread.
        EXPECT_NE(rowEvents.ClosedOn(), std::this_thread::get_id()) << "row " << i;
        EXPECT_FALSE(port.IsOpen()) << "row " << i;
        EXPECT_FALSE(port.ReaderRunning()) << "row " << i;
        EXPECT_EQ(port.ClosersStarted(), 1) << "row " << i;
        EXPECT_FALSE(port.LastError().empty()) << "row " << i;
        // By now the port is already closed, so this SafeClose fires no second callback.
        port.SafeClose();
        EXPECT_EQ(rowEvents.ClosedCalls(), 1) << "row " << i;
        // Waiting for the printer to finish the connection keeps the next row's count aligned.
        ASSERT_TRUE(printer.WaitForConnectionsEnded(static_cast<int>(i) + 2, milliseconds(10000)));
    }
}

TEST_F(ThreadIO, CloseWhileTheReaderWaitsEndsItPromptly) {
    ASSERT_TRUE(io.ReaderRunning());
    ::testing::internal::CaptureStdout();
    std::chrono::steady_clock::duration took{};
    std::thread closer([&] {
        const auto start = std::chrono::steady_clock::now();
        // SafeClose must end the reader's blocking wait promptly, not after a receive time-out.
        io.SafeClose();
        took = std::chrono::steady_clock::now() - start;
    });
    closer.join();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_LT(took, milliseconds(100 * kTimingSlack));
    EXPECT_FALSE(io.ReaderRunning());
    EXPECT_EQ(io.ReadersStarted(), io.ReadersExited());
    EXPECT_EQ(events.ClosedCalls(), 1);
    // A requested close starts no close thread and prints nothing, unlike a peer that goes away.
    EXPECT_EQ(io.ClosersStarted(), 0) << "a requested close is no broken connection";
    EXPECT_EQ(out, "");
    EXPECT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(2000)));
}

TEST_F(ThreadIO, IdlePortUsesNoCpuAndNeverCallsBack) {
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(milliseconds(1000));
    const double used = ProcessCpuSeconds() - before;
    RecordProperty("idle_cpu_ms_per_s", std::to_string(used * 1000.0));
    // Under 5 ms of CPU in an idle second shows the reader blocks in its wait rather than polling.
    EXPECT_LT(used, 0.005 * kTimingSlack) << "CPU seconds used by one idle second";
    EXPECT_EQ(events.ReceivedCalls(), 0);
    EXPECT_EQ(events.ClosedCalls(), 0);
    EXPECT_TRUE(io.IsOpen());
}

TEST_F(ThreadIO, WaitingReadSeesAReplyWellUnderAMillisecond) {
    const unsigned char request[] = {0x10, 0x04, 0x01};
    std::vector<double> microseconds;
    // With 51 rounds, index 25 of the sorted times is the median.
    for (int round = 0; round < 51; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(io.Write(request, 3, 1000), 3) << "round " << round;
        unsigned char reply = 0;
        ASSERT_EQ(io.Read(&reply, 1, 1000), 1) << "round " << round;
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(microseconds.begin(), microseconds.end());
    const double median = microseconds[microseconds.size() / 2];
    RecordProperty("round_trip_median_us", std::to_string(median));
    // The round trip holds two wake-ups (the printer's and the reader's) and the Read's own.
    EXPECT_LT(median, 1000.0 * kTimingSlack);
}

TEST_F(ThreadIO, ReopeningStartsAFreshReaderAndTheCountersKeepMatching) {
    io.SafeClose();
    ASSERT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(2000)));
    ASSERT_TRUE(io.Connect(nullptr, "127.0.0.1", port_, 2000));
    EXPECT_EQ(io.ReadersStarted(), 2);
    EXPECT_EQ(io.ReadersEntered(), 2);
    // The first reader has exited and the second is still running, so started and entered are 2
    // while exited is 1.
    EXPECT_EQ(io.ReadersExited(), 1);
    const unsigned char request[] = {0x10, 0x04, 0x02};
    unsigned char reply = 0;
    // Query writes the request and reads the one-byte reply, which the printer gives as 0x12.
    EXPECT_EQ(io.Query(request, 3, &reply, 1, 1000), 1);
    EXPECT_EQ(reply, 0x12);
    io.SafeClose();
    // The second close ends the second reader and fires the closed callback once more.
    EXPECT_EQ(io.ReadersExited(), 2);
    EXPECT_EQ(events.ClosedCalls(), 2);
}
