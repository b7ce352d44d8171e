// The socket face every system implements (poll and eventfd on Linux, WSAEventSelect on
// Windows): the same cases run in both builds, on loopback only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "io/OsSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Copies the four octets in order into the integer, so its bytes sit in memory in network order on
// any host. That is the form the socket calls here take and report.
std::uint32_t Loopback() {
    const unsigned char octets[4] = {127, 0, 0, 1};
    std::uint32_t address = 0;
    std::memcpy(&address, octets, sizeof address);  // network order
    return address;
}

// Reads the two bytes in memory order as high then low, which turns a network-order port into host
// order on either byte order. For example, 5100 stored as bytes 0x13, 0xEC gives 0x13 << 8 | 0xEC
// = 5100.
unsigned short HostOrder(unsigned short networkPort) {
    unsigned char bytes[2];
    std::memcpy(bytes, &networkPort, sizeof bytes);
    return static_cast<unsigned short>(bytes[0] << 8 | bytes[1]);
}

// A socket of the kind bound to 127.0.0.1 on a port the system picks; its port, host order.
unsigned short OpenOnLoopback(OsSocket& socket, OsSocket::Kind kind) {
    // Every failure returns 0, which callers treat as an error; a port the system picks is never
    // 0.
    int error = 0;
    if (!socket.Create(kind, &error)) return 0;
    // The use is held across Bind and LocalAddress and released when the function returns.
    OsSocket::Use use(socket);
    std::uint32_t address = 0;
    unsigned short port = 0;
    // Binding to port 0 lets the system choose a free port. LocalAddress then reports it in
    // network order, hence the HostOrder on return.
    if (OsSocket::Bind(use.Get(), Loopback(), 0) != 0 ||
        OsSocket::LocalAddress(use.Get(), &address, &port) != 0)
        return 0;
    return HostOrder(port);
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Each way a wait for bytes that never come ends, from another thread.
TEST(OsSocket, AWaitEndsAtOnceForACloseAStopACancelOrItsTimeOut) {
    // Each way maps to the result WaitFor must give: a close ends in Closing, a stop or a cancel
    // in Interrupted, and the time limit in TimedOut.
    enum class Way { Close, Stop, Cancel, TimeOut };
    const struct {
        Way way;
        OsSocket::WaitResult expected;
    } rows[] = {
        {Way::Close, OsSocket::WaitResult::Closing},
        {Way::Stop, OsSocket::WaitResult::Interrupted},
        {Way::Cancel, OsSocket::WaitResult::Interrupted},
        {Way::TimeOut, OsSocket::WaitResult::TimedOut},
    };
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        OsSocket socket;
        ASSERT_NE(OpenOnLoopback(socket, OsSocket::Kind::Datagram), 0) << "row " << i;
        std::atomic<bool> stop{false};
        // The watch pairs this sequence with 0, its value at the start. The Cancel row raises it
        // to 1 before waking the socket.
        std::atomic<unsigned> sequence{0};
        const CancelWatch watch{&sequence, 0};
        std::atomic<bool> done{false};
        // Starts as Failed, so a waiter that never reaches WaitFor leaves a value that matches no
        // row.
        OsSocket::WaitResult woke = OsSocket::WaitResult::Failed;
        const Clock::time_point start = Clock::now();
        std::thread waiter([&] {
            OsSocket::Use use(socket);
            // A fatal assertion inside the lambda returns only from the lambda. In that case done
            // stays false and woke stays Failed, so the row fails at the checks below.
            ASSERT_TRUE(use);
            // Only the TimeOut row has a limit. The others pass -1, so their wait can end only
            // through the action taken below.
            const int limit = rows[i].way == Way::TimeOut ? 100 : -1;
            woke = socket.WaitFor(OsSocket::Need::Read, limit, &stop, watch);
            done = true;
        });
        // The pause gives the waiter time to enter WaitFor, so the action lands on a wait that is
        // already running.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done.load()) << "row " << i << ": the wait ended before anything happened";
        switch (rows[i].way) {
        case Way::Close: socket.BeginClose(); break;
        case Way::Stop:
            // The flag is raised before Interrupt, so the stop flag WaitFor was given already
            // reads true when the wake arrives.
            stop = true;
            socket.Interrupt();
            break;
        case Way::Cancel:
            // The sequence moves away from the watched 0 before WakeCancelled, for the same reason
            // as the stop flag.
            ++sequence;
            socket.WakeCancelled();
            break;
        case Way::TimeOut: break;
        }
        waiter.join();
        EXPECT_EQ(woke, rows[i].expected) << "row " << i;
        // The same 2000 ms bound covers every row, including the one with a 100 ms limit.
        EXPECT_LT(MsSince(start), 2000) << "row " << i;
        socket.Close();
        EXPECT_FALSE(socket.IsValid()) << "row " << i;
    }
}

