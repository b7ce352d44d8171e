// The virtual test printer, driven by a plain socket client and a plain terminal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackSockets.h"
#include "VirtualPrinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

// Every reply is unique, so a reply in the wrong place shows.
void ConfigureDistinctReplies(VirtualPrinter& printer) {
    printer.SetStatusBytes({0xA1, 0xA2, 0xA3, 0xA4});
    printer.SetBufferReply(0xB0, milliseconds(0));
    printer.SetPrintResult(VirtualPrinter::kPrinted, 0xEE);
}

}  // namespace

// Each row's parts are sent and then a DLE EOT 1 marker, and the test reads exactly the row's
// reply plus the marker's A1. A reply that is missing, extra or out of order shifts those bytes,
// so the comparison catches it.
TEST(VirtualPrinter, AnswersEachRequestOnceAndRecordsEveryByte) {
    struct Row {
        std::vector<Bytes> parts;  // sent one after another
        Bytes reply;               // expected before the closing DLE EOT 1 answer (A1)
    };
    // Row 7 puts DLE EOT 1 inside the index bytes of GS ( H; it comes back echoed in the reply and
    // draws no A1 of its own. Row 8 differs from row 4 only in its seventh byte and gets no reply.
    const Row rows[] = {
        /* 0 */ {{{0x10, 0x04, 0x01}}, {0xA1}},
        /* 1 */ {{{0x10, 0x04, 0x04}}, {0xA4}},
        /* 2 */ {{{0x10, 0x04, 0x05}}, {}},  // n out of range: not a request
        /* 3 */ {{{0x1D, 0x72, 0x01}}, {0xB0}},
        /* 4 */ {{{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x01, 0x00, 0x00, 0x00}},
                 {0x37, 0x22, 0x01, 0x00, 0x00, 0x00, 0xEE}},
        /* 5 */ {{{0x10}, {0x04}, {0x02}}, {0xA2}},  // split over three writes
        /* 6 */ {{{0x1B, 0x40, 0x10, 0x10, 0x04, 0x03}}, {0xA3}},  // a false start first
        /* 7 */ {{{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x10, 0x04, 0x01, 0x00}},
                 {0x37, 0x22, 0x10, 0x04, 0x01, 0x00, 0xEE}},  // index holds DLE EOT 1
        /* 8 */ {{{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x31, 0x01, 0x00, 0x00, 0x00}}, {}},
    };
    VirtualPrinter printer;
    ConfigureDistinctReplies(printer);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    RawTcpClient client;
    ASSERT_TRUE(client.Connect(port));
    Bytes everything;
    // One connection serves every row in turn, so state left by one row, such as a half-parsed
    // request, carries into the next.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        for (const Bytes& part : rows[i].parts) {
            ASSERT_TRUE(client.Send(part)) << "row " << i;
            everything.insert(everything.end(), part.begin(), part.end());
        }
        // Rows that expect nothing would give the test nothing to wait for; the marker's A1 shows
        // the printer has handled the row before the next one is sent.
        const Bytes marker = {0x10, 0x04, 0x01};
        ASSERT_TRUE(client.Send(marker)) << "row " << i;
        everything.insert(everything.end(), marker.begin(), marker.end());
        Bytes expected = rows[i].reply;
        expected.push_back(0xA1);
        // Reading exactly expected.size() bytes leaves any surplus reply unread for the check
        // after the loop.
        EXPECT_EQ(client.Receive(expected.size(), milliseconds(2000)), expected) << "row " << i;
    }
    // A short wait that returns no byte shows no reply trails the last marker.
    EXPECT_TRUE(client.Receive(1, milliseconds(50)).empty()) << "no reply left over";
    // The recording may lag behind the replies, so the test waits until every sent byte is counted
    // before comparing.
    ASSERT_TRUE(printer.WaitForBytes(everything.size(), milliseconds(2000)));
    // Requests that drew no answer and every marker are recorded too, byte for byte in the order
    // sent.
    EXPECT_EQ(printer.Received(), everything);
}

