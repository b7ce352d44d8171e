/*
 * TCP client port over the shared socket half. Connect makes a stream socket, optionally binds it
 * to a local address, resolves the host, and connects within the time-out before starting the
 * reader. Any failed step releases the socket and keeps its reason. SendWithin pushes all bytes
 * until a deadline, a cancel or a close stops it. ReceiveWithin returns the first bytes that
 * arrive and otherwise waits through WaitUntilReadable. At close, FinishSending half-closes and
 * waits while the system's send queue keeps shrinking, then reports bytes never acknowledged; a
 * send cut off by the close sets writeCutByClose_, and that wait is skipped.
 */
#include "io/posix/VKTcpClientIO_posix.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"
#include "base/ThreadLastError.h"

VKTcpClientIO_posix::~VKTcpClientIO_posix() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

bool VKTcpClientIO_posix::ResolveHost(const char* host, std::uint32_t* address) {
    in_addr parsed{};
    // A literal address needs no name lookup.
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        *address = parsed.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &found);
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

bool VKTcpClientIO_posix::ConnectWithin(const sockaddr_in& peer, unsigned timeoutMs) {
    // where prefixes the poll and close failures, while fail gives connect errors their meaning
    // through FailureReasons with the time-out.
    const std::string where = "connect " + Describe(peer.sin_addr.s_addr, ntohs(peer.sin_port));
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    const unsigned short port = ntohs(peer.sin_port);
    auto fail = [&](int error) {
        const FailureMeaning meaning = FailureReasons::Connect(host, port, error, timeoutMs);
        error_.Set(meaning.code, meaning.reason);
        return false;
    };
    PolledDescriptor::Use use(socket_);
    if (!use) {
        error_.Set(where + ": the port was closed");
        return false;
    }
    // A connect that completes at once needs no wait.
    if (::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return true;
    }
    // EINTR is treated like EINPROGRESS: the connection keeps going on its own and the poll below
    // waits for it.
    if (errno != EINPROGRESS && errno != EINTR) return fail(errno);
    // Non-blocking connect, so an unreachable host costs the caller its time-out and not the
    // system's minutes of retries.
    switch (socket_.WaitFor(use.Fd(), POLLOUT, PollLimit(timeoutMs), nullptr)) {
    // Being writable only says the attempt ended; SO_ERROR tells success from a failure such as
    // ECONNREFUSED.
    case PolledDescriptor::WaitResult::Ready: {
        int failure = 0;
        socklen_t size = sizeof failure;
        if (::getsockopt(use.Fd(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
        if (failure != 0) return fail(failure);
        return true;
    }
    // The time-out is described as ETIMEDOUT, the same as a system time-out.
    case PolledDescriptor::WaitResult::TimedOut: return fail(ETIMEDOUT);
    case PolledDescriptor::WaitResult::Failed:
        error_.SetFromErrno(where + ": poll", errno);
        return false;
    // A closing port ends up here, and so does any other result.
    default:
        error_.Set(where + ": the port was closed");
        return false;
    }
}

bool VKTcpClientIO_posix::Connect(const char* localAddress, const char* host,
                                  unsigned short port, unsigned timeoutMs) {
    // This is checked before CreateSocket, so an empty host leaves an open port open.
    if (!host || !*host) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, "cannot connect: the host is empty");
        return false;
    }
    if (!CreateSocket(SOCK_STREAM)) return false;
    // The close-cut flag starts clear for each new connection.
    writeCutByClose_.store(false);
    sockaddr_in peer = PeerAddress(0, port);
    // The steps short-circuit in order: bind (port 0 lets the system choose), then resolve, then
    // connect.
    const bool connected = (!localAddress || !*localAddress || Bind(localAddress, 0)) &&
                           ResolveHost(host, &peer.sin_addr.s_addr) &&
                           ConnectWithin(peer, timeoutMs);
    if (!connected) {
        // The reader has not started yet; error_ keeps the reason from the step that failed.
        ReleaseSocket();
        return false;
    }
    return StartReaderOrRelease("connect");
}

int VKTcpClientIO_posix::SendWithin(const unsigned char* bytes, int length, int waitMs) {
    // Bad arguments and a closed port return -1 without failure text.
    if (length < 0 || (length > 0 && !bytes)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    using Clock = std::chrono::steady_clock;
    // With a negative waitMs, end is never used, because left stays -1 (wait without limit).
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // One cancel watch covers the whole send, across all its waits.
    const CancelWatch watch = OperationCancelWatch();
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of SIGPIPE.
        const ssize_t n = ::send(use.Fd(), bytes + sent, static_cast<size_t>(length - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_.SetFromErrno("cannot send", errno);
            // After partial progress the count is returned, so the caller knows what went out.
            return sent > 0 ? sent : -1;
        }
        int left = -1;
        if (waitMs >= 0) {
            // Rounding up means a remaining 0.3 ms still waits 1 ms instead of ending with a zero
            // poll.
            left = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) break;
        }
        const auto ready = socket_.WaitFor(use.Fd(), POLLOUT, left, nullptr, watch);
        if (ready == PolledDescriptor::WaitResult::TimedOut) break;
        // This may return 0 with no failure text set.
        if (ready == PolledDescriptor::WaitResult::Interrupted) return sent;  // the caller says why
        if (ready == PolledDescriptor::WaitResult::Closing) {
            writeCutByClose_.store(true);  // the job is given up: the close need not wait
            return sent > 0 ? sent : -1;
        }
        if (ready == PolledDescriptor::WaitResult::Failed) {
            error_.SetFromErrno("send: poll", errno);
            return sent > 0 ? sent : -1;
        }
    }
    // Only a time-out gets here short: for example, 1000 of 4096 bytes within 5000 ms returns 1000
    // with the write-incomplete reason.
    if (sent < length) {
        const FailureMeaning meaning = FailureReasons::WriteIncomplete(
            "the printer", sent, length, static_cast<unsigned>(std::max(waitMs, 0)),
            "it takes no more bytes: is it out of paper, or its cover open?");
        error_.Set(meaning.code, meaning.reason);
    }
    return sent;
}

int VKTcpClientIO_posix::ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                                       const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    // A zero-size read still needs an open socket, but returns 0 without calling recv.
    if (size == 0) return 0;
    for (;;) {
        const ssize_t n = ::recv(use.Fd(), buffer, static_cast<size_t>(size), 0);
        if (n > 0) return static_cast<int>(n);
        // recv returning 0 is the printer's orderly close, reported as -1 with
        // VK_ERR_CONNECTION_CLOSED.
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
        // After a wake, the loop calls recv again; otherwise result is the return value.
        if (!WaitUntilReadable(use.Fd(), waitMs, cancel, "recv", &result)) return result;
    }
}

