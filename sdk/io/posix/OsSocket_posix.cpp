/*
 * Carries out OsSocket's system-level steps for IPv4 sockets on Linux: opening TCP or UDP sockets,
 * single non-blocking transfer tries, connecting in two steps, options, name lookup and waits.
 * Each Try call makes one attempt, repeats only on EINTR, and reports Done with a count,
 * WouldBlock when the socket is not ready, or Failed with errno. The caller pairs these with
 * WaitFor when it must wait. WaitFor polls the socket beside the closing, interrupt and cancel
 * events of the WakeupSet, so SignalClosing, Interrupt and WakeCancelled from another thread end a
 * wait. Setters return 0 or an errno value rather than a flag.
 */
#include "io/OsSocket.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/LastErrorText.h"
#include "io/posix/WakeupSet_posix.h"

// The waits report in WakeupSet's terms, which match these one for one.
static_assert(WakeupSet::SameOrder<OsSocket::WaitResult>(), "one order of wait results");

// Adds nothing to WakeupSet; the socket waits use its events as they are.
struct OsSocket::Events : WakeupSet {};

namespace {

// A handle holds the descriptor number itself.
int AsFd(OsSocket::Handle socket) { return static_cast<int>(socket); }

// The address is copied as given, so it must already be in network byte order; only the port is
// converted from host order, for example 9100 becomes htons(9100).
sockaddr_in PeerAddress(std::uint32_t address, unsigned short port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return peer;
}

// A failed call's errno, or the try's count.
OsSocket::Transfer Outcome(ssize_t n) {
    // Zero bytes counts as Done here; TryReceive turns a zero read into PeerClosed before calling
    // this.
    if (n >= 0) return {OsSocket::Status::Done, static_cast<int>(n), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {OsSocket::Status::WouldBlock, 0, 0};
    return {OsSocket::Status::Failed, 0, errno};
}

}  // namespace

// The events exist from construction on, so AttachEvents, Interrupt and the waits never meet a
// null pointer.
OsSocket::OsSocket() : events_(new Events) {}

OsSocket::~OsSocket() { Close(); }

OsSocket::Handle OsSocket::OpenSocket(Kind kind, int* error) {
    const int type = kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const int protocol = kind == Kind::Stream ? IPPROTO_TCP : IPPROTO_UDP;
    // Non-blocking from the start, so every transfer below returns at once and waiting is left to
    // WaitFor. Close-on-exec keeps the socket out of programs this process starts.
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        *error = errno;
        return kInvalid;
    }
    return static_cast<Handle>(fd);
}

// Prepare readies the event descriptors; the handle is not needed because WaitFor uses socket_.
bool OsSocket::AttachEvents(Handle, int* error) { return events_->Prepare(error); }

void OsSocket::SignalClosing() { events_->closing.Signal(); }

void OsSocket::CloseSocket(Handle socket) { ::close(AsFd(socket)); }

void OsSocket::Interrupt() { events_->interrupt.Signal(); }

void OsSocket::WakeCancelled() { events_->cancel.Signal(); }

OsSocket::WaitResult OsSocket::WaitFor(Need need, int timeoutMs,
                                       const std::atomic<bool>* cancel, CancelWatch watch,
                                       int* error) {
    const int fd = AsFd(socket_);  // a use is held: the socket stays
    const short events = need == Need::Read ? POLLIN : POLLOUT;
    // The cast below relies on the static_assert that WakeupSet's results come in OsSocket's
    // order.
    const WakeupSet::Woke woke = events_->Wait(fd, events, timeoutMs, cancel, watch);
    if (woke == WakeupSet::Woke::Failed && error) *error = errno;
    return static_cast<WaitResult>(woke);
}

OsSocket::Transfer OsSocket::TrySend(Handle socket, const unsigned char* bytes, int length) {
    for (;;) {
        const ssize_t n =
            ::send(AsFd(socket), bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return Outcome(n);
    }
}

OsSocket::Transfer OsSocket::TryReceive(Handle socket, unsigned char* buffer, int size) {
    for (;;) {
        const ssize_t n = ::recv(AsFd(socket), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // A zero read means an orderly close only when room was offered; with size 0 the call
        // returns Done with 0.
        if (n == 0 && size > 0) return {Status::PeerClosed, 0, 0};
        return Outcome(n);
    }
}

OsSocket::Transfer OsSocket::TrySendTo(Handle socket, const unsigned char* bytes, int length,
                                       std::uint32_t address, unsigned short port) {
    const sockaddr_in peer = PeerAddress(address, port);
    for (;;) {
        const ssize_t n = ::sendto(AsFd(socket), bytes, static_cast<size_t>(length),
                                   MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer),
                                   sizeof peer);
        if (n < 0 && errno == EINTR) continue;
        return Outcome(n);
    }
}

OsSocket::Transfer OsSocket::TryReceiveFrom(Handle socket, unsigned char* buffer, int size,
                                            std::uint32_t* address, unsigned short* port) {
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // Flags 0 suffices only because the socket is non-blocking, as OpenSocket makes it.
        const ssize_t n = ::recvfrom(AsFd(socket), buffer, static_cast<size_t>(size), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0 && errno == EINTR) continue;
        // The sender is written only when a datagram arrived; on failure address and port are left
        // untouched. Both stay in network byte order.
        if (n >= 0) {
            if (address) *address = from.sin_addr.s_addr;
            if (port) *port = from.sin_port;
        }
        return Outcome(n);
    }
}