TEST(VirtualPrinter, SilentPrinterRecordsButNeverAnswers) {
    VirtualPrinter printer;
    printer.SetSilent(true);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    RawTcpClient client;
    ASSERT_TRUE(client.Connect(port));
    const Bytes requests = {0x10, 0x04, 0x01, 0x1D, 0x72, 0x01};
    ASSERT_TRUE(client.Send(requests));
    // The wait ensures the printer has taken both requests before the 200 ms silence check, so
    // that silence is not just a request not yet read.
    ASSERT_TRUE(printer.WaitForBytes(requests.size(), milliseconds(2000)));
    EXPECT_TRUE(client.Receive(1, milliseconds(200)).empty());
    EXPECT_EQ(printer.Received(), requests);
}

TEST(VirtualPrinter, BufferReplyWaitsForItsDelay) {
    VirtualPrinter printer;
    printer.SetBufferReply(0x5A, milliseconds(300));
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    RawTcpClient client;
    ASSERT_TRUE(client.Connect(port));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Send({0x1D, 0x72, 0x01}));
    // A status request meanwhile is answered at once, ahead of the delayed reply.
    ASSERT_TRUE(client.Send({0x10, 0x04, 0x02}));
    // The status request is sent second but its answer 0x12 arrives first; that value is what DLE
    // EOT 2 gives without SetStatusBytes.
    EXPECT_EQ(client.Receive(2, milliseconds(3000)), (Bytes{0x12, 0x5A}));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound shows the 300 ms delay was kept, and the upper bound shows the reply was not
    // held much longer.
    EXPECT_GE(elapsed, milliseconds(300));
    EXPECT_LT(elapsed, milliseconds(2000));
}

TEST(VirtualPrinter, StoppedReadingHoldsBytesBackUntilItReadsAgain) {
    VirtualPrinter printer;
    // Recording is off so up to 64 MiB of filler is counted without being stored.
    printer.SetRecording(false);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    // Reading stops before the client connects, so no byte is read before the buffers fill.
    printer.SetReading(false);
    RawTcpClient client;
    ASSERT_TRUE(client.Connect(port));
    // Write without waiting until the buffers on both sides are full.
    const Bytes chunk(1 << 16, 0x55);
    size_t sent = 0;
    // 1024 writes of 64 KiB cap the total at 64 MiB. MSG_DONTWAIT makes send fail with EAGAIN once
    // both kernel buffers are full, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    for (int i = 0; i < 1024; ++i) {  // at most 64 MiB
        const ssize_t n = send(client.Fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
            break;
        }
        sent += static_cast<size_t>(n);
    }
    ASSERT_GT(sent, 0u);
    // If all 64 MiB went through, the printer must have been reading, and the stall being tested
    // never happened.
    ASSERT_LT(sent, 1024u * chunk.size()) << "the writer never stalled";
    EXPECT_EQ(printer.ReceivedCount(), 0u);
    printer.SetReading(true);
    // Once reading resumes, every byte the kernel accepted must still arrive; none is lost while
    // held back.
    EXPECT_TRUE(printer.WaitForBytes(sent, milliseconds(5000)));
    EXPECT_EQ(printer.ReceivedCount(), sent);
    EXPECT_TRUE(printer.Received().empty()) << "recording was off";
}

TEST(VirtualPrinter, DropsTheConnectionAfterTheGivenBytesAndTakesTheNextClient) {
    struct Row {
        bool reset;
        bool closedExpected;  // an orderly end; otherwise a reset
    };
    const Row rows[] = {
        /* 0 */ {false, true},
        /* 1 */ {true, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        VirtualPrinter printer;
        const unsigned short port = printer.ListenTcp();
        ASSERT_NE(port, 0) << "row " << i;
        // Of the 8 bytes sent, only the first 5 are taken before the drop. With reset set, the
        // client sees ECONNRESET instead of an orderly end of stream.
        printer.DropConnectionAfter(5, rows[i].reset);
        RawTcpClient client;
        ASSERT_TRUE(client.Connect(port)) << "row " << i;
        ASSERT_TRUE(client.Send({1, 2, 3, 4, 5, 6, 7, 8})) << "row " << i;
        bool closed = false;
        int error = 0;
        // Both kinds of drop return no data; only the closed and error outputs tell them apart.
        EXPECT_TRUE(client.Receive(1, milliseconds(2000), &closed, &error).empty()) << "row " << i;
        EXPECT_EQ(closed, rows[i].closedExpected) << "row " << i;
        EXPECT_EQ(error, rows[i].closedExpected ? 0 : ECONNRESET) << "row " << i;
        EXPECT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(2000))) << "row " << i;
        EXPECT_EQ(printer.Received(), (Bytes{1, 2, 3, 4, 5})) << "row " << i;

        // The same port accepts a fresh client after the drop, and DLE EOT 3 gets the default
        // status byte 0x12.
        RawTcpClient next;
        ASSERT_TRUE(next.Connect(port)) << "row " << i;
        ASSERT_TRUE(next.Send({0x10, 0x04, 0x03})) << "row " << i;
        EXPECT_EQ(next.Receive(1, milliseconds(2000)), (Bytes{0x12})) << "row " << i;
        EXPECT_EQ(printer.ConnectionsAccepted(), 2) << "row " << i;
    }
}

