// The network port calls against the virtual test printer: opening, bytes both ways, the
// printer queries over TCP, big and stalled writes, closing races, and the Bluetooth opens.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "Eventually.h"
#include "LoopbackSockets.h"
#include "VirtualPrinter.h"
#include "api/HandleRegistry.h"
#include "HandleObject.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// Fills the buffer from a 32-bit xorshift generator (shifts 13, 17, 5) with a fixed seed. The same
// size always yields the same bytes, and long runs do not repeat, so a dropped or reordered chunk
// changes the content.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

// Order-sensitive 64-bit hash of the bytes. A mismatch shows up as two short numbers before the
// slow full comparison of 64 MiB runs.
std::uint64_t Checksum(const Bytes& bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Reaches past the C API into the handle's TCP port to read the raw descriptor, so the tests can
// inspect socket options that the API does not expose.
int SocketOf(PrinterHandle* handle) { return HandleObject(handle)->tcpPort.SocketDescriptor(); }

// Returns -1 when getsockopt fails, because the value is pre-set and the call's result is not
// checked. A failed read therefore never matches the expected 0 or positive option values.
int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

// Each test gets its own virtual printer listening on a fresh loopback port. The handle member is
// closed in TearDown unless a test has already cleared it.
class NetworkPortCalls : public ::testing::Test {
protected:
    // ListenTcp reports failure as port 0, and LastError holds the reason that gets printed.
    void SetUp() override {
        port_ = printer.ListenTcp();
        ASSERT_NE(port_, 0) << printer.LastError();
    }
    // Tests that close the handle themselves set it to null afterwards, so this call never
    // receives a handle that has already been freed.
    void TearDown() override {
        Port_Close(handle);  // null or already closed: ignored
    }

    // The recorder is passed as the context pointer for both callbacks. The printer must have
    // accepted the connection before Open returns, so later byte counts belong to this connection
    // only.
    void Open() {
        handle = Port_OpenTcp("127.0.0.1", port_, 5000);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(Port_SetReceivedCallback(handle, &CallbackRecorder::OnReceived, &events), 1);
        ASSERT_EQ(Port_SetClosedCallback(handle, &CallbackRecorder::OnClosed, &events), 1);
        ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, milliseconds(2000)));
    }

    VirtualPrinter printer;
    CallbackRecorder events;
    PrinterHandle* handle = nullptr;
    unsigned short port_ = 0;
};

}  // namespace

// Covers the full round trip: the handle writes and the printer records, the printer transmits and
// the received callback collects, then closing fires the closed callback exactly once.
TEST_F(NetworkPortCalls, BytesTravelBothWaysAndReachTheCallbacks) {
    Open();
    const Bytes text = {'H', 'e', 'l', 'l', 'o', 0x0A};
    EXPECT_EQ(Port_Write(handle, text.data(), static_cast<int>(text.size()), 1000), 6);
    ASSERT_TRUE(printer.WaitForBytes(text.size(), milliseconds(2000)));
    EXPECT_EQ(printer.Received(), text);

    const Bytes reply = {0x14, 0x00, 0x00, 0x0F};
    ASSERT_TRUE(printer.Transmit(reply));
    ASSERT_TRUE(events.WaitForReceived(reply.size(), milliseconds(2000)));
    EXPECT_EQ(events.Received(), reply);

    // The closed callback has already run by the time Port_Close returns, so the count is checked
    // without waiting.
    Port_Close(handle);
    EXPECT_EQ(events.ClosedCalls(), 1);
    EXPECT_TRUE(printer.WaitForConnectionsEnded(1, milliseconds(2000)));
    // After close, the same pointer is an unknown handle, and writing to it returns -1 instead of
    // touching freed memory.
    EXPECT_EQ(Port_Write(handle, text.data(), 1, 1000), -1) << "a stale handle";
    // Cleared so TearDown does not close it a second time.
    handle = nullptr;
}

