/*
 * POSIX TCP client port. Connect creates a stream socket, optionally binds it, resolves the host
 * to a single IPv4 address and connects within the caller's limit, then starts the base class's
 * reader thread. Send and WriteRaw share SendWithin, and Recv and ReadRaw (the reader's call)
 * share ReceiveWithin. Each holds socket_ through a PolledDescriptor::Use for the whole call and
 * waits with poll whenever the socket would block. Failures leave their reason in error_.
 */
#include "io/VKTcpClientIO_posix.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "io/DiagnosticLog.h"
#include "io/FailureReasons.h"

VKTcpClientIO_posix::~VKTcpClientIO_posix() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

// Dotted text is taken as it stands, with no lookup. Any other text goes through getaddrinfo,
// limited to IPv4 stream results, and the address is stored in network byte order.
bool VKTcpClientIO_posix::ResolveHost(const char* host, std::uint32_t* address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        *address = parsed.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &found);
    // A lookup that succeeds but yields no entry still fails, and is reported with EAI_NONAME as
    // its code.
    if (rc != 0 || !found) {
        const FailureMeaning meaning =
            FailureReasons::Resolve(host, rc != 0 ? rc : EAI_NONAME, errno);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

// Connects with a wait bounded by timeoutMs. A refused or timed-out attempt gets a reason built
// from the host text, the port, the error and the limit. A poll failure or a port closed meanwhile
// gets a plain text naming the address.
bool VKTcpClientIO_posix::ConnectWithin(const sockaddr_in& peer, unsigned timeoutMs) {
    const std::string where = "connect " + Describe(peer.sin_addr.s_addr, ntohs(peer.sin_port));
    // The "?" stays when inet_ntop cannot format the address.
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    const unsigned short port = ntohs(peer.sin_port);
    auto fail = [&](int error) {
        const FailureMeaning meaning = FailureReasons::Connect(host, port, error, timeoutMs);
        error_.Set(meaning.code, meaning.reason);
        return false;
    };
    // The Use holds the descriptor for the whole call; it tests false when the port has already
    // been closed.
    PolledDescriptor::Use use(socket_);
    if (!use) {
        error_.Set(where + ": the port was closed");
        return false;
    }
    if (::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return true;
    }
    // EINPROGRESS means the attempt goes on in the background, and so does an interrupted connect.
    // Both are finished by waiting for writability; any other errno is final.
    if (errno != EINPROGRESS && errno != EINTR) return fail(errno);
    // Non-blocking connect, so an unreachable host costs the caller its time-out and not the
    // system's minutes of retries.
    switch (socket_.WaitFor(use.Fd(), POLLOUT, PollLimit(timeoutMs), nullptr)) {
    // Writability only says the attempt ended. SO_ERROR then says how: for example ECONNREFUSED
    // from a closed printer port, or 0 on success.
    case PolledDescriptor::WaitResult::Ready: {
        int failure = 0;
        socklen_t size = sizeof failure;
        if (::getsockopt(use.Fd(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
        if (failure != 0) return fail(failure);
        return true;
    }
    // Running out of time is reported like a system time-out, with the caller's limit alongside
    // it.
    case PolledDescriptor::WaitResult::TimedOut: return fail(ETIMEDOUT);
    case PolledDescriptor::WaitResult::Failed:
        error_.SetFromErrno(where + ": poll", errno);
        return false;
    // Any other result means the port is closing.
    default:
        error_.Set(where + ": the port was closed");
        return false;
    }
}

bool VKTcpClientIO_posix::Connect(const char* localAddress, const char* host,
                                  unsigned short port, unsigned timeoutMs) {
    if (!host || !*host) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, "cannot connect: the host is empty");
        return false;
    }
    if (!CreateSocket(SOCK_STREAM)) return false;
    // The peer starts with address 0 and the requested port; ResolveHost then fills the address in
    // place.
    sockaddr_in peer = PeerAddress(0, port);
    // Short-circuit order: bind (only when a local address was given, with port 0 so the system
    // picks it), then resolve, then connect. The first failure stops the chain, and every failure
    // releases the socket, so no half-set-up socket is left behind.
    const bool connected = (!localAddress || !*localAddress || Bind(localAddress, 0)) &&
                           ResolveHost(host, &peer.sin_addr.s_addr) &&
                           ConnectWithin(peer, timeoutMs);
    if (!connected) {
        ReleaseSocket();
        return false;
    }
    // The reader starts last, as the base class requires.
    return StartReaderOrRelease("connect");
}

// Sends until every byte is taken. All waits share one deadline computed up front, so partial
// sends cannot stretch the total time. A negative waitMs means no limit: left stays -1 and is
// passed to the wait.
int VKTcpClientIO_posix::SendWithin(const unsigned char* bytes, int length, int waitMs) {
    // A length of 0 sends nothing and returns 0.
    if (length < 0 || (length > 0 && !bytes)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    const CancelWatch watch = OperationCancelWatch();
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL stops a vanished peer from raising SIGPIPE; the failure comes back as an
        // errno instead.
        const ssize_t n = ::send(use.Fd(), bytes + sent, static_cast<size_t>(length - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A hard error after partial progress returns the count that was taken, so the caller
        // knows where to resume; -1 only when nothing was taken.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_.SetFromErrno("cannot send", errno);
            return sent > 0 ? sent : -1;
        }
        int left = -1;
        if (waitMs >= 0) {
            // The time left is rounded up to whole milliseconds, so 2.3 ms left polls for 3 ms
            // rather than spinning on 0.
            left = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) break;
        }
        const auto ready = socket_.WaitFor(use.Fd(), POLLOUT, left, nullptr, watch);
        // A time-out leaves the loop with a short count, and the reason is recorded below.
        if (ready == PolledDescriptor::WaitResult::TimedOut) break;
        if (ready == PolledDescriptor::WaitResult::Interrupted) return sent;  // the caller says why
        if (ready == PolledDescriptor::WaitResult::Closing) return sent > 0 ? sent : -1;
        if (ready == PolledDescriptor::WaitResult::Failed) {
            error_.SetFromErrno("send: poll", errno);
            return sent > 0 ? sent : -1;
        }
    }
    // Only the time-out paths arrive here short. An unlimited wait is described as 0 ms in the
    // reason.
    if (sent < length) {
        const FailureMeaning meaning = FailureReasons::WriteIncomplete(
            "the printer", sent, length, static_cast<unsigned>(std::max(waitMs, 0)),
            "it takes no more bytes: is it out of paper, or its cover open?");
        error_.Set(meaning.code, meaning.reason);
    }
    return sent;
}

// Returns as soon as any bytes arrive, up to size. A negative or null-buffer request gives -1, and
// size 0 gives 0 once the socket is confirmed held.
int VKTcpClientIO_posix::ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                                       const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    if (size == 0) return 0;
    for (;;) {
        const ssize_t n = ::recv(use.Fd(), buffer, static_cast<size_t>(size), 0);
        if (n > 0) return static_cast<int>(n);
        // recv returning 0 is an orderly shutdown by the peer. It becomes -1, which makes the
        // reader close the port.
        if (n == 0) {
            DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                                 "socket recv 0. connection closed. we return -1.\r\n");
            error_.Set(VK_ERR_CONNECTION_CLOSED,
                       "cannot receive: connection closed by the printer");
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int failure = errno;
            DiagnosticLog::Write(DiagnosticLog::Stream::Output, "recv failed: %d\n", failure);
            error_.SetFromErrno("recv", failure);
            return -1;
        }
        int result = 0;
        // WaitUntilReadable decides the outcome of a wait that should not be retried and supplies
        // the value to return; otherwise recv is tried again.
        if (!WaitUntilReadable(use.Fd(), waitMs, cancel, "recv", &result)) return result;
    }
}