OsSocket::Transfer OsSocket::StartConnect(Handle socket, std::uint32_t address,
                                          unsigned short port) {
    const sockaddr_in peer = PeerAddress(address, port);
    if (::connect(AsFd(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return {Status::Done, 0, 0};
    // EINPROGRESS means the handshake goes on in the background, and an interrupted connect keeps
    // going too. Both become WouldBlock, so the caller waits for writability and then asks
    // ConnectOutcome.
    if (errno == EINPROGRESS || errno == EINTR) return {Status::WouldBlock, 0, 0};
    return {Status::Failed, 0, errno};
}

int OsSocket::ConnectOutcome(Handle socket) {
    int failure = 0;
    socklen_t size = sizeof failure;
    // SO_ERROR holds the finished connect's result, 0 on success or its errno; a failing
    // getsockopt reports its own errno instead.
    if (::getsockopt(AsFd(socket), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    return failure;
}

int OsSocket::ConnectDatagram(Handle socket, std::uint32_t address, unsigned short port) {
    const sockaddr_in peer = PeerAddress(address, port);
    return ::connect(AsFd(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0
               ? 0
               : errno;
}

// PeerAddress builds the local address too; the same byte-order rules apply.
int OsSocket::Bind(Handle socket, std::uint32_t address, unsigned short port) {
    const sockaddr_in local = PeerAddress(address, port);
    return ::bind(AsFd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0
               ? 0
               : errno;
}

int OsSocket::LocalAddress(Handle socket, std::uint32_t* address, unsigned short* port) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // The port handed back stays in network byte order, as the system reports it.
    if (::getsockname(AsFd(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0) return errno;
    *address = local.sin_addr.s_addr;
    *port = local.sin_port;
    return 0;
}

namespace {

int SetRaw(OsSocket::Handle socket, int level, int name, const void* value, socklen_t size) {
    return ::setsockopt(AsFd(socket), level, name, value, size) == 0 ? 0 : errno;
}

timeval TimevalOf(unsigned milliseconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return value;
}

}  // namespace

int OsSocket::SetOption(Handle socket, Option option, int value, int extra) {
    // Flag options treat any nonzero value as on; buffer sizes and timeouts use value unchanged.
    const int on = value != 0 ? 1 : 0;
    switch (option) {
    case Option::Linger: {
        linger lingerValue{};
        lingerValue.l_onoff = on;
        // extra gives the linger time in seconds.
        lingerValue.l_linger = static_cast<unsigned short>(extra);
        return SetRaw(socket, SOL_SOCKET, SO_LINGER, &lingerValue, sizeof lingerValue);
    }
    case Option::ReuseAddress: return SetRaw(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    case Option::SendBuffer: return SetRaw(socket, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    case Option::ReceiveBuffer:
        return SetRaw(socket, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
    case Option::ReceiveTimeout:
    case Option::SendTimeout: {
        const timeval limit = TimevalOf(static_cast<unsigned>(value));
        return SetRaw(socket, SOL_SOCKET,
                      option == Option::ReceiveTimeout ? SO_RCVTIMEO : SO_SNDTIMEO, &limit,
                      sizeof limit);
    }
    case Option::KeepAlive: return SetRaw(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Broadcast leaves the switch and is handled by the final call below.
    case Option::Broadcast: break;
    }
    return SetRaw(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

int OsSocket::SetKeepAliveTimes(Handle socket, unsigned idleMs, unsigned intervalMs,
                                const char** what) {
    // The system counts in whole seconds, from 1 to 32767.
    auto seconds = [](unsigned ms) {
        // Rounds up to whole seconds and keeps the result in range. For example, 1500 ms gives 2
        // s, 0 ms gives 1 s, and anything above 32767 s gives 32767.
        return static_cast<int>(
            std::clamp((static_cast<unsigned long long>(ms) + 999) / 1000, 1ull, 32767ull));
    };
    const int idle = seconds(idleMs);
    const int interval = seconds(intervalMs);
    *what = "TCP_KEEPIDLE";
    if (const int failure = SetRaw(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle))
        return failure;
    *what = "TCP_KEEPINTVL";
    return SetRaw(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

// Linux reports "port unreachable" only to connected datagram sockets, which is the wish.
int OsSocket::ReportUnreachable(Handle, bool, const char**) { return 0; }

// Half-closes: the peer sees the end of the stream while this side can still read.
bool OsSocket::ShutdownSending(Handle socket) { return ::shutdown(AsFd(socket), SHUT_WR) == 0; }

int OsSocket::WaitReadableIgnoringClose(Handle socket, int timeoutMs) {
    // Polls the socket alone, without the closing, interrupt or cancel events, so none of them can
    // end this wait.
    pollfd ready{AsFd(socket), POLLIN, 0};
    const int n = ::poll(&ready, 1, timeoutMs);
    // An interrupted poll reads as 0, as if the time ran out; otherwise the result is the ready
    // count or -1.
    return n < 0 && errno == EINTR ? 0 : n;
}

int OsSocket::UnacknowledgedBytes(Handle socket) {
    int queued = 0;
    // SIOCOUTQ gives the bytes still in the send queue; -1 when the ioctl fails.
    return ::ioctl(AsFd(socket), SIOCOUTQ, &queued) == 0 ? queued : -1;
}

bool OsSocket::ResolveIPv4(const char* host, std::uint32_t* address, FailureMeaning* why) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only IPv4 stream results are asked for, and the first one is taken.
    const int rc = getaddrinfo(host, nullptr, &hints, &found);
    if (rc != 0 || !found) {
        *why = FailureReasons::Resolve(host, rc != 0 ? rc : EAI_NONAME, errno);
        return false;
    }
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

int OsSocket::TimedOutError() { return ETIMEDOUT; }

void OsSocket::KeepError(LastErrorText& kept, const std::string& what, int error) {
    kept.SetFromErrno(what, error);
}

OsSocket::Descriptor OsSocket::AsDescriptor(Handle socket) {
    // kInvalid maps to -1, the usual no-descriptor value.
    return socket == kInvalid ? -1 : AsFd(socket);
}