// The status bytes are read low byte first, so {0x16, 0x12, 0x12, 0x12} becomes 0x12121216.
TEST_F(NetworkPortCalls, QueriesGetTheirAnswersOverTcp) {
    printer.SetStatusBytes({0x16, 0x12, 0x12, 0x12});
    Open();
    EXPECT_EQ(Pos_QueryPrinterStatus(handle, 3000), 0x12121216);
    // The default buffer reply makes the buffer-empty query return 0.
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(handle, 3000), 0);

    struct Row {
        std::uint8_t result;
        int code;
        Bytes indexSent;
    };
    const Row rows[] = {
        /* 0 */ {VirtualPrinter::kPrinted, 0, {0x01, 0x00, 0x00, 0x00}},
        /* 1 */ {VirtualPrinter::kNotPrinted, -103, {0x02, 0x00, 0x00, 0x00}},
    };
    // Each print-result query sends the same 7-byte prefix followed by a 4-byte little-endian
    // index. The index counts up from 1 on this handle, which is why row 1 expects 2.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        printer.SetPrintResult(rows[i].result);
        // Clears the recorded bytes so that only this query's request is compared, not the earlier
        // status and buffer requests.
        printer.ClearReceived();
        EXPECT_EQ(Pos_QueryPrintResult(handle, 3000), rows[i].code) << "row " << i;
        Bytes request = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
        // Appends the expected index after the prefix to build the full request.
        request.insert(request.end(), rows[i].indexSent.begin(), rows[i].indexSent.end());
        EXPECT_EQ(printer.Received(), request) << "row " << i;
    }
    // Every reply byte reached the received callback as well.
    EXPECT_EQ(events.ReceivedCount(), 4u + 1u + 7u + 7u);
}

// The printer withholds its buffer answer for 2.5 s while the query keeps resending its 3-byte
// request about once a second, within the 5 s deadline.
TEST_F(NetworkPortCalls, BufferQueryAsksAgainEachSecondUntilThePrinterAnswers) {
    printer.SetBufferReply(0x00, milliseconds(2500));  // still printing for a while
    Open();
    const auto start = Clock::now();
    // Returns 0 once the delayed answer arrives, after the second or third request.
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(handle, 5000), 0);
    EXPECT_GE(Clock::now() - start, milliseconds(2500));
    // Each wait for the answer lasts one to two wall-clock seconds, so 2 or 3 requests.
    const Bytes received = printer.Received();
    // 6 bytes means two requests and 9 bytes means three. Any other length means a request was
    // lost, split or sent too often.
    ASSERT_TRUE(received.size() == 6 || received.size() == 9) << received.size();
    // Checks every 3-byte request separately, so a single corrupted repeat is reported at its
    // offset.
    for (std::size_t at = 0; at < received.size(); at += 3) {
        EXPECT_EQ(Bytes(received.begin() + static_cast<long>(at), received.begin() + static_cast<long>(at) + 3),
                  (Bytes{0x1D, 0x72, 0x01}))
            << "request at " << at;
    }
}

// A silent printer never answers, so each query can end only by reaching its own deadline.
TEST_F(NetworkPortCalls, SilentPrinterLetsTheQueriesRunIntoTheirDeadlines) {
    printer.SetSilent(true);
    Open();
    const auto start = Clock::now();
    // The buffer query reports the timeout as -4, no sooner than its 1000 ms deadline. The upper
    // bound of 3500 ms allows for the query's once-a-second resend cycle.
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(handle, 1000), -4);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(1000));
    EXPECT_LT(took, milliseconds(3500));
    // The status query reports its timeout as -1 instead.
    EXPECT_EQ(Pos_QueryPrinterStatus(handle, 500), -1);
}

// Sends 64 MiB in 64 writes of 1 MiB each. Every write must report the full chunk within 10 s.
TEST_F(NetworkPortCalls, SixtyFourMebibytesArriveIntact) {
    printer.SetSilent(true);  // raw bytes may look like requests; nobody reads answers here
    Open();
    const Bytes data = Pattern(64u << 20);
    const int chunk = 1 << 20;
    for (int offset = 0; offset < static_cast<int>(data.size()); offset += chunk) {
        ASSERT_EQ(Port_Write(handle, data.data() + offset, chunk, 10000), chunk) << "at " << offset;
    }
    // The printer may still be draining the socket after the last write returns, so the test waits
    // up to 30 s for all the bytes.
    ASSERT_TRUE(printer.WaitForBytes(data.size(), milliseconds(30000)));
    const Bytes received = printer.Received();
    ASSERT_EQ(received.size(), data.size());
    EXPECT_EQ(Checksum(received), Checksum(data));
    EXPECT_TRUE(received == data);
}

