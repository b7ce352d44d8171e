// The Windows transports against real peers: Winsock sockets made here on loopback, the Linux
// virtual test printer (PRINTERTEST_TCP_PORT), a pseudo-terminal printer behind a COM name
// (PRINTERTEST_COM), two faulty ones behind other COM names (one hangs up, one stops reading)
// and a raw queue of a private cupsd (PRINTERTEST_QUEUE), all started by run-with-peers.sh.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vkprinter.h"
#include "io/PlatformPorts.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

template <typename Predicate>
bool Eventually(Predicate done, int timeoutMs = 5000) {
    const auto start = Clock::now();
    while (!done()) {
        if (MillisecondsSince(start) > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

class Winsock : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};
const auto* const kWinsock = ::testing::AddGlobalTestEnvironment(new Winsock);

// A socket of this test, closed at the end of its scope.
class Socket {
public:
    explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
    ~Socket() { Reset(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }
    void Reset(SOCKET s = INVALID_SOCKET) {
        if (s_ != INVALID_SOCKET) closesocket(s_);
        s_ = s;
    }

private:
    SOCKET s_;
};

// A socket bound to 127.0.0.1 on a port the system picks; its port in host order.
unsigned short BindLoopback(SOCKET s) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    int length = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// A listening TCP socket on loopback.
struct Listener {
    Socket socket{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
    unsigned short port = 0;
    Listener() {
        port = BindLoopback(socket.get());
        if (port) listen(socket.get(), 4);
    }
    SOCKET Accept() { return accept(socket.get(), nullptr, nullptr); }
};

int EnvPort(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

std::string LastErrorText() {
    const char* text = Port_GetLastErrorText();
    return text ? text : "";
}

// ---------------------------------------------------------------------------------------- TCP

TEST(WindowsTcp, StatusQueryAndPrintReachTheVirtualPrinter) {
    const int port = EnvPort("PRINTERTEST_TCP_PORT");
    if (!port) GTEST_SKIP() << "PRINTERTEST_TCP_PORT not set (run-with-peers.sh sets it)";
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", static_cast<unsigned short>(port), 3000);
    ASSERT_NE(h, nullptr) << LastErrorText();
    // The printer was started with the status answers 16,0C,0C,0C.
    EXPECT_EQ(Pos_QueryPrinterStatus(h, 3000), 0x0C0C0C16);
    EXPECT_EQ(Pos_PrintText(h, "Hello from Windows\n"), 1);
    EXPECT_EQ(Pos_FeedLines(h, 3), 1);
    Port_Close(h);
}

TEST(WindowsTcp, RefusedAndUnknownPeersSayWhy) {
    unsigned short closedPort = 0;
    {
        Listener gone;
        closedPort = gone.port;
    }
    ASSERT_NE(closedPort, 0);
    struct Row {
        const char* host;
        unsigned short port;
        int code;
        const char* words;
    } rows[] = {
        /* 0 */ {"127.0.0.1", closedPort, VK_ERR_CONNECTION_REFUSED, "connection refused"},
        /* 1 */ {"no-such-printer.invalid", 9100, VK_ERR_HOST_UNKNOWN, "cannot find the host"},
    };
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(Port_OpenTcp(rows[i].host, rows[i].port, 3000), nullptr) << "row " << i;
        EXPECT_LT(MillisecondsSince(start), 4000) << "row " << i;
        EXPECT_EQ(Port_GetLastError(), rows[i].code) << "row " << i << ": " << LastErrorText();
        EXPECT_NE(LastErrorText().find(rows[i].words), std::string::npos)
            << "row " << i << ": " << LastErrorText();
    }
}

// A host on the namespace's veth network that never answers: the connect ends at its
// time-out, not at the system's (which is minutes).
TEST(WindowsTcp, ConnectToASilentHostEndsAtItsTimeOut) {
    const char* address = std::getenv("PRINTERTEST_DISCOVERY_ADDRESS");
    if (!address) GTEST_SKIP() << "PRINTERTEST_DISCOVERY_ADDRESS not set (no veth network)";
    const auto start = Clock::now();
    EXPECT_EQ(Port_OpenTcp("10.77.0.99", 9100, 1000), nullptr);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 2500);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_TIMED_OUT) << LastErrorText();
    EXPECT_NE(LastErrorText().find("no answer within 1000 ms"), std::string::npos)
        << LastErrorText();
}

TEST(WindowsTcp, ConnectFromALocalAddress) {
    Listener listener;
    ASSERT_NE(listener.port, 0);
    PrinterHandle* h = Port_OpenTcpFrom("127.0.0.1", listener.port, "127.0.0.1", 3000);
    ASSERT_NE(h, nullptr) << LastErrorText();
    Socket peer(listener.Accept());
    sockaddr_in from{};
    int length = sizeof from;
    ASSERT_EQ(getpeername(peer.get(), reinterpret_cast<sockaddr*>(&from), &length), 0);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    Port_Close(h);
    // An address this computer does not have cannot be bound.
    EXPECT_EQ(Port_OpenTcpFrom("127.0.0.1", listener.port, "192.0.2.7", 3000), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_UNREACHABLE) << LastErrorText();
}

std::atomic<int> closedCalls{0};
void CountClose(void*) { closedCalls.fetch_add(1); }

std::vector<unsigned char> received;
std::atomic<int> receivedCount{0};
int RecordReceived(const unsigned char* bytes, int count, void*) {
    received.insert(received.end(), bytes, bytes + count);
    receivedCount.fetch_add(count);
    return 0;
}

TEST(WindowsTcp, BytesFromThePeerAndItsHangUpReachTheCallbacks) {
    Listener listener;
    ASSERT_NE(listener.port, 0);
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", listener.port, 3000);
    ASSERT_NE(h, nullptr) << LastErrorText();
    Socket peer(listener.Accept());
    ASSERT_NE(peer.get(), INVALID_SOCKET);
    closedCalls = 0;
    receivedCount = 0;
    received.clear();
    Port_SetReceivedCallback(h, RecordReceived, nullptr);
    Port_SetClosedCallback(h, CountClose, nullptr);

    const char answer[] = "\x12\x34\x56";
    ASSERT_EQ(send(peer.get(), answer, 3, 0), 3);
    ASSERT_TRUE(Eventually([] { return receivedCount.load() == 3; }));
    EXPECT_EQ(received, (std::vector<unsigned char>{0x12, 0x34, 0x56}));

    peer.Reset();
    ASSERT_TRUE(Eventually([] { return closedCalls.load() == 1; }));
    Sleep(300);
    EXPECT_EQ(closedCalls.load(), 1);
    Port_Close(h);
}

// A printer that talks back while a job streams (and at its end) must still get all of it:
// closing with its words unread must not reset the connection and cut the job short. The
// peer reads until the end of the stream, as a printer does, then closes.
TEST(WindowsTcp, EveryJobArrivesWholeWhenThePrinterTalksBack) {
    Listener listener;
    ASSERT_NE(listener.port, 0);
    constexpr int kJobs = 20;
    constexpr int kSize = 300 * 1024;
    std::vector<unsigned char> job(kSize);
    for (int i = 0; i < kSize; ++i) job[i] = static_cast<unsigned char>(0x20 + (i * 7) % 0x5f);
    for (int job_number = 0; job_number < kJobs; ++job_number) {
        PrinterHandle* h = Port_OpenTcp("127.0.0.1", listener.port, 3000);
        ASSERT_NE(h, nullptr) << LastErrorText();
        std::atomic<long long> taken{-1};
        std::thread printer([&] {
            Socket peer(listener.Accept());
            long long total = 0;
            bool spoke = false;
            char buffer[8192];
            for (;;) {
                const int n = recv(peer.get(), buffer, sizeof buffer, 0);
                if (n <= 0) break;
                total += n;
                if (!spoke && total >= 100000) {
                    spoke = true;
                    send(peer.get(), "\x14", 1, 0);
                }
            }
            send(peer.get(), "\x14\x14", 2, 0);  // a last word nobody reads
            taken = total;
        });
        EXPECT_EQ(Port_Write(h, job.data(), kSize, 10000), kSize) << "job " << job_number;
        EXPECT_EQ(Port_CloseChecked(h), 1) << "job " << job_number << ": " << LastErrorText();
        printer.join();
        EXPECT_EQ(taken.load(), kSize) << "job " << job_number;
    }
}

TEST(WindowsTcp, WriteToAPeerThatNeverReadsEndsWithinItsTimeOut) {
    Listener listener;
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", listener.port, 3000);
    ASSERT_NE(h, nullptr) << LastErrorText();
    Socket peer(listener.Accept());
    const std::vector<unsigned char> bytes(64 << 20, 0x41);
    const auto start = Clock::now();
    const int written = Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), 1000);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_LT(written, static_cast<int>(bytes.size()));
    EXPECT_LT(elapsed, 4000);
    Port_Close(h);
}