TEST(VirtualPrinter, TransmitsBytesOfItsOwnAccord) {
    VirtualPrinter printer;
    // Transmit fails while no client is connected.
    EXPECT_FALSE(printer.Transmit({1})) << "no client yet";
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    RawTcpClient client;
    ASSERT_TRUE(client.Connect(port));
    // Transmit needs an accepted client, so the test waits for the accept rather than racing the
    // connect.
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, milliseconds(2000)));
    ASSERT_TRUE(printer.Transmit({0x14, 0x00, 0x00, 0x0F}));
    EXPECT_EQ(client.Receive(4, milliseconds(2000)), (Bytes{0x14, 0x00, 0x00, 0x0F}));
}

TEST(VirtualPrinter, PseudoTerminalAnswersAndItsDropLooksLikeAnUnpluggedDevice) {
    VirtualPrinter printer;
    // With these bytes, DLE EOT 4 is answered with 0x0C.
    printer.SetStatusBytes({0x16, 0x12, 0x12, 0x0C});
    const std::string path = printer.OpenPseudoTerminal();
    ASSERT_FALSE(path.empty()) << printer.LastError();
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    const unsigned char request[] = {0x10, 0x04, 0x04, 0x0A, 0x0D};  // CR/LF pass unchanged
    ASSERT_EQ(write(fd, request, sizeof request), static_cast<ssize_t>(sizeof request));
    pollfd pfd{fd, POLLIN, 0};
    // The reply is awaited with poll so a missing answer fails after 2 seconds instead of blocking
    // the read.
    ASSERT_EQ(poll(&pfd, 1, 2000), 1);
    unsigned char reply = 0;
    ASSERT_EQ(read(fd, &reply, 1), 1);
    EXPECT_EQ(reply, 0x0C);
    ASSERT_TRUE(printer.WaitForBytes(sizeof request, milliseconds(2000)));
    EXPECT_EQ(printer.Received(), Bytes(request, request + sizeof request));

    // A count of 0 drops the terminal session at once; the wait below confirms it counts as ended.
    printer.DropConnectionAfter(0);
    ASSERT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(2000)));
    // After the drop, the open terminal reports POLLHUP or POLLERR, as a reader of a vanished
    // device would see.
    ASSERT_EQ(poll(&pfd, 1, 2000), 1);
    EXPECT_NE(pfd.revents & (POLLHUP | POLLERR), 0) << "revents " << pfd.revents;
    close(fd);
}