// Once the printer stops reading, the socket buffers fill and the write can only end by timing
// out. The connection must survive that timeout.
TEST_F(NetworkPortCalls, WriteToAPrinterThatStoppedReadingTimesOutAndThePortStaysOpen) {
    // Recording is off so 64 MiB is not stored, while the printer still counts bytes for
    // WaitForBytes.
    printer.SetRecording(false);
    Open();
    // Reading stops only after Open, because the connection must be accepted first.
    printer.SetReading(false);
    const Bytes data(64u << 20, 0x20);
    const auto start = Clock::now();
    const int written = Port_Write(handle, data.data(), static_cast<int>(data.size()), 1000);
    const auto took = Clock::now() - start;
    // The partial count is whatever the kernel buffers absorbed before the timeout. It is more
    // than zero and less than the 64 MiB offered.
    EXPECT_GT(written, 0) << "what fitted into the buffers on the way";
    EXPECT_LT(written, static_cast<int>(data.size()));
    EXPECT_GE(took, milliseconds(1000));
    EXPECT_LT(took, milliseconds(2000) * kTimingSlack);
    // A timed-out write leaves the port open and does not fire the closed callback.
    EXPECT_TRUE(HandleObject(handle)->currentPort->IsOpen());
    EXPECT_EQ(events.ClosedCalls(), 0);
    // Once reading resumes, the bytes reported as written do arrive, and a new small write goes
    // through whole.
    printer.SetReading(true);
    EXPECT_TRUE(printer.WaitForBytes(static_cast<std::size_t>(written), milliseconds(5000)));
    EXPECT_EQ(Port_Write(handle, data.data(), 10, 1000), 10);
}

// A refused connection ends the open at once. An unanswered one, against a listener whose backlog
// is full, takes the whole 1000 ms timeout.
TEST_F(NetworkPortCalls, OpenFailsFastWhenRefusedAndWithinTheTimeOutWhenUnanswered) {
    const unsigned short nobody = UnusedLoopbackPort(SOCK_STREAM);
    auto start = Clock::now();
    EXPECT_EQ(Port_OpenTcp("127.0.0.1", nobody, 5000), nullptr);
    // Refusal on loopback is immediate, so 500 ms scaled by kTimingSlack leaves a wide margin.
    EXPECT_LT(Clock::now() - start, milliseconds(500) * kTimingSlack);

    FullBacklogListener full;
    ASSERT_NE(full.Port(), 0);
    start = Clock::now();
    EXPECT_EQ(Port_OpenTcpFrom("127.0.0.1", full.Port(), nullptr, 1000), nullptr);
    const auto took = Clock::now() - start;
    // The lower bound of 980 ms instead of 1000 ms allows for clock granularity around the
    // deadline.
    EXPECT_GE(took, milliseconds(980));
    EXPECT_LT(took, milliseconds(2500) * kTimingSlack);

    // A null host address and an unparsable local address are both rejected with null, without
    // opening a connection.
    EXPECT_EQ(Port_OpenTcp(nullptr, port_, 1000), nullptr);
    EXPECT_EQ(Port_OpenTcpFrom("127.0.0.1", port_, "not-an-address", 1000), nullptr);
}

// Both open calls must leave keep-alive on, with a 60 s idle time and a 20 s probe interval, and
// must make the TCP port the handle's current port.
TEST_F(NetworkPortCalls, OpenFromALocalAddressSwitchesKeepAliveOn) {
    struct Row {
        bool from;
        int keepAlive;
        int idleSeconds;
        int intervalSeconds;
    };
    const Row rows[] = {
        /* 0 */ {true, 1, 60, 20},
        /* 1 */ {false, 1, 60, 20},  // Port_OpenTcp is Port_OpenTcpFrom without an address
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        PrinterHandle* h = rows[i].from ? Port_OpenTcpFrom("127.0.0.1", port_, "127.0.0.1", 2000)
                                        : Port_OpenTcp("127.0.0.1", port_, 2000);
        ASSERT_NE(h, nullptr) << "row " << i;
        const int fd = SocketOf(h);
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), rows[i].keepAlive) << "row " << i;
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), rows[i].idleSeconds) << "row " << i;
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), rows[i].intervalSeconds) << "row " << i;
        // currentPort has to point at the handle's own tcpPort object, compared as a VKIO pointer.
        EXPECT_EQ(HandleObject(h)->currentPort, static_cast<VKIO*>(&HandleObject(h)->tcpPort)) << "row " << i;
        Port_Close(h);
        // Connections end one per row, so after row i the printer has seen i + 1 of them end.
        ASSERT_TRUE(printer.WaitForConnectionsEnded(static_cast<int>(i) + 1, milliseconds(2000)));
    }
}