TEST(WindowsTcp, CancelEndsAWriteWaitingForThePeer) {
    Listener listener;
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", listener.port, 3000);
    ASSERT_NE(h, nullptr) << LastErrorText();
    Socket peer(listener.Accept());
    const std::vector<unsigned char> bytes(64 << 20, 0x42);
    std::atomic<long long> elapsed{-1};
    std::thread writer([&] {
        const auto start = Clock::now();
        Port_Write(h, bytes.data(), static_cast<int>(bytes.size()), 30000);
        elapsed = MillisecondsSince(start);
    });
    Sleep(500);
    Port_Cancel(h);
    writer.join();
    EXPECT_GE(elapsed.load(), 0);
    EXPECT_LT(elapsed.load(), 5000);
    Port_Close(h);
}

// ---------------------------------------------------------------------------------------- UDP

TEST(WindowsUdp, ProbeDatagramsAndRepliesTravelBothWays) {
    Socket peer(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const unsigned short peerPort = BindLoopback(peer.get());
    ASSERT_NE(peerPort, 0);
    DWORD limit = 3000;
    setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
               sizeof limit);

    PlatformUdpClientIO port;
    ASSERT_TRUE(port.Open(nullptr, 0, "127.0.0.1", peerPort));
    char datagram[64];
    sockaddr_in from{};
    int fromLength = sizeof from;
    // The open's probe: one zero byte.
    ASSERT_EQ(recvfrom(peer.get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLength),
              1);
    EXPECT_EQ(datagram[0], 0);

    const unsigned char command[] = {0x10, 0x04, 0x01};
    ASSERT_EQ(port.Write(command, 3, 1000), 3);
    ASSERT_EQ(recvfrom(peer.get(), datagram, sizeof datagram, 0, nullptr, nullptr), 3);
    EXPECT_EQ(std::memcmp(datagram, command, 3), 0);

    ASSERT_EQ(sendto(peer.get(), "\x16", 1, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 1);
    unsigned char reply[4] = {};
    EXPECT_EQ(port.Read(reply, 1, 3000), 1);
    EXPECT_EQ(reply[0], 0x16);
    port.SafeClose();
}

// ------------------------------------------------------------------------------------- Serial

TEST(WindowsSerial, StatusQueryThroughACOMNameBehindAPseudoTerminal) {
    const char* com = std::getenv("PRINTERTEST_COM");
    if (!com) GTEST_SKIP() << "PRINTERTEST_COM not set (run-with-peers.sh sets it)";
    // The bare name and the device-prefixed one open the same port.
    const std::string names[] = {com, std::string("\\\\.\\") + com};
    for (const std::string& name : names) {
        PrinterHandle* h = Port_OpenCom(name.c_str(), 9600, 8, VK_PARITY_NONE, 0, VK_FLOW_NONE);
        ASSERT_NE(h, nullptr) << name << ": " << LastErrorText();
        // The pseudo-terminal printer answers 12,0C,0C,0C.
        EXPECT_EQ(Pos_QueryPrinterStatus(h, 3000), 0x0C0C0C12) << name;
        Port_Close(h);
    }
}

TEST(WindowsSerial, AMissingPortSaysWhy) {
    EXPECT_EQ(Port_OpenCom("COM77", 9600, 8, VK_PARITY_NONE, 0, VK_FLOW_NONE), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_NOT_FOUND) << LastErrorText();
    EXPECT_NE(LastErrorText().find("COM77"), std::string::npos) << LastErrorText();
}

// A pseudo-terminal printer that hangs up once it got PRINTERTEST_HANGUP_AFTER bytes: the
// terminal Wine holds fails every call from then on, as an unplugged adapter's would.
TEST(WindowsSerial, APrinterThatHangsUpClosesThePortOnce) {
    const char* com = std::getenv("PRINTERTEST_HANGUP_COM");
    const int after = EnvPort("PRINTERTEST_HANGUP_AFTER");
    if (!com || after <= 0)
        GTEST_SKIP() << "PRINTERTEST_HANGUP_COM not set (run-with-peers.sh sets it)";
    PrinterHandle* h = Port_OpenCom(com, 115200, 8, VK_PARITY_NONE, 0, VK_FLOW_NONE);
    ASSERT_NE(h, nullptr) << com << ": " << LastErrorText();
    closedCalls = 0;
    Port_SetClosedCallback(h, CountClose, nullptr);
    const std::vector<unsigned char> bytes(static_cast<std::size_t>(after), 0x20);
    EXPECT_EQ(Port_Write(h, bytes.data(), after, 3000), after) << LastErrorText();
    const auto start = Clock::now();
    EXPECT_TRUE(Eventually([] { return closedCalls.load() >= 1; }, 5000))
        << "no closed callback " << MillisecondsSince(start) << " ms after the hang-up";
    Sleep(300);
    EXPECT_EQ(closedCalls.load(), 1);
    const unsigned char more[] = {0x1B, 0x40};
    EXPECT_EQ(Port_Write(h, more, 2, 1000), -1);
    EXPECT_NE(Port_GetLastError(), VK_ERR_NONE);
    Port_Close(h);
    EXPECT_EQ(closedCalls.load(), 1);
}

// PRINTERTEST_STALLED_COM: a pseudo-terminal printer that stopped reading after its first
// KiB; the terminal's buffers take some KiB more, then every write waits.
constexpr int kStalledBaud = 115200;

PrinterHandle* OpenStalledPrinter() {
    const char* com = std::getenv("PRINTERTEST_STALLED_COM");
    if (!com) return nullptr;
    return Port_OpenCom(com, kStalledBaud, 8, VK_PARITY_NONE, 0, VK_FLOW_NONE);
}

// The port's own cap, not the caller's 60 s, ends a write the printer does not take: 2000 ms
// plus the bytes' time on the wire (start, 8 data and 1 stop bit each).
TEST(WindowsSerial, AWriteToAPrinterThatStoppedReadingEndsAtThePortsCap) {
    if (!std::getenv("PRINTERTEST_STALLED_COM"))
        GTEST_SKIP() << "PRINTERTEST_STALLED_COM not set (run-with-peers.sh sets it)";
    PrinterHandle* h = OpenStalledPrinter();
    ASSERT_NE(h, nullptr) << LastErrorText();
    constexpr int kLength = 48 * 1024;  // about three times what the printer and terminal take
    const long long cap = 2000 + (kLength * 10LL * 1000 + kStalledBaud - 1) / kStalledBaud;
    const std::vector<unsigned char> bytes(kLength, 'x');
    const auto start = Clock::now();
    const int written = Port_Write(h, bytes.data(), kLength, 60000);
    const long long took = MillisecondsSince(start);
    EXPECT_GT(written, 0) << LastErrorText();  // the printer's KiB and the terminal's
    EXPECT_LT(written, kLength);
    EXPECT_GE(took, cap - 100);
    EXPECT_LT(took, cap + 1500);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_WRITE_INCOMPLETE) << LastErrorText();
    EXPECT_NE(LastErrorText().find("write incomplete"), std::string::npos) << LastErrorText();
    EXPECT_NE(LastErrorText().find(std::to_string(written) + " of " + std::to_string(kLength) +
                                   " bytes"),
              std::string::npos)
        << LastErrorText();
    Port_Close(h);
}

