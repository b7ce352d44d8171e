/*
 * Implements OsSocket on Winsock for IPv4 stream (TCP) and datagram (UDP) sockets, made
 * non-blocking by WSAEventSelect. Each Try call first resets the readiness event of its kind, then
 * makes one system call and maps the result to a Transfer. On WouldBlock the caller uses WaitFor,
 * which blocks on the readiness events alongside the closing and wake-up events. WaitFor shares
 * the Events record, socket_ and mutex_ with Interrupt, WakeCancelled and ConnectOutcome.
 * AttachEvents makes the events for a new socket, and the destructor closes the socket before it
 * releases the events and Winsock.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <mswsock.h>
#include <windows.h>

#include "io/OsSocket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include "base/DiagnosticLog.h"
#include "base/LastErrorText.h"

// Handle stores a SOCKET by cast, so these checks stop the build if a socket value could be cut
// short or the two invalid markers disagree.
static_assert(sizeof(OsSocket::Handle) == sizeof(SOCKET), "a SOCKET fits the handle type");
static_assert(OsSocket::kInvalid == static_cast<OsSocket::Handle>(INVALID_SOCKET),
              "the invalid values agree");

// Readiness comes from WSAEventSelect: whichever waiter sees the socket's event collects the
// network events and hands each to the waiters of its kind, so a reader and a writer can wait
// at the same time. Each try forgets the readiness of its kind first, so a readiness the
// system reports after the try always ends the wait that follows.
struct OsSocket::Events {
    // Set by the constructor from WSAStartup; the destructor calls WSACleanup only when it is
    // true, so each cleanup has a startup to match.
    bool winsockStarted = false;
    // WaitFor writes it from the FD_CONNECT error code and ConnectOutcome reads it; AttachEvents
    // zeroes it for each new socket.
    int connectError = 0;  // guarded by the socket's mutex
    // Manual-reset events (HANDLEs), made on the first Create.
    void* socket = nullptr;
    // Set by SignalClosing; every WaitFor puts it first, so a close outranks any readiness.
    void* closing = nullptr;
    // Woken by Interrupt for waits that were given a cancel flag.
    void* interrupt = nullptr;
    // Woken by WakeCancelled for waits that were given a cancel watch.
    void* cancel = nullptr;
    void* readReady = nullptr;
    void* writeReady = nullptr;
    void* connectReady = nullptr;

    // Need::Connect, and any value the switch does not name, maps to connectReady.
    void* ReadyOf(Need need) const {
        switch (need) {
        case Need::Read: return readReady;
        case Need::Write: return writeReady;
        case Need::Connect: break;
        }
        return connectReady;
    }
    // Resets the need's readiness before a try, so only a readiness signalled after it can wake
    // the next wait; does nothing while the event is not made.
    void Arm(Need need) const {
        if (void* event = ReadyOf(need)) ::ResetEvent(static_cast<HANDLE>(event));
    }
};

namespace {

SOCKET AsSocket(OsSocket::Handle handle) { return static_cast<SOCKET>(handle); }

// Nulls the field after closing, so a second call on the same field does nothing.
void CloseEvent(void*& event) {
    if (event) ::CloseHandle(static_cast<HANDLE>(event));
    event = nullptr;
}

// The address goes into s_addr as given, so it must already be in network byte order; the port is
// converted with htons, so port 80 is stored as the bytes 0x00 0x50.
void FillPeer(sockaddr_in* peer, std::uint32_t address, unsigned short port) {
    *peer = sockaddr_in{};
    peer->sin_family = AF_INET;
    peer->sin_addr.s_addr = address;
    peer->sin_port = htons(port);
}

// A non-negative count is Done with that count, WSAEWOULDBLOCK is WouldBlock with no error code,
// WSAETIMEDOUT is TimedOut keeping its code, and any other code is Failed with it.
OsSocket::Transfer Outcome(int n, int failure) {
    if (n >= 0) return {OsSocket::Status::Done, n, 0};
    if (failure == WSAEWOULDBLOCK) return {OsSocket::Status::WouldBlock, 0, 0};
    if (failure == WSAETIMEDOUT) return {OsSocket::Status::TimedOut, 0, failure};
    return {OsSocket::Status::Failed, 0, failure};
}

}  // namespace

// Each OsSocket starts Winsock for itself; a failure is only logged, and winsockStarted stays
// false so the destructor skips WSACleanup.
OsSocket::OsSocket() : events_(new Events) {
    WSADATA data{};
    events_->winsockStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!events_->winsockStarted)
        DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Unable to load Winsock\n");
}

// Close runs before the events are released, so the socket is gone before its event handle is.
OsSocket::~OsSocket() {
    Close();
    for (void** event : {&events_->socket, &events_->closing, &events_->interrupt,
                         &events_->cancel, &events_->readReady, &events_->writeReady,
                         &events_->connectReady})
        CloseEvent(*event);
    if (events_->winsockStarted) ::WSACleanup();
}

// Stream maps to TCP and every other kind to UDP; the socket is overlapped and not inherited by
// child processes. On failure *error gets the Winsock error and kInvalid is returned.
OsSocket::Handle OsSocket::OpenSocket(Kind kind, int* error) {
    const int type = kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const int protocol = kind == Kind::Stream ? IPPROTO_TCP : IPPROTO_UDP;
    const SOCKET made = ::WSASocketW(AF_INET, type, protocol, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET) {
        *error = ::WSAGetLastError();
        return kInvalid;
    }
    return static_cast<Handle>(made);
}

// Makes any event that is missing and resets all of them, so no readiness, close or wake-up left
// from an earlier socket reaches this one. It then ties the socket's event to read, write, connect
// and close notices. *error gets GetLastError when an event fails and WSAGetLastError when the
// select fails.
bool OsSocket::AttachEvents(Handle socket, int* error) {
    Events& e = *events_;
    for (void** event : {&e.socket, &e.closing, &e.interrupt, &e.cancel, &e.readReady,
                         &e.writeReady, &e.connectReady}) {
        if (!*event) *event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event) {
            *error = static_cast<int>(::GetLastError());
            return false;
        }
        ::ResetEvent(static_cast<HANDLE>(*event));
    }
    // Event-select mode also makes the socket non-blocking.
    if (::WSAEventSelect(AsSocket(socket), static_cast<WSAEVENT>(e.socket),
                         FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
        *error = ::WSAGetLastError();
        return false;
    }
    // A new socket starts with no connect error recorded.
    e.connectError = 0;
    return true;
}

// Takes no lock; since closing is always index 0 of WaitFor's array, setting it ends every wait in
// progress.
void OsSocket::SignalClosing() { ::SetEvent(static_cast<HANDLE>(events_->closing)); }

void OsSocket::CloseSocket(Handle socket) { ::closesocket(AsSocket(socket)); }

// Under the lock: these may run before the first Create has made the events.
void OsSocket::Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_->interrupt) ::SetEvent(static_cast<HANDLE>(events_->interrupt));
}

void OsSocket::WakeCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_->cancel) ::SetEvent(static_cast<HANDLE>(events_->cancel));
}

// Loops until the need's readiness, a close, a raised flag or watch, the deadline or a wait
// failure; a negative timeoutMs means no limit. A wake on the socket's own event only collects the
// network events and sets the readiness events, and the next round of the loop returns Ready for
// this need.
OsSocket::WaitResult OsSocket::WaitFor(Need need, int timeoutMs,
                                       const std::atomic<bool>* cancel, CancelWatch watch,
                                       int* error) {
    using Clock = std::chrono::steady_clock;
    Events& e = *events_;
    // For a negative timeout the end is set to now but never read, because wait stays INFINITE
    // below.
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // Checked before every wait, so a flag raised before the call, or between a reset and the
        // next round, ends the wait at once.
        if (cancel && cancel->load()) return WaitResult::Interrupted;
        if (watch.Raised()) return WaitResult::Interrupted;
        // The lowest signalled index wins, so the order is the order of precedence.
        HANDLE handles[5];
        DWORD count = 0;
        // Always 0; MAXDWORD below marks an event left out of the array, which no wait index can
        // equal.
        const DWORD closingAt = count;
        handles[count++] = static_cast<HANDLE>(e.closing);
        DWORD interruptAt = MAXDWORD;
        if (cancel) {
            interruptAt = count;
            handles[count++] = static_cast<HANDLE>(e.interrupt);
        }
        DWORD cancelAt = MAXDWORD;
        if (watch.sequence) {
            cancelAt = count;
            handles[count++] = static_cast<HANDLE>(e.cancel);
        }
        // The readiness event sits before the socket's event, so readiness already collected by
        // another waiter is answered without draining the socket again.
        const DWORD readyAt = count;
        handles[count++] = static_cast<HANDLE>(e.ReadyOf(need));
        const DWORD socketAt = count;
        handles[count++] = static_cast<HANDLE>(e.socket);

        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            // Rounded up, so 1500.2 ms left waits 1501 ms, and a fraction of a millisecond waits 1
            // ms rather than 0.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            wait = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        const DWORD signalled = ::WaitForMultipleObjects(count, handles, FALSE, wait);
        // A wait that times out before the deadline by the clock's measure waits again for the
        // rest.
        if (signalled == WAIT_TIMEOUT) {
            if (Clock::now() >= end) return WaitResult::TimedOut;
            continue;
        }
        // Any index past the array is taken as failure; error may be null.
        if (signalled == WAIT_FAILED || signalled >= WAIT_OBJECT_0 + count) {
            if (error) *error = static_cast<int>(::GetLastError());
            return WaitResult::Failed;
        }
        const DWORD index = signalled - WAIT_OBJECT_0;
        if (index == closingAt) return WaitResult::Closing;
        if (index == interruptAt) {
            // cancel is non-null here, since interruptAt is set only when a flag was given.
            if (cancel->load()) return WaitResult::Interrupted;
            ::ResetEvent(handles[index]);  // left over from an earlier stop; keep waiting
            continue;
        }
        if (index == cancelAt) {
            if (watch.Raised()) return WaitResult::Interrupted;
            // Left over from a cancel before this operation. Writes on one socket are
            // serialised, so no other watcher misses it.
            ::ResetEvent(handles[index]);
            continue;
        }
        if (index == readyAt) return WaitResult::Ready;
        // No other index is in the array; the loop just waits again.
        if (index != socketAt) continue;
        // Collects the network events the socket's event announced and signals the waiters
        // of each kind.
        std::lock_guard<std::mutex> lock(mutex_);
        // The socket may have been closed while this thread waited, so socket_ is read under the
        // lock.
        if (socket_ == kInvalid) continue;
        // If the enumeration fails, nothing is signalled and the loop waits again.
        WSANETWORKEVENTS events{};
        // Also resets the socket's event, so only the first waiter to wake collects them.
        if (::WSAEnumNetworkEvents(AsSocket(socket_), static_cast<WSAEVENT>(e.socket),
                                   &events) != 0)
            continue;
        // A hang-up ends the waits of both directions: the next call reports it.
        if (events.lNetworkEvents & (FD_READ | FD_CLOSE)) ::SetEvent(static_cast<HANDLE>(e.readReady));
        if (events.lNetworkEvents & (FD_WRITE | FD_CLOSE)) ::SetEvent(static_cast<HANDLE>(e.writeReady));
        if (events.lNetworkEvents & FD_CONNECT) {
            // The error code is stored before connectReady is set, under the lock ConnectOutcome
            // takes, so a waiter woken by it reads this attempt's code.
            e.connectError = events.iErrorCode[FD_CONNECT_BIT];
            ::SetEvent(static_cast<HANDLE>(e.connectReady));
        }
    }
}

// WSAEINTR re-arms and retries at once; any other result goes through Outcome, and after a
// WouldBlock the next WaitFor(Write) is woken by FD_WRITE or FD_CLOSE.
OsSocket::Transfer OsSocket::TrySend(Handle socket, const unsigned char* bytes, int length) {
    for (;;) {
        events_->Arm(Need::Write);
        const int n = ::send(AsSocket(socket), reinterpret_cast<const char*>(bytes), length, 0);
        const int failure = n < 0 ? ::WSAGetLastError() : 0;
        if (failure == WSAEINTR) continue;
        return Outcome(n, failure);
    }
}

// Arms the read readiness before each attempt, like TrySend.
OsSocket::Transfer OsSocket::TryReceive(Handle socket, unsigned char* buffer, int size) {
    for (;;) {
        events_->Arm(Need::Read);
        const int n = ::recv(AsSocket(socket), reinterpret_cast<char*>(buffer), size, 0);
        const int failure = n < 0 ? ::WSAGetLastError() : 0;
        if (failure == WSAEINTR) continue;
        // A receive of 0 bytes into a positive size means the peer closed the stream; with size 0
        // a 0 stays Done with 0.
        if (n == 0 && size > 0) return {Status::PeerClosed, 0, 0};
        return Outcome(n, failure);
    }
}

// Sends one datagram to the given IPv4 peer, with the same arming and retry as TrySend.
OsSocket::Transfer OsSocket::TrySendTo(Handle socket, const unsigned char* bytes, int length,
                                       std::uint32_t address, unsigned short port) {
    sockaddr_in peer{};
    FillPeer(&peer, address, port);
    for (;;) {
        events_->Arm(Need::Write);
        const int n = ::sendto(AsSocket(socket), reinterpret_cast<const char*>(bytes), length, 0,
                               reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        const int failure = n < 0 ? ::WSAGetLastError() : 0;
        if (failure == WSAEINTR) continue;
        return Outcome(n, failure);
    }
}

// The sender's address and port, both in network byte order, are stored only when a datagram was
// read; null out-pointers are skipped.
OsSocket::Transfer OsSocket::TryReceiveFrom(Handle socket, unsigned char* buffer, int size,
                                            std::uint32_t* address, unsigned short* port) {
    for (;;) {
        events_->Arm(Need::Read);
        sockaddr_in from{};
        int fromSize = sizeof from;
        int n = ::recvfrom(AsSocket(socket), reinterpret_cast<char*>(buffer), size, 0,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
        const int failure = n < 0 ? ::WSAGetLastError() : 0;
        if (failure == WSAEINTR) continue;
        // A datagram longer than the buffer fills it, as on Linux, rather than failing.
        if (n < 0 && failure == WSAEMSGSIZE) n = size;
        // A 1200-byte datagram into a 512-byte buffer reaches this point as n = 512 and ends as
        // Done with 512.
        if (n >= 0) {
            if (address) *address = static_cast<std::uint32_t>(from.sin_addr.s_addr);
            if (port) *port = from.sin_port;
        }
        return Outcome(n, failure);
    }
}

// Arms the connect readiness before connect, so the FD_CONNECT that follows a WouldBlock reaches
// the next WaitFor(Connect). An immediate success is Done, and any other error is Failed with its
// code.
OsSocket::Transfer OsSocket::StartConnect(Handle socket, std::uint32_t address,
                                          unsigned short port) {
    sockaddr_in peer{};
    FillPeer(&peer, address, port);
    events_->Arm(Need::Connect);
    if (::connect(AsSocket(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return {Status::Done, 0, 0};
    const int started = ::WSAGetLastError();
    if (started == WSAEWOULDBLOCK) return {Status::WouldBlock, 0, 0};
    return {Status::Failed, 0, started};
}

// The connect's outcome as the network event reported it (what SO_ERROR gives after a
// select).
int OsSocket::ConnectOutcome(Handle) {
    // Returns 0 until a connect event arrives after AttachEvents, then that event's error code.
    std::lock_guard<std::mutex> lock(mutex_);
    return events_->connectError;
}

// Sets the datagram socket's peer; returns 0 or the Winsock error.
int OsSocket::ConnectDatagram(Handle socket, std::uint32_t address, unsigned short port) {
    sockaddr_in peer{};
    FillPeer(&peer, address, port);
    return ::connect(AsSocket(socket), reinterpret_cast<const sockaddr*>(&peer),
                     sizeof peer) == 0
               ? 0
               : ::WSAGetLastError();
}

// Binds to the given address, in network byte order, and port; returns 0 or the Winsock error.
int OsSocket::Bind(Handle socket, std::uint32_t address, unsigned short port) {
    sockaddr_in local{};
    FillPeer(&local, address, port);
    return ::bind(AsSocket(socket), reinterpret_cast<const sockaddr*>(&local),
                  sizeof local) == 0
               ? 0
               : ::WSAGetLastError();
}

// Both results come out in network byte order, in the same form FillPeer takes them.
int OsSocket::LocalAddress(Handle socket, std::uint32_t* address, unsigned short* port) {
    sockaddr_in local{};
    int size = sizeof local;
    if (::getsockname(AsSocket(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return ::WSAGetLastError();
    *address = static_cast<std::uint32_t>(local.sin_addr.s_addr);
    *port = local.sin_port;
    return 0;
}

namespace {

// Passes the value as raw bytes of the given size and returns 0 or the Winsock error.
int SetRaw(OsSocket::Handle socket, int level, int name, const void* value, int size) {
    return ::setsockopt(AsSocket(socket), level, name, static_cast<const char*>(value), size) == 0
               ? 0
               : ::WSAGetLastError();
}

}  // namespace

// Flag options turn any non-zero value into TRUE, while the buffer sizes pass value itself.
// Broadcast, and any option the switch does not name, sets SO_BROADCAST.
int OsSocket::SetOption(Handle socket, Option option, int value, int extra) {
    const BOOL on = value != 0 ? TRUE : FALSE;
    switch (option) {
    case Option::Linger: {
        linger lingerValue{};
        lingerValue.l_onoff = on ? 1 : 0;
        // extra is the linger time, cut to 16 bits, so 70000 becomes 4464.
        lingerValue.l_linger = static_cast<u_short>(extra);
        return SetRaw(socket, SOL_SOCKET, SO_LINGER, &lingerValue, sizeof lingerValue);
    }
    case Option::ReuseAddress: return SetRaw(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    case Option::SendBuffer: return SetRaw(socket, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    case Option::ReceiveBuffer:
        return SetRaw(socket, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
    case Option::ReceiveTimeout:
    case Option::SendTimeout: {
        // Windows takes it as a DWORD of milliseconds.
        const DWORD limit = static_cast<DWORD>(static_cast<unsigned>(value));
        return SetRaw(socket, SOL_SOCKET,
                      option == Option::ReceiveTimeout ? SO_RCVTIMEO : SO_SNDTIMEO, &limit,
                      sizeof limit);
    }
    case Option::KeepAlive: return SetRaw(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    case Option::Broadcast: break;
    }
    return SetRaw(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

// Also turns keep-alive on, and *what names the ioctl for the caller's error text. A 0 idle or
// interval becomes 1 ms; the result is 0 or the Winsock error.
int OsSocket::SetKeepAliveTimes(Handle socket, unsigned idleMs, unsigned intervalMs,
                                const char** what) {
    *what = "SIO_KEEPALIVE_VALS";
    tcp_keepalive values{};
    values.onoff = 1;
    // The system takes milliseconds; 0 would make it probe without pause. The probe count is
    // Windows' own.
    values.keepalivetime = std::max(idleMs, 1u);
    values.keepaliveinterval = std::max(intervalMs, 1u);
    DWORD returned = 0;
    return ::WSAIoctl(AsSocket(socket), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0,
                      &returned, nullptr, nullptr) == 0
               ? 0
               : ::WSAGetLastError();
}

// Windows fails the next receive of any UDP socket that drew a "port unreachable", connected
// or not.
int OsSocket::ReportUnreachable(Handle socket, bool on, const char** what) {
    *what = "SIO_UDP_CONNRESET";
    // TRUE keeps that failure reported and FALSE turns it off for this socket; *what names the
    // ioctl for the caller's error text.
    BOOL value = on ? TRUE : FALSE;
    DWORD returned = 0;
    return ::WSAIoctl(AsSocket(socket), SIO_UDP_CONNRESET, &value, sizeof value, nullptr, 0,
                      &returned, nullptr, nullptr) == 0
               ? 0
               : ::WSAGetLastError();
}

// Ends only the sending direction; the socket can still receive.
bool OsSocket::ShutdownSending(Handle socket) {
    return ::shutdown(AsSocket(socket), SD_SEND) == 0;
}

// Polls outside the event machinery, so neither closing nor a cancel ends it. It returns 1 when
// readable, 0 on timeout and -1 on failure.
int OsSocket::WaitReadableIgnoringClose(Handle socket, int timeoutMs) {
    WSAPOLLFD ready{};
    ready.fd = AsSocket(socket);
    ready.events = POLLRDNORM;
    const int n = ::WSAPoll(&ready, 1, static_cast<INT>(timeoutMs));
    return n == SOCKET_ERROR ? -1 : n;
}

// Winsock does not tell how much of the queue the peer took.
int OsSocket::UnacknowledgedBytes(Handle) { return -1; }

// Takes the first address of an IPv4 answer, copying its four bytes in network order.
bool OsSocket::ResolveIPv4(const char* host, std::uint32_t* address, FailureMeaning* why) {
    // gethostbyname keeps its answer per thread on Windows, so concurrent connects are safe.
    const hostent* found = ::gethostbyname(host);
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list ||
        !found->h_addr_list[0]) {
        // A record with no usable IPv4 address counts as WSANO_DATA; a failure that left no error
        // code counts as WSAHOST_NOT_FOUND.
        const int failure = found ? WSANO_DATA : ::WSAGetLastError();
        *why = FailureReasons::Resolve(host, failure != 0 ? failure : WSAHOST_NOT_FOUND, 0);
        return false;
    }
    std::memcpy(address, found->h_addr_list[0], sizeof *address);
    return true;
}

int OsSocket::TimedOutError() { return WSAETIMEDOUT; }

// The text reads as what, then ": ", then the reason, such as "SIO_UDP_CONNRESET: " followed by
// the mapped reason.
void OsSocket::KeepError(LastErrorText& kept, const std::string& what, int error) {
    const FailureMeaning meaning = FailureReasons::OfSocketError(error);
    kept.Set(meaning.code, what + ": " + meaning.reason);
}

// kInvalid becomes -1; any other socket is cast to the descriptor type as it is.
OsSocket::Descriptor OsSocket::AsDescriptor(Handle socket) {
    return socket == kInvalid ? -1 : static_cast<Descriptor>(socket);
}
