// The TCP and UDP ports on real loopback sockets: connecting, options, sends that time out,
// datagrams both ways, and the reset that closes a UDP port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "Eventually.h"
#include "LoopbackSockets.h"
#include "VirtualPrinter.h"
#include "io/posix/VKTcpClientIO_posix.h"
#include "io/posix/VKUdpClientIO_posix.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// The value starts at -1 and the return code is ignored, so a getsockopt that writes nothing shows
// as -1.
int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

// Returns the port in host order. If getsockname fails, the zeroed address gives 0.
unsigned short LocalPortOf(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Network order, comparable with sin_addr.s_addr and with the addresses RecvFrom reports.
std::uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

}  // namespace

TEST(TcpClientPort, ConnectFailsFastWhenRefusedAndWithinItsTimeOutWhenUnanswered) {
    struct Row {
        // In row 0 nothing listens, so the connect is refused at once. In row 1 the listener's
        // full queue leaves the attempt unanswered until the port's own time-out.
        bool unanswered;  // a listener with a full queue; otherwise nothing listens
        unsigned timeoutMs;
        milliseconds atLeast;
        milliseconds below;
        const char* reason;
    };
    const Row rows[] = {
        /* 0 */ {false, 5000, milliseconds(0), milliseconds(500), "connection refused"},
        /* 1 */ {true, 800, milliseconds(780), milliseconds(2000), "no answer within 800 ms"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // The listener is built in every row but used only by the unanswered one.
        FullBacklogListener full;
        const unsigned short port = rows[i].unanswered ? full.Port() : UnusedLoopbackPort(SOCK_STREAM);
        ASSERT_NE(port, 0) << "row " << i;
        VKTcpClientIO_posix io;
        CallbackRecorder events;
        io.SetClosedCallback(&CallbackRecorder::OnClosed, &events);
        const auto start = Clock::now();
        EXPECT_FALSE(io.Connect(nullptr, "127.0.0.1", port, rows[i].timeoutMs)) << "row " << i;
        const auto took = Clock::now() - start;
        EXPECT_GE(took, rows[i].atLeast) << "row " << i;
        // kTimingSlack widens only the upper bound. The lower bound proves row 1 really waited out
        // its 800 ms.
        EXPECT_LT(took, rows[i].below * kTimingSlack) << "row " << i;
        // LastError must name the cause given in the row.
        EXPECT_NE(io.LastError().find(rows[i].reason), std::string::npos) << "row " << i << ": " << io.LastError();
        EXPECT_FALSE(io.IsOpen()) << "row " << i;
        EXPECT_EQ(io.SocketDescriptor(), -1) << "row " << i;
        // A connect that fails leaves no open port, so the closed callback must not fire.
        EXPECT_EQ(events.ClosedCalls(), 0) << "row " << i << ": a port that never opened never closes";
    }
}

TEST(TcpClientPort, RefusesBadTextsAndBindsToTheLocalAddressGiven) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    VKTcpClientIO_posix io;
    // A null or empty remote text is refused before any socket work.
    EXPECT_FALSE(io.Connect(nullptr, nullptr, port, 1000));
    EXPECT_FALSE(io.Connect(nullptr, "", port, 1000));
    EXPECT_FALSE(io.ConnectW(nullptr, nullptr, port, 1000));
    // 300 is no valid octet, so the local address fails at bind, and LastError says so.
    EXPECT_FALSE(io.Connect("300.1.2.3", "127.0.0.1", port, 1000));
    EXPECT_NE(io.LastError().find("bind"), std::string::npos) << io.LastError();
    EXPECT_FALSE(io.IsOpen());

    ASSERT_TRUE(io.ConnectW(u"127.0.0.1", u"127.0.0.1", port, 1000)) << io.LastError();
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ASSERT_EQ(getsockname(io.SocketDescriptor(), reinterpret_cast<sockaddr*>(&local), &size), 0);
    EXPECT_EQ(local.sin_addr.s_addr, LoopbackAddress());
    EXPECT_EQ(IntOption(io.SocketDescriptor(), SOL_SOCKET, SO_KEEPALIVE), 0) << "off unless asked";
}