TEST(WindowsSerial, CancelEndsAWriteToAPrinterThatStoppedReading) {
    if (!std::getenv("PRINTERTEST_STALLED_COM"))
        GTEST_SKIP() << "PRINTERTEST_STALLED_COM not set (run-with-peers.sh sets it)";
    PrinterHandle* h = OpenStalledPrinter();
    ASSERT_NE(h, nullptr) << LastErrorText();
    constexpr int kLength = 200 * 1024;  // a cap of about 20 s
    const std::vector<unsigned char> bytes(kLength, 'y');
    std::atomic<long long> returned{-1};
    int written = -2, code = -1;
    std::string text;
    std::thread writer([&] {
        const auto start = Clock::now();
        written = Port_Write(h, bytes.data(), kLength, 60000);
        returned = MillisecondsSince(start);
        code = Port_GetLastError();
        text = LastErrorText();
    });
    Sleep(500);
    const bool stillWriting = returned.load() < 0;
    const auto cancelled = Clock::now();
    EXPECT_EQ(Port_Cancel(h), 1);
    writer.join();
    const long long took = MillisecondsSince(cancelled);
    EXPECT_TRUE(stillWriting) << "the write ended after " << returned.load() << " ms on its own";
    EXPECT_LT(took, 1000);
    EXPECT_GT(written, 0);  // the terminal took some KiB: the count says so
    EXPECT_LT(written, kLength);
    EXPECT_EQ(code, VK_ERR_CANCELLED) << text;
    EXPECT_NE(text.find("cancelled"), std::string::npos) << text;
    Port_Close(h);
}