TEST(VirtualPrinter, WaitForBytesGivesUpAtItsTimeOut) {
    VirtualPrinter printer;
    ASSERT_NE(printer.ListenTcp(), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(printer.WaitForBytes(1, milliseconds(100)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
    // A second ListenTcp on the same printer returns 0.
    EXPECT_EQ(printer.ListenTcp(), 0) << "one listener per printer";
    printer.Stop();
    printer.Stop();  // twice is harmless
}

// Clients that connect in a burst all complete their connect at once, though the printer
// takes them one at a time: the listen backlog holds them.
TEST(VirtualPrinter, BurstOfConnectsAllCompleteWhileTheFirstIsServed) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    // 300 non-blocking connects are started without any accept in between. Each returns 0 or
    // EINPROGRESS, and completion is checked afterwards.
    constexpr int kClients = 300;
    std::vector<int> fds;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << "client " << i;
        fds.push_back(fd);
        const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << "client " << i << ": " << errno;
    }
    // A dropped SYN is retried only after a second or more: well within this wait, every
    // connect completes at once or not for seconds.
    const auto end = std::chrono::steady_clock::now() + milliseconds(900);
    int connected = 0;
    for (int fd : fds) {
        pollfd wait{fd, POLLOUT, 0};
        int error = -1;
        socklen_t size = sizeof error;
        // Every socket shares one deadline. The time left is clamped at 0 because a negative poll
        // timeout would wait forever.
        const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
        // POLLOUT alone is not enough: SO_ERROR must be 0, or a refused connect would count as
        // connected.
        if (::poll(&wait, 1, static_cast<int>(std::max<long long>(0, left.count()))) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0) {
            ++connected;
        }
    }
    EXPECT_EQ(connected, kClients);
    for (int fd : fds) ::close(fd);
}

// What a connection records is bounded; the count still covers every byte, and the next
// connection records afresh.
TEST(VirtualPrinter, RecordsAtMostTheLimitPerConnection) {
    VirtualPrinter printer;
    // A limit of 4 keeps only the first four bytes of each connection.
    printer.SetRecordLimit(4);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    for (int round = 1; round <= 2; ++round) {
        RawTcpClient client;
        ASSERT_TRUE(client.Connect(port)) << "round " << round;
        ASSERT_TRUE(client.Send({1, 2, 3, 4, 5, 6, 7, 8, 9})) << "round " << round;
        // The byte count runs across connections, so it reaches 9 after the first round and 18
        // after the second.
        ASSERT_TRUE(printer.WaitForBytes(9u * round, milliseconds(2000))) << "round " << round;
        // Closing ends the connection, so the next round's client starts a new recording.
        client.Close();
        ASSERT_TRUE(printer.WaitForConnectionsEnded(round, milliseconds(2000))) << "round " << round;
    }
    // Each connection's first four bytes are kept, one after the other.
    EXPECT_EQ(printer.Received(), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(printer.ReceivedCount(), 18u);
}

// Served at once, each client has its own replies; one that says nothing holds up no one
// and is dropped after the idle time-out, and the observer hears why.
TEST(VirtualPrinter, ServesSeveralClientsAtOnceAndDropsAnIdleOne) {
    // Declared before the printer: its observer runs until the printer is gone.
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<int> idleDropped;
    VirtualPrinter printer;
    // Two clients can be served at once, so the silent one does not block the busy one.
    printer.SetMaxClients(2);
    printer.SetIdleTimeout(milliseconds(500));
    // The observer only records idle drops under the mutex, then wakes the waiter below.
    printer.SetStreamObserver([&](const VirtualPrinter::StreamEvent& event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (event.kind == VirtualPrinter::StreamEvent::Kind::Disconnected && event.idle)
            idleDropped.push_back(event.connection);
        heard.notify_all();
    });
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    RawTcpClient silent, busy;
    ASSERT_TRUE(silent.Connect(port));
    ASSERT_TRUE(silent.Send({0x10, 0x04}));  // half a request, never finished
    // Waiting for the first accept makes the silent client connection 1, which the last check
    // relies on.
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, milliseconds(2000)));
    ASSERT_TRUE(busy.Connect(port));
    ASSERT_TRUE(busy.Send({0x10, 0x04, 0x01}));
    // The 400 ms limit is below the 500 ms idle time-out, so this answer cannot have waited for
    // the silent client to be dropped.
    EXPECT_EQ(busy.Receive(1, milliseconds(400)), (Bytes{0x16})) << "the second client was not served at once";
    // The silent client sent half a request and nothing more, so it is the one dropped for
    // idleness.
    ASSERT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(3000)));
    bool closed = false;
    EXPECT_TRUE(silent.Receive(1, milliseconds(2000), &closed).empty());
    EXPECT_TRUE(closed) << "the idle client's connection ended";
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, milliseconds(2000), [&] { return !idleDropped.empty(); }))
        << "the observer heard of no idle drop";
    // Connections are numbered from 1 in accept order, so the idle one is the first.
    EXPECT_EQ(idleDropped.front(), 1);
}