TEST(TcpClientPort, EveryOptionSetterReachesTheSocketAndFailsWhenClosed) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    VKTcpClientIO_posix io;
    struct Row {
        const char* name;
        std::function<bool()> set;
        std::function<bool(int fd)> check;
    };
    const Row rows[] = {
        /* 0 */ {"linger", [&] { return io.SetLinger(true, 7); },
                 [](int fd) {
                     linger value{};
                     socklen_t size = sizeof value;
                     getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &size);
                     return value.l_onoff == 1 && value.l_linger == 7;
                 }},
        /* 1 */ {"reuse", [&] { return io.SetReuseAddress(true); },
                 [](int fd) { return IntOption(fd, SOL_SOCKET, SO_REUSEADDR) == 1; }},
        /* 2 */ {"send buffer", [&] { return io.SetSendBufferSize(65536); },
                 [](int fd) { return IntOption(fd, SOL_SOCKET, SO_SNDBUF) >= 65536; }},
        /* 3 */ {"receive buffer", [&] { return io.SetReceiveBufferSize(32768); },
                 [](int fd) { return IntOption(fd, SOL_SOCKET, SO_RCVBUF) >= 32768; }},
        /* 4 */ {"receive time-out", [&] { return io.SetReceiveTimeout(1500); },
                 [](int fd) {
                     timeval value{};
                     socklen_t size = sizeof value;
                     getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, &size);
                     // 1500 ms is stored as 1 s plus about 500000 µs. A 10 ms margin either way is
                     // allowed.
                     return value.tv_sec == 1 && value.tv_usec > 490000 && value.tv_usec < 510000;
                 }},
        /* 5 */ {"send time-out", [&] { return io.SetSendTimeout(250); },
                 [](int fd) {
                     timeval value{};
                     socklen_t size = sizeof value;
                     getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, &size);
                     // The system keeps it in clock ticks: near enough counts.
                     return value.tv_sec == 0 && value.tv_usec > 240000 && value.tv_usec < 260000;
                 }},
        /* 6 */ {"keep-alive", [&] { return io.SetKeepAlive(true); },
                 [](int fd) { return IntOption(fd, SOL_SOCKET, SO_KEEPALIVE) == 1; }},
        /* 7 */ {"keep-alive values", [&] { return io.SetKeepAliveValues(true, 1500, 2500, 3); },
                 [](int fd) {
                     // The keep-alive milliseconds reach the socket as whole seconds, 1500 as 2
                     // and 2500 as 3; the probe count of 3 is not read back.
                     return IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE) == 2 &&
                            IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL) == 3;
                 }},
        /* 8 */ {"bind after connect", [&] { return io.Bind("127.0.0.1", 0); },
                 [](int) { return false; }},  // the system refuses a second bind
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Before Connect there is no socket, so every setter, the bind included, must return
        // false.
        EXPECT_FALSE(rows[i].set()) << "row " << i << " (" << rows[i].name << ") on a closed port";
    }
    ASSERT_TRUE(io.Connect(nullptr, "127.0.0.1", port, 1000));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Row 8 alone is expected to fail on the open port, and it has no check to run.
        const bool expected = i != 8;
        EXPECT_EQ(rows[i].set(), expected) << "row " << i << " (" << rows[i].name << ") " << io.LastError();
        if (expected) {
            EXPECT_TRUE(rows[i].check(io.SocketDescriptor())) << "row " << i << " (" << rows[i].name << ")";
        }
    }
}