// In 30 rounds, the printer drops the connection while the handle is being closed. The closed
// callback must fire once, and the registry must lose exactly one live handle per round.
TEST_F(NetworkPortCalls, CloseRacingWithALostConnectionFiresOnceAndDestroysOnce) {
    // Other tests may leave handles registered, so the count is measured against this starting
    // value and not against zero.
    const int baseline = HandleRegistry::Instance().LiveCount();
    for (int round = 0; round < 30; ++round) {
        CallbackRecorder roundEvents;
        PrinterHandle* h = Port_OpenTcp("127.0.0.1", port_, 2000);
        ASSERT_NE(h, nullptr) << "round " << round;
        ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &roundEvents), 1);
        ASSERT_TRUE(printer.WaitForConnectionsAccepted(round + 1, milliseconds(2000))) << "round " << round;
        // The second argument alternates between rounds, so each of the two drop variants runs 15
        // times.
        printer.DropConnectionAfter(0, round % 2 == 1);
        // Spread the close over the moments before, during and after the reader notices.
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 10)));
        Port_Close(h);
        // Whether the reader thread or Port_Close notices first, the callback runs exactly once.
        EXPECT_EQ(roundEvents.ClosedCalls(), 1) << "round " << round;
        EXPECT_EQ(HandleRegistry::Instance().LiveCount(), baseline) << "round " << round;
        // Writing through the closed pointer returns -1 in every round, which shows the handle is
        // gone from the registry.
        EXPECT_EQ(Port_Write(h, "x", 1, 100), -1) << "round " << round;
        ASSERT_TRUE(printer.WaitForConnectionsEnded(round + 1, milliseconds(2000))) << "round " << round;
    }
}

// A write with no deadline blocks on a printer that stopped reading. Closing from the main thread
// must end that write quickly and free the handle only after it returns.
TEST_F(NetworkPortCalls, CloseFromAnotherThreadEndsAWriteAndFreesTheHandleAfterIt) {
    printer.SetRecording(false);
    Open();
    printer.SetReading(false);
    const Bytes data(64u << 20, 0x30);
    // Starts at -100 so the check that the write returned can tell whether the writer thread ever
    // stored its result.
    std::atomic<int> written(-100);
    std::thread writer([&] {
        // A timeout of 0 here means the write can only end when the close interrupts it.
        written = Port_Write(handle, data.data(), static_cast<int>(data.size()), 0);
    });
    ASSERT_TRUE(Eventually([&] { return printer.ConnectionsAccepted() == 1; }, milliseconds(2000)));
    // Gives the writer time to fill the socket buffers and block before the close.
    std::this_thread::sleep_for(milliseconds(200));
    const auto start = Clock::now();
    Port_Close(handle);
    writer.join();
    // Includes the join, so the blocked write must be released within 500 ms scaled by
    // kTimingSlack.
    EXPECT_LT(Clock::now() - start, milliseconds(500) * kTimingSlack);
    // The bytes taken before the close are still reported, not an error code.
    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(events.ClosedCalls(), 1);
    handle = nullptr;
}

// Every Bluetooth and BLE open returns null without registering a handle, and the BLE options call
// ignores null, foreign and non-BLE handles.
TEST(BluetoothPortCalls, OpensReturnNullAndOptionsAreHarmless) {
    const int baseline = HandleRegistry::Instance().LiveCount();
    char peer[32] = "untouched";
    EXPECT_EQ(Port_OpenBtSpp("00:11:22:33:44:55"), nullptr);
    EXPECT_EQ(Port_OpenBtSpp(nullptr), nullptr);
    const auto start = Clock::now();
    // The server open returns null within 100 ms instead of waiting out its 5000 argument, and it
    // leaves the peer buffer unwritten.
    EXPECT_EQ(Port_OpenBtSppServer(5000, peer), nullptr);
    EXPECT_LT(Clock::now() - start, milliseconds(100)) << "listening fails at once";
    EXPECT_STREQ(peer, "untouched");
    EXPECT_EQ(Port_OpenBtSppServer(-1, nullptr), nullptr);
    EXPECT_EQ(Port_OpenBle("00:11:22:33:44:55"), nullptr);
    EXPECT_EQ(Port_OpenBle(nullptr), nullptr);
    EXPECT_EQ(HandleRegistry::Instance().LiveCount(), baseline);

    Port_SetBleOptions(nullptr, 1, 160, 3000, 1);
    // A pointer that the registry never handed out is ignored rather than dereferenced as a
    // handle.
    Port_SetBleOptions(reinterpret_cast<PrinterHandle*>(peer), 1, 160, 3000, 1);  // foreign
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0);
    PrinterHandle* tcp = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(tcp, nullptr);
    // On a TCP handle the BLE options have no effect, which the successful write after them
    // confirms.
    Port_SetBleOptions(tcp, 1, 160, 3000, 1);  // not a BLE port: nothing happens
    EXPECT_EQ(Port_Write(tcp, "ok", 2, 1000), 2);
    Port_Close(tcp);
}