// Time-out 0 takes what the device takes at once and returns. (A stalled printer is not a
// row: a write cancelled right after it started may never complete under Wine.)
TEST(WindowsSerial, AWriteWithTimeOutZeroReturnsAtOnceWithWhatTheDeviceTook) {
    struct Row {
        const char* variable;
        int length;
        bool whole;  // a live printer takes a short command at once
    };
    const Row rows[] = {{"PRINTERTEST_COM", 2, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const char* com = std::getenv(rows[i].variable);
        if (!com) GTEST_SKIP() << rows[i].variable << " not set (run-with-peers.sh sets it)";
        PrinterHandle* h = Port_OpenCom(com, kStalledBaud, 8, VK_PARITY_NONE, 0, VK_FLOW_NONE);
        ASSERT_NE(h, nullptr) << "row " << i << ": " << LastErrorText();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(rows[i].length), 'z');
        if (rows[i].whole) bytes = {0x1B, 0x40};
        const auto start = Clock::now();
        const int written = Port_Write(h, bytes.data(), rows[i].length, 0);
        const long long took = MillisecondsSince(start);
        EXPECT_LT(took, 500) << "row " << i;
        if (rows[i].whole) {
            EXPECT_EQ(written, rows[i].length) << "row " << i << ": " << LastErrorText();
        } else {
            EXPECT_GE(written, 0) << "row " << i << ": " << LastErrorText();
            EXPECT_LT(written, rows[i].length) << "row " << i;
            EXPECT_EQ(Port_GetLastError(), VK_ERR_WRITE_INCOMPLETE) << "row " << i << ": " << LastErrorText();
            EXPECT_NE(LastErrorText().find(std::to_string(written) + " of " +
                                           std::to_string(rows[i].length) + " bytes"),
                      std::string::npos)
                << "row " << i << ": " << LastErrorText();
        }
        Port_Close(h);
    }
}