TEST(TcpClientPort, SendsThatCannotFinishReturnTheCountSentWithinTheirTimeOut) {
    VirtualPrinter printer;
    // Recording is off, so the printer does not store 64 MiB of test data.
    printer.SetRecording(false);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    // With the printer no longer reading, both sides' buffers fill and the sends below cannot
    // finish.
    printer.SetReading(false);
    VKTcpClientIO_posix io;
    ASSERT_TRUE(io.Connect(nullptr, "127.0.0.1", port, 1000));
    // 64 MiB is far more than the socket buffers hold, so each send stops at its time-out.
    const Bytes big(64u << 20, 0x41);
    struct Row {
        const char* how;
        std::function<int()> send;
        milliseconds atLeast;
    };
    const Row rows[] = {
        /* 0 */ {"WriteRaw", [&] { return io.WriteRaw(big.data(), static_cast<int>(big.size()), 400); },
                 milliseconds(400)},
        /* 1 */ {"Send", [&] { return io.Send(big.data(), static_cast<int>(big.size())); },
                 milliseconds(300)},
    };
    // Set before either row runs, since the Send row depends on it.
    ASSERT_TRUE(io.SetSendTimeout(300));
    std::size_t total = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto start = Clock::now();
        const int sent = rows[i].send();
        const auto took = Clock::now() - start;
        EXPECT_GE(sent, 0) << "row " << i << " (" << rows[i].how << ")";
        EXPECT_LT(sent, static_cast<int>(big.size())) << "row " << i;
        EXPECT_GE(took, rows[i].atLeast) << "row " << i;
        EXPECT_LT(took, rows[i].atLeast + milliseconds(1000) * kTimingSlack) << "row " << i;
        EXPECT_TRUE(io.IsOpen()) << "row " << i << ": a time-out leaves the port open";
        // Sums what actually left. Once the printer reads again, exactly that many bytes must
        // arrive, which shows the partial counts are true.
        total += static_cast<std::size_t>(std::max(sent, 0));
    }
    EXPECT_GT(total, 0u);
    printer.SetReading(true);
    EXPECT_TRUE(printer.WaitForBytes(total, milliseconds(5000)));
    const unsigned char one = 1;
    // After the time-outs the connection still carries data. Once SafeClose has run, every call
    // returns -1.
    EXPECT_EQ(io.WriteRaw(&one, 1, 1000), 1) << "the port works on";
    io.SafeClose();
    EXPECT_EQ(io.WriteRaw(&one, 1, 1000), -1);
    EXPECT_EQ(io.Send(&one, 1), -1);
    EXPECT_EQ(io.Recv(nullptr, 0), -1);
}

TEST(TcpClientPort, CloseWakesAWriteWaitingForRoom) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    printer.SetReading(false);
    VKTcpClientIO_posix io;
    ASSERT_TRUE(io.Connect(nullptr, "127.0.0.1", port, 1000));
    const Bytes big(64u << 20, 0x42);
    int sent = 0;
    Clock::time_point returned;
    std::thread writer([&] {
        // The write is given no time-out, so only the close can end it once the buffers are full.
        sent = io.WriteRaw(big.data(), static_cast<int>(big.size()), 0);  // no time-out
        returned = Clock::now();
    });
    // The 200 ms pause lets the writer fill the buffers and block before the close.
    std::this_thread::sleep_for(milliseconds(200));
    const auto closing = Clock::now();
    io.SafeClose();
    writer.join();
    // The blocked write must return within 200 ms (times the slack) of the close.
    EXPECT_LT(returned - closing, milliseconds(200) * kTimingSlack);
    EXPECT_GT(sent, 0) << "what went out before the close is reported";
    EXPECT_LT(sent, static_cast<int>(big.size()));
}

TEST(UdpClientPort, PreparedSocketsExchangeDatagramsWithSenderAddresses) {
    VKUdpClientIO_posix a;
    VKUdpClientIO_posix b;
    // Binding to port 0 lets the system choose; LocalPortOf reads the choice back in host order.
    ASSERT_TRUE(a.Prepare("127.0.0.1", 0, nullptr, 0)) << a.LastError();
    ASSERT_TRUE(b.PrepareW(u"127.0.0.1", 0, u"127.0.0.1", 9)) << b.LastError();
    const unsigned short portA = LocalPortOf(a.SocketDescriptor());
    const unsigned short portB = LocalPortOf(b.SocketDescriptor());
    // The receive time-outs turn a lost datagram into a failed check instead of a hung test.
    ASSERT_TRUE(a.SetReceiveTimeout(2000));
    ASSERT_TRUE(b.SetReceiveTimeout(2000));

    const unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
    // SendTo takes a network-order address and a host-order port. RecvFrom reports the sender's
    // port in network order, hence the ntohs calls below.
    EXPECT_EQ(a.SendTo(hello, 5, LoopbackAddress(), portB), 5);
    unsigned char buffer[64] = {};
    std::uint32_t from = 0;
    unsigned short fromPort = 0;
    EXPECT_EQ(b.RecvFrom(buffer, sizeof buffer, &from, &fromPort), 5);
    EXPECT_EQ(Bytes(buffer, buffer + 5), Bytes(hello, hello + 5));
    EXPECT_EQ(from, LoopbackAddress());
    EXPECT_EQ(ntohs(fromPort), portA);

    EXPECT_EQ(b.SendTo(hello, 2, from, ntohs(fromPort)), 2);
    EXPECT_EQ(a.RecvFrom(buffer, sizeof buffer, nullptr, nullptr), 2);

    // Nothing comes: 0 once the receive time-out has passed.
    ASSERT_TRUE(a.SetReceiveTimeout(150));
    const auto start = Clock::now();
    // When the receive time-out passes, RecvFrom returns 0 rather than an error.
    EXPECT_EQ(a.RecvFrom(buffer, sizeof buffer, nullptr, nullptr), 0);
    EXPECT_GE(Clock::now() - start, milliseconds(150));
    EXPECT_TRUE(a.SetBroadcast(true));
    EXPECT_EQ(IntOption(a.SocketDescriptor(), SOL_SOCKET, SO_BROADCAST), 1);
    // Prepare starts no reader thread, so Read has nothing to take from and returns -1.
    EXPECT_EQ(a.Read(buffer, 1, 0), -1) << "a prepared socket has no reader";
}