namespace {
// Bytes the printer's system has not acknowledged yet (sent or still queued); -1 unknown.
int UnacknowledgedBytes(int fd) {
    int queued = 0;
    // SIOCOUTQ gives the bytes in the send queue that the peer has not acknowledged.
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}
}  // namespace

// The wait is bounded twice: by kCloseLimitMs in total, and by kCloseIdleMs since the queue last
// shrank.
void VKTcpClientIO_posix::FinishSending(int fd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + std::chrono::milliseconds(kCloseLimitMs);
    Clock::time_point idleEnd = start + std::chrono::milliseconds(kCloseIdleMs);
    // Queued bytes still go out before the end-of-stream mark.
    const bool halfClosed = ::shutdown(fd, SHUT_WR) == 0;
    int unacknowledged = UnacknowledgedBytes(fd);
    int resetError = 0;
    // If shutdown failed, the port is treated as closed by the peer, so the wait loop is skipped.
    bool peerClosed = !halfClosed;
    // exchange also clears the flag for the next connection.
    if (writeCutByClose_.exchange(false)) {
        // An abandoned job: nothing to wait for, only no unread bytes to leave behind.
        unsigned char discard[4096];
        while (::recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0) {
        }
        return;
    }
    unsigned char discard[4096];
    while (!peerClosed && resetError == 0) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point end = std::min(idleEnd, limit);
        // Progress keeps pushing idleEnd forward, but limit ends the wait regardless.
        if (now >= end) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        // Short waits: progress on the sending side shows only in the queue's size.
        pollfd ready{fd, POLLIN, 0};
        // Each poll waits at most 100 ms, so the queue size is checked at least that often.
        const int n = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (n < 0 && errno != EINTR) break;
        if (n > 0) {
            for (;;) {
                const ssize_t got = ::recv(fd, discard, sizeof discard, MSG_DONTWAIT);
                if (got > 0) continue;
                // got 0 is the printer's end-of-stream; other errors count as a reset.
                if (got == 0) peerClosed = true;
                else if (errno == EINTR) continue;
                else if (errno != EAGAIN && errno != EWOULDBLOCK) resetError = errno;
                break;
            }
        }
        const int queued = UnacknowledgedBytes(fd);
        // Progress means the queue shrank, or it became measurable after being unknown.
        if (queued >= 0 && (unacknowledged < 0 || queued < unacknowledged)) {
            idleEnd = Clock::now() + std::chrono::milliseconds(kCloseIdleMs);
        }
        unacknowledged = queued;
    }
    // A printer that read everything and closed at once: its last acknowledgement may trail.
    for (int i = 0; peerClosed && resetError == 0 && i < 10 && UnacknowledgedBytes(fd) > 0; ++i)
        ::poll(nullptr, 0, 20);
    // What arrived since the last look would make the system answer the close with a reset.
    while (::recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0) {
    }
    // The queue is read again after the last drain, to judge what was lost.
    unacknowledged = UnacknowledgedBytes(fd);
    // A clean end (nothing queued, no reset) returns without touching error_.
    if (unacknowledged <= 0 && resetError == 0) return;
    std::string text;
    int code = VK_ERR_CONNECTION_CLOSED;
    const std::string lost =
        "the last " + std::to_string(unacknowledged) + " bytes of what was written";
    // Bytes still queued with the printer open and silent means it stopped taking them; queued
    // bytes with the printer gone is a close by the printer; otherwise only the reset is reported.
    if (unacknowledged > 0 && !peerClosed && resetError == 0) {
        code = VK_ERR_WRITE_INCOMPLETE;
        text = "closing: the printer did not take " + lost + " (it took nothing more for " +
               std::to_string(kCloseIdleMs / 1000) + " s); they are lost";
    } else if (unacknowledged > 0) {
        text = "closing: connection closed by the printer before it took " + lost +
               "; they are lost";
    } else {
        // Everything was acknowledged, but the reset may still have cost the printer bytes it
        // had not read yet.
        text = "closing: connection closed by the printer with a reset; the end of what was "
               "written may not have been printed";
    }
    error_.Set(code, text);
    // Close returns nothing, so the loss is also kept in the flag and in the thread's last error.
    lostAtClose_.store(true);
    ThreadLastError::Set(code, text);
}

int VKTcpClientIO_posix::Send(const unsigned char* bytes, int length) {
    // A time-out of 0 means the send waits without limit.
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

bool VKTcpClientIO_posix::SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                                             unsigned) {
    if (!SetKeepAlive(on)) return false;
    if (!on) return true;
    // The system counts in whole seconds, from 1 to 32767.
    auto seconds = [](unsigned ms) {
        return static_cast<int>(
            std::clamp((static_cast<unsigned long long>(ms) + 999) / 1000, 1ull, 32767ull));
    };
    const int idle = seconds(idleMs);
    const int interval = seconds(intervalMs);
    // This stops at the first option that fails, leaving keepalive already on.
    return SetOption(IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle, "TCP_KEEPIDLE") &&
           SetOption(IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval, "TCP_KEEPINTVL");
}