TEST(OsSocket, DatagramsGoBothWaysAndALongOneFillsTheBuffer) {
    OsSocket a;
    OsSocket b;
    const unsigned short portA = OpenOnLoopback(a, OsSocket::Kind::Datagram);
    const unsigned short portB = OpenOnLoopback(b, OsSocket::Kind::Datagram);
    ASSERT_NE(portA, 0);
    ASSERT_NE(portB, 0);
    OsSocket::Use useA(a);
    OsSocket::Use useB(b);
    unsigned char buffer[4];
    // Nothing has been sent yet, so the receive returns WouldBlock at once instead of waiting.
    const OsSocket::Transfer nothing = b.TryReceiveFrom(useB.Get(), buffer, 4, nullptr, nullptr);
    EXPECT_EQ(nothing.status, OsSocket::Status::WouldBlock);

    const unsigned char datagram[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // TrySendTo takes the port in host order, as OpenOnLoopback returns it.
    const OsSocket::Transfer sent = a.TrySendTo(useA.Get(), datagram, 10, Loopback(), portB);
    ASSERT_EQ(sent.status, OsSocket::Status::Done) << sent.error;
    EXPECT_EQ(sent.count, 10);
    // No stop flag is passed; the 2000 ms limit alone bounds the wait.
    ASSERT_EQ(b.WaitFor(OsSocket::Need::Read, 2000, nullptr), OsSocket::WaitResult::Ready);
    std::uint32_t from = 0;
    unsigned short fromPort = 0;
    // Only 4 bytes of room are given for the 10-byte datagram, so the count is 4 and the first
    // four bytes arrive.
    const OsSocket::Transfer got = b.TryReceiveFrom(useB.Get(), buffer, 4, &from, &fromPort);
    ASSERT_EQ(got.status, OsSocket::Status::Done) << got.error;
    EXPECT_EQ(got.count, 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), std::string(datagram, datagram + 4));
    EXPECT_EQ(from, Loopback());
    // The sender's port comes back in network order, unlike the one TrySendTo takes.
    EXPECT_EQ(HostOrder(fromPort), portA);
    EXPECT_EQ(b.TryReceiveFrom(useB.Get(), buffer, 4, nullptr, nullptr).status,
              OsSocket::Status::WouldBlock)
        << "the rest of a long datagram is dropped, not read next";
}

TEST(OsSocket, CloseWaitsForTheLastUseThenHandsTheSocketToTheCloser) {
    OsSocket socket;
    ASSERT_NE(OpenOnLoopback(socket, OsSocket::Kind::Datagram), 0);
    std::atomic<bool> released{false};
    OsSocket::Handle held = OsSocket::kInvalid;
    std::atomic<bool> holding{false};
    // The user thread holds a use for 100 ms and sets released just before dropping it.
    std::thread user([&] {
        OsSocket::Use use(socket);
        held = use.Get();
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
    });
    while (!holding.load()) std::this_thread::yield();
    socket.BeginClose();
    EXPECT_FALSE(socket.IsValid());
    // The temporary Use converts to false, because no new use is granted once closing has begun.
    EXPECT_FALSE(OsSocket::Use(socket)) << "a closing socket takes no new use";
    OsSocket::Handle handedOver = OsSocket::kInvalid;
    bool releasedFirst = false;
    // FinishClose hands the handle to the callback only after the other use ends. The callback
    // reads released to prove that order.
    socket.FinishClose([&](OsSocket::Handle last) {
        handedOver = last;
        releasedFirst = released.load();
    });
    user.join();
    EXPECT_TRUE(releasedFirst) << "the closer's last use came while another use was held";
    // The callback receives the same handle the user held.
    EXPECT_EQ(handedOver, held);
    EXPECT_FALSE(OsSocket::Use(socket));
}

TEST(OsSocket, AConnectToAPortNobodyListensOnFails) {
    // A stream socket that is bound but never listens gives a port where a connect is refused.
    OsSocket closedPort;  // bound, never listening
    const unsigned short port = OpenOnLoopback(closedPort, OsSocket::Kind::Stream);
    ASSERT_NE(port, 0);
    OsSocket socket;
    int error = 0;
    ASSERT_TRUE(socket.Create(OsSocket::Kind::Stream, &error)) << error;
    OsSocket::Use use(socket);
    const OsSocket::Transfer started = socket.StartConnect(use.Get(), Loopback(), port);
    // A non-blocking connect may report the refusal at once; that is accepted as long as an error
    // code comes with it.
    if (started.status == OsSocket::Status::Failed) {
        EXPECT_NE(started.error, 0);
        return;
    }
    ASSERT_EQ(started.status, OsSocket::Status::WouldBlock);
    // Otherwise the refusal arrives as readiness for Connect, and ConnectOutcome then yields the
    // nonzero error.
    ASSERT_EQ(socket.WaitFor(OsSocket::Need::Connect, 10000, nullptr),
              OsSocket::WaitResult::Ready);
    EXPECT_NE(socket.ConnectOutcome(use.Get()), 0);
}