TEST(UdpClientPort, OpenProbesTheRemoteAndThenTalksToIt) {
    // A plain socket plays the remote. Its 2 s receive time-out keeps a missing probe from hanging
    // the test.
    const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = LoopbackAddress();
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const unsigned short peerPort = LocalPortOf(peer);
    timeval wait{2, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    VKUdpClientIO_posix io;
    CallbackRecorder events;
    io.SetReceivedCallback(&CallbackRecorder::OnReceived, &events);
    // Open sends a one-byte probe to the remote before the port is used.
    ASSERT_TRUE(io.Open(nullptr, 0, "127.0.0.1", peerPort)) << io.LastError();
    EXPECT_EQ(io.ChunkSize(), 1024u);

    unsigned char buffer[16] = {};
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // The probe's source address is kept so the reply goes to the port's own socket.
    ASSERT_EQ(recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize), 1);
    EXPECT_EQ(buffer[0], 0x00) << "the probe";

    const unsigned char reply[] = {'a', 'b', 'c'};
    ASSERT_EQ(sendto(peer, reply, 3, 0, reinterpret_cast<sockaddr*>(&from), fromSize), 3);
    unsigned char read[3] = {};
    // Bytes from the remote reach both Read and the received callback.
    EXPECT_EQ(io.Read(read, 3, 2000), 3);
    EXPECT_EQ(Bytes(read, read + 3), Bytes(reply, reply + 3));
    EXPECT_EQ(events.Received(), Bytes(reply, reply + 3));

    const unsigned char request[] = {'x', 'y'};
    EXPECT_EQ(io.Write(request, 2, 1000), 2);
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 2);
    io.SafeClose();
    close(peer);
}

TEST(UdpClientPort, ReaderClosesAPortWhoseRemoteIsUnreachable) {
    const unsigned short nobody = UnusedLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(nobody, 0);
    VKUdpClientIO_posix io;
    CallbackRecorder events;
    io.SetClosedCallback(&CallbackRecorder::OnClosed, &events);
    ::testing::internal::CaptureStdout();
    // Open still succeeds and sends the probe. The unreachable remote surfaces afterwards as a
    // refused error, which the reader answers by closing the port.
    ASSERT_TRUE(io.Open(nullptr, 0, "127.0.0.1", nobody)) << "the probe is sent all the same";
    const bool closed = events.WaitForClosed(1, milliseconds(3000));
    // Besides the callback, the close thread must have exited before its log output and state are
    // checked.
    const bool settled = Eventually([&] { return io.ClosersExited() == 1; }, milliseconds(3000));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(closed && settled);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_NE(io.LastError().find("refused"), std::string::npos) << io.LastError();
    // The close is expected to go through the close thread, which logs its name.
    EXPECT_NE(out.find("StartCloseThread"), std::string::npos) << out;
}

TEST(UdpClientPort, RefusesAddressesThatAreNotIPv4) {
    struct Row {
        const char* local;
        const char* remote;
    };
    // Only dotted IPv4 text is accepted: an out-of-range octet, a host name, a null remote and a
    // three-part local address are all refused.
    const Row rows[] = {
        /* 0 */ {nullptr, "300.0.0.1"},
        /* 1 */ {nullptr, "printer.local"},  // no name resolution for UDP
        /* 2 */ {nullptr, nullptr},
        /* 3 */ {"1.2.3", "127.0.0.1"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        VKUdpClientIO_posix io;
        EXPECT_FALSE(io.Open(rows[i].local, 0, rows[i].remote, 5100)) << "row " << i;
        EXPECT_FALSE(io.IsOpen()) << "row " << i;
        EXPECT_FALSE(io.LastError().empty()) << "row " << i;
    }
}
