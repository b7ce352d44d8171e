/*
 * Implements the TCP client port over the shared event-select socket. Connect creates a stream
 * socket, binds it when a local address is given, resolves the host and runs a non-blocking
 * connect bounded by the time-out, then starts the reader. Send and WriteRaw go through
 * SendWithin, which repeats send and waits for room in slices of at most kWriteRecheckMs. Recv and
 * ReadRaw go through ReceiveWithin, which repeats recv and waits through WaitUntilReadable. Each
 * socket use holds an EventedSocket::Use, and writeCutByClose_ lets a write ended by a close tell
 * FinishSending not to wait for the printer.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include "io/win/VKTcpClientIO_win.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"
#include "base/ThreadLastError.h"

namespace {

// Two writers waiting for room at once may take each other's notice of it; looking again
// this often bounds what that can cost a writer.
constexpr int kWriteRecheckMs = 1000;

// EventedSocket keeps the socket as an integer handle; this turns it back into a Winsock SOCKET.
SOCKET AsSocket(EventedSocket::Handle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

VKTcpClientIO_win::~VKTcpClientIO_win() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

bool VKTcpClientIO_win::ResolveHost(const char* host, std::uint32_t* address) {
    // Dotted IPv4 text is used as it is; only other text goes to the resolver, and only an IPv4
    // answer with at least one 4-byte address is accepted.
    if (ParseIPv4(host, address)) return true;
    // gethostbyname keeps its answer per thread on Windows, so concurrent connects are safe.
    const hostent* found = ::gethostbyname(host);
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list ||
        !found->h_addr_list[0]) {
        // An answer without a usable IPv4 address counts as WSANO_DATA, and a failed lookup uses
        // the Winsock error; an error of 0 falls back to WSAHOST_NOT_FOUND, so a failure always
        // carries a code.
        const int failure = found ? WSANO_DATA : ::WSAGetLastError();
        const FailureMeaning meaning =
            FailureReasons::Resolve(host, failure != 0 ? failure : WSAHOST_NOT_FOUND, 0);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    // Only the first address is used; the resolver gives it in network order, as FillPeer expects.
    std::memcpy(address, found->h_addr_list[0], sizeof *address);
    return true;
}

bool VKTcpClientIO_win::ConnectWithin(std::uint32_t address, unsigned short port,
                                      unsigned timeoutMs) {
    const std::string peerText = Describe(address, port);
    const std::string where = "connect " + peerText;
    const std::string host = peerText.substr(0, peerText.rfind(':'));
    auto fail = [&](int error) {
        const FailureMeaning meaning = FailureReasons::Connect(host, port, error, timeoutMs);
        error_.Set(meaning.code, meaning.reason);
        return false;
    };
    EventedSocket::Use use(socket_);
    // The Use holds the socket against Close for the whole connect; a false Use means the port is
    // already closed.
    if (!use) {
        error_.Set(where + ": the port was closed");
        return false;
    }
    sockaddr_in peer{};
    FillPeer(&peer, address, port);
    // As with every send and receive here, the event is armed before the call, so an event raised
    // during the call is there for the wait below.
    socket_.Arm(EventedSocket::Need::Connect);
    if (::connect(AsSocket(use.Socket()), reinterpret_cast<const sockaddr*>(&peer),
                  sizeof peer) == 0)
        return true;
    const int started = ::WSAGetLastError();
    // Any error other than WSAEWOULDBLOCK fails at once, without waiting.
    if (started != WSAEWOULDBLOCK) return fail(started);
    // Non-blocking connect, so an unreachable host costs the caller its time-out and not the
    // system's retries; without a time-out the system's own limit ends it. The socket stays
    // non-blocking afterwards: every later send and receive waits on its events.
    int failure = 0;
    // WaitLimit(0) gives -1, so a zero time-out waits without limit; no cancel flag or watch is
    // passed.
    switch (socket_.WaitFor(EventedSocket::Need::Connect, WaitLimit(timeoutMs), nullptr,
                            {nullptr, 0}, &failure)) {
    case EventedSocket::WaitResult::Ready: {
        // The connect's outcome as the network event reported it (what SO_ERROR gives after
        // a select).
        const int outcome = socket_.ConnectError();
        if (outcome != 0) return fail(outcome);
        return true;
    }
    case EventedSocket::WaitResult::TimedOut: return fail(WSAETIMEDOUT);
    case EventedSocket::WaitResult::Failed:
        KeepSocketError(where + ": wait", failure);
        return false;
    // Closing, or any other result, means the port closed while the connect was waiting.
    default:
        error_.Set(where + ": the port was closed");
        return false;
    }
}

bool VKTcpClientIO_win::Connect(const char* localAddress, const char* host,
                                unsigned short port, unsigned timeoutMs) {
    if (!host || !*host) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, "cannot connect: the host is empty");
        return false;
    }
    if (!CreateSocket(SOCK_STREAM)) return false;
    // Cleared for the new connection, so a write cut by an earlier close cannot make this
    // connection's close skip its wait.
    writeCutByClose_.store(false);
    std::uint32_t address = 0;
    // The steps run in order and stop at the first failure; bind only when a local address is
    // given, with port 0 so the system picks the port.
    const bool connected = (!localAddress || !*localAddress || Bind(localAddress, 0)) &&
                           ResolveHost(host, &address) &&
                           ConnectWithin(address, port, timeoutMs);
    if (!connected) {
        ReleaseSocket();
        return false;
    }
    return StartReaderOrRelease("connect");
}

int VKTcpClientIO_win::SendWithin(const unsigned char* bytes, int length, int waitMs) {
    // Bad arguments give -1 and leave the kept error text unchanged.
    if (length < 0 || (length > 0 && !bytes)) return -1;
    EventedSocket::Use use(socket_);
    if (!use) return -1;
    const std::uint64_t end = EndTickOf(waitMs);
    // The watch goes to each wait, so Cancel can wake a send that is waiting for room.
    const CancelWatch watch = OperationCancelWatch();
    int sent = 0;
    while (sent < length) {
        socket_.Arm(EventedSocket::Need::Write);
        const int n = ::send(AsSocket(use.Socket()), reinterpret_cast<const char*>(bytes) + sent,
                             length - sent, 0);
        if (n > 0) {
            sent += n;
            // A partial send goes straight back to send with the rest, without waiting.
            continue;
        }
        if (n == SOCKET_ERROR) {
            const int failure = ::WSAGetLastError();
            if (failure == WSAEINTR) continue;
            // A send time-out ends the loop, and the shortfall is reported below like a passed
            // limit.
            if (failure == WSAETIMEDOUT) break;
            if (failure != WSAEWOULDBLOCK) {
                KeepSocketError("cannot send", failure);
                // The count already sent is returned, so the caller still learns how far the job
                // got; -1 only when nothing went out.
                return sent > 0 ? sent : -1;
            }
        }
        const int left = LeftOf(waitMs, end);
        if (left == 0) break;
        // With 2500 ms left, the waits are 1000, 1000 and 500 ms, and each wait that times out
        // retries send first; with no limit, the slices of 1000 ms go on until room comes or the
        // port closes.
        const int slice = left < 0 ? kWriteRecheckMs : std::min(left, kWriteRecheckMs);
        int waitFailure = 0;
        const auto ready =
            socket_.WaitFor(EventedSocket::Need::Write, slice, nullptr, watch, &waitFailure);
        if (ready == EventedSocket::WaitResult::TimedOut) continue;  // the loop looks again
        // Interrupted returns the count so far, even 0, and keeps no error text.
        if (ready == EventedSocket::WaitResult::Interrupted) return sent;  // the caller says why
        if (ready == EventedSocket::WaitResult::Closing) {
            writeCutByClose_.store(true);  // the job is given up: the close need not wait
            return sent > 0 ? sent : -1;
        }
        if (ready == EventedSocket::WaitResult::Failed) {
            KeepSocketError("send: wait", waitFailure);
            return sent > 0 ? sent : -1;
        }
    }
    // The reason is built from the bytes sent, the length and the limit; a negative (unlimited)
    // waitMs is passed as 0.
    if (sent < length) {
        const FailureMeaning meaning = FailureReasons::WriteIncomplete(
            "the printer", sent, length, static_cast<unsigned>(std::max(waitMs, 0)),
            "it takes no more bytes: is it out of paper, or its cover open?");
        error_.Set(meaning.code, meaning.reason);
    }
    return sent;
}

int VKTcpClientIO_win::ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                                     const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    EventedSocket::Use use(socket_);
    if (!use) return -1;
    // A zero size returns 0, but only after the open check, so a closed port still gives -1.
    if (size == 0) return 0;
    const std::uint64_t end = EndTickOf(waitMs);
    for (;;) {
        socket_.Arm(EventedSocket::Need::Read);
        const int n = ::recv(AsSocket(use.Socket()), reinterpret_cast<char*>(buffer), size, 0);
        if (n > 0) return n;
        // recv returning 0 is the printer's orderly close, reported as -1 and not as a time-out.
        if (n == 0) {
            DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                                 "socket recv 0. connection closed. we return -1.\r\n");
            error_.Set(VK_ERR_CONNECTION_CLOSED,
                       "cannot receive: connection closed by the printer");
            return -1;
        }
        const int failure = ::WSAGetLastError();
        if (failure == WSAEINTR) continue;
        // A receive time-out from the system counts as nothing came: 0.
        if (failure == WSAETIMEDOUT) return 0;
        if (failure != WSAEWOULDBLOCK) {
            DiagnosticLog::Write(DiagnosticLog::Stream::Output, "recv failed: %d\n", failure);
            KeepSocketError("recv", failure);
            return -1;
        }
        const int left = LeftOf(waitMs, end);
        if (left == 0) return 0;
        int result = 0;
        // WaitUntilReadable returns true to try recv again; otherwise its result (0 for a time-out
        // or cancel, -1 for a close or failed wait) is returned.
        if (!WaitUntilReadable(left, cancel, "recv", &result)) return result;
    }
}

void VKTcpClientIO_win::FinishSending(std::uintptr_t handle) {
    using Clock = std::chrono::steady_clock;
    const SOCKET s = AsSocket(handle);
    // The overall limit is fixed here, while idleEnd moves forward each time bytes arrive.
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(kCloseLimitMs);
    Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(kCloseIdleMs);
    // If the shutdown fails, the wait loop below is skipped, as if the printer had closed.
    bool peerClosed = ::shutdown(s, SD_SEND) != 0;
    int resetError = 0;
    char discard[4096];
    // exchange also clears the flag, so it affects this close only.
    if (writeCutByClose_.exchange(false)) {
        // An abandoned job: nothing to wait for, only no unread bytes to leave behind.
        while (::recv(s, discard, sizeof discard, 0) > 0) {
        }
        return;
    }
    while (!peerClosed && resetError == 0) {
        const Clock::time_point end = std::min(idleEnd, limit);
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        WSAPOLLFD ready{};
        ready.fd = s;
        ready.events = POLLRDNORM;
        // Each poll lasts at most 100 ms, so both deadlines are checked at least that often; for
        // example, a printer that sends a byte every second keeps pushing idleEnd on until the 30
        // s limit ends the wait.
        const int n = ::WSAPoll(&ready, 1, static_cast<INT>(std::min<long long>(left, 100)));
        if (n == SOCKET_ERROR) break;
        // Nothing to read yet: the loop goes back to check the deadlines.
        if (n == 0) continue;
        // Reads until the queue is empty (WSAEWOULDBLOCK), the printer closes (0), or a real error
        // comes.
        for (;;) {
            const int got = ::recv(s, discard, sizeof discard, 0);
            if (got > 0) {
                idleEnd = Clock::now() + std::chrono::milliseconds(kCloseIdleMs);
                continue;
            }
            if (got == 0) {
                peerClosed = true;
            } else {
                const int failure = ::WSAGetLastError();
                if (failure != WSAEWOULDBLOCK && failure != WSAEINTR) resetError = failure;
            }
            break;
        }
    }
    // What arrived since the last look would make the system answer the close with a reset.
    while (::recv(s, discard, sizeof discard, 0) > 0) {
    }
    // Only a reset or an abort is reported; other errors, and deadlines that pass, end the close
    // without a message.
    if (resetError != WSAECONNRESET && resetError != WSAECONNABORTED) return;
    const std::string text =
        "closing: the printer reset the connection; the end of what was written may not have "
        "been printed";
    // The loss is kept in three places: the port's error text, lostAtClose_ and the calling
    // thread's last error.
    error_.Set(VK_ERR_CONNECTION_CLOSED, text);
    lostAtClose_.store(true);
    ThreadLastError::Set(VK_ERR_CONNECTION_CLOSED, text);
}

int VKTcpClientIO_win::Send(const unsigned char* bytes, int length) {
    // Send and Recv use the stored time-outs, where 0 means no limit.
    return SendWithin(bytes, length, WaitLimit(sendTimeoutMs_.load()));
}

int VKTcpClientIO_win::Recv(unsigned char* buffer, int size) {
    return ReceiveWithin(buffer, size, WaitLimit(receiveTimeoutMs_.load()), nullptr);
}

int VKTcpClientIO_win::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return SendWithin(bytes, length, WaitLimit(timeoutMs));
}

int VKTcpClientIO_win::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                               const std::atomic<bool>* cancel) {
    return ReceiveWithin(buffer, length, WaitLimit(timeoutMs), cancel);
}

bool VKTcpClientIO_win::SetKeepAlive(bool on) {
    const BOOL value = on ? TRUE : FALSE;
    return SetOption(SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value, "SO_KEEPALIVE");
}

bool VKTcpClientIO_win::SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                                           unsigned) {
    // SO_KEEPALIVE too, so the option reads back as set.
    if (!SetKeepAlive(on)) return false;
    // Turning keep-alive off needs only SO_KEEPALIVE; the timing values are left alone.
    if (!on) return true;
    tcp_keepalive values{};
    values.onoff = 1;
    // The system takes milliseconds; 0 would make it probe without pause.
    values.keepalivetime = std::max(idleMs, 1u);
    values.keepaliveinterval = std::max(intervalMs, 1u);
    EventedSocket::Use use(socket_);
    if (!use) {
        error_.Set("SIO_KEEPALIVE_VALS: the socket is not open");
        return false;
    }
    DWORD returned = 0;
    if (::WSAIoctl(AsSocket(use.Socket()), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr,
                   0, &returned, nullptr, nullptr) != 0) {
        KeepSocketError("SIO_KEEPALIVE_VALS", ::WSAGetLastError());
        return false;
    }
    return true;
}