// ------------------------------------------------------------------------------------ Spooler

TEST(WindowsSpooler, AnUnknownPrinterSaysWhy) {
    EXPECT_EQ(Port_OpenPrn("No Such Printer 4711"), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_QUEUE_UNKNOWN) << LastErrorText();
    EXPECT_NE(LastErrorText().find("No Such Printer 4711"), std::string::npos) << LastErrorText();
}

// Wine's spooler lists the queues of the CUPS server in CUPS_SERVER as printers and hands each
// ended document to it as a job; run-with-peers.sh makes the queue (a raw one) and checks that
// its printer got both tickets, each as its own job, byte for byte.
TEST(WindowsSpooler, TwoTicketsThroughAListedQueue) {
    const char* queue = std::getenv("PRINTERTEST_QUEUE");
    if (!queue) GTEST_SKIP() << "PRINTERTEST_QUEUE not set (run-with-peers.sh sets it)";
    std::vector<char16_t> buffer(32768, 0);
    int required = 0;
    const int count = Port_EnumPrn(buffer.data(), static_cast<int>(buffer.size() * 2), &required);
    ASSERT_LE(required, static_cast<int>(buffer.size() * 2));
    std::vector<std::string> names;
    std::size_t at = 0;
    for (int i = 0; i < count && at < buffer.size(); ++i) {
        std::string name;
        for (; at < buffer.size() && buffer[at] != 0; ++at)
            name += buffer[at] < 0x80 ? static_cast<char>(buffer[at]) : '?';
        ++at;
        names.push_back(name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), queue), names.end())
        << queue << " is not among the " << count << " listed printers";

    // On a thread of its own, whose last error starts clear: a flush or close that fails
    // says so only there.
    std::thread([queue] {
        PrinterHandle* h = Port_OpenPrn(queue);
        ASSERT_NE(h, nullptr) << LastErrorText();
        const std::string tickets[] = {"Spooled ticket 1/2\n", "Spooled ticket 2/2\n"};
        for (const std::string& ticket : tickets) {
            EXPECT_EQ(Port_Write(h, ticket.data(), static_cast<int>(ticket.size()), 3000),
                      static_cast<int>(ticket.size()))
                << LastErrorText();
            if (&ticket == &tickets[0]) Port_Flush(h);
            EXPECT_EQ(Port_GetLastError(), VK_ERR_NONE) << LastErrorText();
        }
        Port_Close(h);
        EXPECT_EQ(Port_GetLastError(), VK_ERR_NONE) << LastErrorText();
    }).join();
}