int VKTcpClientIO_posix::Send(const unsigned char* bytes, int length) {
    // Send and Recv read the limits stored by the option setters at each call, while WriteRaw and
    // ReadRaw use the limit passed in.
    return SendWithin(bytes, length, PollLimit(sendTimeoutMs_.load()));
}

int VKTcpClientIO_posix::Recv(unsigned char* buffer, int size) {
    return ReceiveWithin(buffer, size, PollLimit(receiveTimeoutMs_.load()), nullptr);
}

int VKTcpClientIO_posix::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return SendWithin(bytes, length, PollLimit(timeoutMs));
}

int VKTcpClientIO_posix::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                 const std::atomic<bool>* cancel) {
    return ReceiveWithin(buffer, length, PollLimit(timeoutMs), cancel);
}

bool VKTcpClientIO_posix::SetKeepAlive(bool on) {
    const int value = on ? 1 : 0;
    return SetOption(SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value, "SO_KEEPALIVE");
}

// Switching off only clears SO_KEEPALIVE and leaves the idle and interval values as they were. The
// probe count is ignored.
bool VKTcpClientIO_posix::SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                                             unsigned) {
    if (!SetKeepAlive(on)) return false;
    if (!on) return true;
    // The system counts in whole seconds, from 1 to 32767.
    auto seconds = [](unsigned ms) {
        // The value is widened before adding 999 so that a value near UINT_MAX cannot wrap.
        // Examples: 1500 ms gives 2 s, 0 ms is clamped to 1 s, and 4000000000 ms is clamped to
        // 32767 s.
        return static_cast<int>(
            std::clamp((static_cast<unsigned long long>(ms) + 999) / 1000, 1ull, 32767ull));
    };
    const int idle = seconds(idleMs);
    const int interval = seconds(intervalMs);
    return SetOption(IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle, "TCP_KEEPIDLE") &&
           SetOption(IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval, "TCP_KEEPINTVL");
}