// -------------------------------------------------------------------------------- Enumerators

// Whatever the machine has, every list is well formed: texts, then one empty text.
TEST(WindowsEnumerators, ListsAreWellFormed) {
    using Enum = int (*)(char16_t*, int, int*);
    const Enum calls[] = {Port_EnumCom, Port_EnumLpt, Port_EnumPrn, Port_EnumUsb,
                          Port_EnumUsbVidPid};
    for (int i = 0; i < 5; ++i) {
        std::vector<char16_t> buffer(4096, 0x7777);
        int required = -1;
        const int count = calls[i](buffer.data(), 8192, &required);
        ASSERT_GE(count, 0) << "call " << i;
        EXPECT_GE(required, 0) << "call " << i;
        std::size_t at = 0;
        for (int entry = 0; entry < count; ++entry) {
            ASSERT_NE(buffer[at], 0) << "call " << i << ": empty entry " << entry;
            while (at < buffer.size() && buffer[at] != 0) ++at;
            ++at;
        }
        if (count > 0) {
            EXPECT_EQ(buffer[at], 0) << "call " << i << ": no terminator";
        }
    }
}

// ---------------------------------------------------------------------------------- Discovery

TEST(WindowsDiscovery, AStopFlagAlreadyRaisedEndsTheSearchAtOnce) {
    const int stop = 1;
    const auto start = Clock::now();
    Port_DiscoverNetPrinters(5000, &stop, nullptr, nullptr);
    EXPECT_LT(MillisecondsSince(start), 1500);
}

struct Found {
    std::string local, mac, ip, name;
};
std::vector<Found> found;
void RecordPrinter(const char* local, const char* mac, const char* ip, const char* name, void*) {
    found.push_back({local ? local : "", mac, ip, name});
}

// A network printer on this machine: answers every query datagram on UDP 3289 with a
// 184-byte answer naming "WinePrinter". The search broadcasts from each local address that
// can broadcast; the runner gives the namespace one (PRINTERTEST_DISCOVERY_ADDRESS).
TEST(WindowsDiscovery, APrinterThatAnswersTheBroadcastIsReported) {
    const char* address = std::getenv("PRINTERTEST_DISCOVERY_ADDRESS");
    if (!address) GTEST_SKIP() << "PRINTERTEST_DISCOVERY_ADDRESS not set (no broadcast interface)";
    Socket responder(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const BOOL on = TRUE;
    setsockopt(responder.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
               sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(3289);
    ASSERT_EQ(bind(responder.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    DWORD limit = 200;
    setsockopt(responder.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
               sizeof limit);
    std::atomic<bool> done{false};
    std::atomic<int> queries{0};
    std::thread answering([&] {
        while (!done) {
            char query[64];
            sockaddr_in from{};
            int fromLength = sizeof from;
            const int n = recvfrom(responder.get(), query, sizeof query, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n != 14 || std::memcmp(query, "EPSONQ", 6) != 0) continue;
            queries.fetch_add(1);
            char answer[184] = {};
            std::memcpy(answer, "EPSONq", 6);
            const unsigned char mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
            std::memcpy(answer + 14, mac, 6);
            std::strcpy(answer + 56, "WinePrinter");
            sendto(responder.get(), answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from),
                   fromLength);
        }
    });
    found.clear();
    const int stop = 0;
    Port_DiscoverNetPrinters(1000, &stop, RecordPrinter, nullptr);
    done = true;
    answering.join();
    EXPECT_GE(queries.load(), 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].local, address);
    EXPECT_EQ(found[0].mac, "00-11-22-AA-BB-CC");
    EXPECT_EQ(found[0].ip, address);
    EXPECT_EQ(found[0].name, "WinePrinter");
}

}  // namespace
