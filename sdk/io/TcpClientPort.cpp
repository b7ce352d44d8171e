/*
 * Implements the TCP client port on the shared socket part. Connect creates the socket, binds it
 * when a local address is given, resolves and connects within the time-out, then starts the
 * reader. Sends and receives loop over non-blocking tries and waits bounded by a WaitBudget. The
 * close ends in FinishSending, which half-closes the socket, waits while the printer keeps taking
 * bytes, and keeps a reason when bytes stay unacknowledged or the connection is reset.
 * writeCutByClose_ links a send ended by the close to that last step, which then skips its wait.
 */
#include "io/TcpClientPort.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"
#include "base/ThreadLastError.h"

namespace {

// Two writers waiting for room at once may take each other's notice of it (Windows hands a
// readiness to one waiter); looking again this often bounds what that can cost a writer.
constexpr int kWriteRecheckMs = 1000;

}  // namespace

TcpClientPort::~TcpClientPort() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

bool TcpClientPort::ResolveHost(const char* host, std::uint32_t* address) {
    // A dotted address skips the resolver; an empty host would parse as any, but Connect rejects
    // it before this call.
    if (ParseIPv4(host, address)) return true;
    FailureMeaning why{};
    if (OsSocket::ResolveIPv4(host, address, &why)) return true;
    error_.Set(why.code, why.reason);
    return false;
}

bool TcpClientPort::ConnectWithin(std::uint32_t address, unsigned short port,
                                  unsigned timeoutMs) {
    const std::string peerText = Describe(address, port);
    const std::string where = "connect " + peerText;
    const std::string host = peerText.substr(0, peerText.rfind(':'));
    auto fail = [&](int error) {
        const FailureMeaning meaning = FailureReasons::Connect(host, port, error, timeoutMs);
        error_.Set(meaning.code, meaning.reason);
        return false;
    };
    OsSocket::Use use(socket_);
    if (!use) {
        error_.Set(where + ": the port was closed");
        return false;
    }
    const OsSocket::Transfer started = socket_.StartConnect(use.Get(), address, port);
    // A connect that completes at once needs no wait.
    if (started.status == OsSocket::Status::Done) return true;
    if (started.status != OsSocket::Status::WouldBlock) return fail(started.error);
    // Non-blocking connect, so an unreachable host costs the caller its time-out and not the
    // system's retries; without a time-out the system's own limit ends it.
    int failure = 0;
    switch (socket_.WaitFor(OsSocket::Need::Connect, WaitLimit(timeoutMs), nullptr,
                            {nullptr, 0}, &failure)) {
    case OsSocket::WaitResult::Ready: {
        // Ready only says the connect ended; ConnectOutcome tells success apart from, for example,
        // a refused connection.
        const int outcome = socket_.ConnectOutcome(use.Get());
        if (outcome != 0) return fail(outcome);
        return true;
    }
    case OsSocket::WaitResult::TimedOut: return fail(OsSocket::TimedOutError());
    case OsSocket::WaitResult::Failed:
        KeepSocketError(where + ": wait", failure);
        return false;
    // Any other result, such as a close begun during the wait, keeps no system reason.
    default:
        error_.Set(where + ": the port was closed");
        return false;
    }
}

bool TcpClientPort::Connect(const char* localAddress, const char* host, unsigned short port,
                            unsigned timeoutMs) {
    if (!host || !*host) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, "cannot connect: the host is empty");
        return false;
    }
    if (!CreateSocket(OsSocket::Kind::Stream)) return false;
    // Reset for each connection, so a flag left by a cut-short send on the previous socket cannot
    // make this connection's close skip its wait.
    writeCutByClose_.store(false);
    std::uint32_t address = 0;
    // Port 0 lets the system pick the local port. The chain stops at the first failing step, which
    // has already kept its reason.
    const bool connected = (!localAddress || !*localAddress || Bind(localAddress, 0)) &&
                           ResolveHost(host, &address) &&
                           ConnectWithin(address, port, timeoutMs);
    if (!connected) {
        ReleaseSocket();
        return false;
    }
    return StartReaderOrRelease("connect");
}

int TcpClientPort::SendWithin(const unsigned char* bytes, int length, int waitMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    OsSocket::Use use(socket_);
    if (!use) return -1;
    const WaitBudget budget(waitMs);
    const CancelWatch watch = OperationCancelWatch();
    int sent = 0;
    while (sent < length) {
        const OsSocket::Transfer done = socket_.TrySend(use.Get(), bytes + sent, length - sent);
        if (done.status == OsSocket::Status::Done) {
            // A partial send is normal on a non-blocking socket; the loop sends the rest from
            // offset sent.
            sent += done.count;
            continue;
        }
        if (done.status == OsSocket::Status::TimedOut) break;
        if (done.status != OsSocket::Status::WouldBlock) {
            KeepSocketError("cannot send", done.error);
            // Bytes already sent are reported as a count rather than failing the whole write.
            return sent > 0 ? sent : -1;
        }
        const int left = budget.LeftMs();
        if (left == 0) break;
        // The wait is sliced: with 2500 ms left it waits 1000 ms and looks again; with no limit
        // (-1) it waits 1000 ms at a time until there is room, a close or a failure.
        const int slice = left < 0 ? kWriteRecheckMs : std::min(left, kWriteRecheckMs);
        int waitFailure = 0;
        const auto ready =
            socket_.WaitFor(OsSocket::Need::Write, slice, nullptr, watch, &waitFailure);
        if (ready == OsSocket::WaitResult::TimedOut) continue;  // the loop looks again
        if (ready == OsSocket::WaitResult::Interrupted) return sent;  // the caller says why
        if (ready == OsSocket::WaitResult::Closing) {
            writeCutByClose_.store(true);  // the job is given up: the close need not wait
            return sent > 0 ? sent : -1;
        }
        if (ready == OsSocket::WaitResult::Failed) {
            KeepSocketError("send: wait", waitFailure);
            return sent > 0 ? sent : -1;
        }
    }
    // Reached only by a time-out with bytes left; the reason records sent of length and the limit,
    // and no limit is given as 0.
    if (sent < length) {
        const FailureMeaning meaning = FailureReasons::WriteIncomplete(
            "the printer", sent, length, static_cast<unsigned>(std::max(waitMs, 0)),
            "it takes no more bytes: is it out of paper, or its cover open?");
        error_.Set(meaning.code, meaning.reason);
    }
    return sent;
}

int TcpClientPort::ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                                 const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    OsSocket::Use use(socket_);
    if (!use) return -1;
    // A zero-size read returns at once, without touching the socket.
    if (size == 0) return 0;
    const WaitBudget budget(waitMs);
    for (;;) {
        const OsSocket::Transfer done = socket_.TryReceive(use.Get(), buffer, size);
        switch (done.status) {
        case OsSocket::Status::Done: return done.count;
        case OsSocket::Status::PeerClosed:
            DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                                 "socket recv 0. connection closed. we return -1.\r\n");
            error_.Set(VK_ERR_CONNECTION_CLOSED,
                       "cannot receive: connection closed by the printer");
            // The peer's end of stream returns -1, not 0, so callers can tell it from a time-out,
            // which returns 0.
            return -1;
        case OsSocket::Status::TimedOut: return 0;
        case OsSocket::Status::Failed:
            DiagnosticLog::Write(DiagnosticLog::Stream::Output, "recv failed: %d\n", done.error);
            KeepSocketError("recv", done.error);
            return -1;
        case OsSocket::Status::WouldBlock: break;
        }
        const int left = budget.LeftMs();
        if (left == 0) return 0;
        int result = 0;
        // Each wait gets only what is left of the budget, so repeated would-block tries never
        // stretch past waitMs.
        if (!WaitUntilReadable(left, cancel, "recv", &result)) return result;
    }
}

void TcpClientPort::FinishSending(OsSocket::Handle socket) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + std::chrono::milliseconds(kCloseLimitMs);
    // Two deadlines: limit caps the whole close at kCloseLimitMs, while idleEnd moves forward on
    // each sign of progress, so a printer still taking bytes can keep the close going up to the
    // limit and a stalled one gets only kCloseIdleMs.
    Clock::time_point idleEnd = start + std::chrono::milliseconds(kCloseIdleMs);
    // Queued bytes still go out before the end-of-stream mark.
    bool peerClosed = !OsSocket::ShutdownSending(socket);
    unsigned char discard[4096];
    // Reads what came until nothing is left; true when anything came.
    auto drain = [&] {
        bool any = false;
        for (;;) {
            const OsSocket::Transfer got = socket_.TryReceive(socket, discard, sizeof discard);
            if (got.status == OsSocket::Status::Done && got.count > 0) {
                any = true;
                continue;
            }
            return any;
        }
    };
    if (writeCutByClose_.exchange(false)) {
        // An abandoned job: nothing to wait for, only no unread bytes to leave behind.
        drain();
        return;
    }
    // The starting count; negative where the system does not report it.
    int unacknowledged = OsSocket::UnacknowledgedBytes(socket);
    int resetError = 0;
    while (!peerClosed && resetError == 0) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point end = std::min(idleEnd, limit);
        if (now >= end) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        // Short waits: progress on the sending side shows only in the queue's size.
        const int n = OsSocket::WaitReadableIgnoringClose(
            socket, static_cast<int>(std::min<long long>(left, 100)));
        // A wait error ends the loop; the drain and the final count below still choose the reason.
        if (n < 0) break;
        bool talked = false;
        if (n > 0) {
            for (;;) {
                const OsSocket::Transfer got =
                    socket_.TryReceive(socket, discard, sizeof discard);
                if (got.status == OsSocket::Status::Done && got.count > 0) {
                    talked = true;
                    continue;
                }
                if (got.status == OsSocket::Status::PeerClosed) peerClosed = true;
                else if (got.status == OsSocket::Status::Failed ||
                         got.status == OsSocket::Status::TimedOut)
                    resetError = got.error;
                // A read error or time-out becomes resetError, which ends the loop as a reset.
                break;
            }
        }
        const int queued = OsSocket::UnacknowledgedBytes(socket);
        // Where the system does not tell the queue, the printer talking is the sign of life.
        const bool progress = queued >= 0 ? unacknowledged < 0 || queued < unacknowledged
                                          : talked;
        // Example: 5000 unacknowledged bytes then 3000 is progress and moves idleEnd; 3000 again
        // is not. After an unknown start (-1), any known count counts as progress.
        if (progress) idleEnd = Clock::now() + std::chrono::milliseconds(kCloseIdleMs);
        unacknowledged = queued;
    }
    // A printer that read everything and closed at once: its last acknowledgement may trail.
    for (int i = 0; peerClosed && resetError == 0 && i < 10 &&
                    OsSocket::UnacknowledgedBytes(socket) > 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // What arrived since the last look would make the system answer the close with a reset.
    drain();
    unacknowledged = OsSocket::UnacknowledgedBytes(socket);
    // Everything acknowledged, or a count that is unknown (-1), with no reset is a clean close: no
    // reason is kept.
    if (unacknowledged <= 0 && resetError == 0) return;
    std::string text;
    int code = VK_ERR_CONNECTION_CLOSED;
    const std::string lost =
        "the last " + std::to_string(unacknowledged) + " bytes of what was written";
    // Bytes still held while the printer is there is a write incomplete; bytes held after it
    // closed or reset, or a reset with nothing held, keep connection closed.
    if (unacknowledged > 0 && !peerClosed && resetError == 0) {
        code = VK_ERR_WRITE_INCOMPLETE;
        text = "closing: the printer did not take " + lost + " (it took nothing more for " +
               std::to_string(kCloseIdleMs / 1000) + " s); they are lost";
    } else if (unacknowledged > 0) {
        text = "closing: connection closed by the printer before it took " + lost +
               "; they are lost";
    } else {
        // Everything was acknowledged (or the system does not tell), but the reset may still
        // have cost the printer bytes it had not read yet.
        text = "closing: connection closed by the printer with a reset; the end of what was "
               "written may not have been printed";
    }
    error_.Set(code, text);
    // The flag and the thread's last error let the loss still be seen after Close returns.
    lostAtClose_.store(true);
    ThreadLastError::Set(code, text);
}

int TcpClientPort::Send(const unsigned char* bytes, int length) {
    // Send and Recv use the time-outs kept by SetSendTimeout and SetReceiveTimeout, while WriteRaw
    // and ReadRaw take theirs per call; 0 means no limit in both.
    return SendWithin(bytes, length, WaitLimit(sendTimeoutMs_.load()));
}

int TcpClientPort::Recv(unsigned char* buffer, int size) {
    return ReceiveWithin(buffer, size, WaitLimit(receiveTimeoutMs_.load()), nullptr);
}

int TcpClientPort::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return SendWithin(bytes, length, WaitLimit(timeoutMs));
}

int TcpClientPort::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                           const std::atomic<bool>* cancel) {
    // Only the receive path takes a cancel flag; the send path watches the port's own cancel
    // through OperationCancelWatch.
    return ReceiveWithin(buffer, length, WaitLimit(timeoutMs), cancel);
}

bool TcpClientPort::SetKeepAlive(bool on) {
    return SetOption(OsSocket::Option::KeepAlive, on ? 1 : 0);
}

bool TcpClientPort::SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                                       unsigned) {
    // SO_KEEPALIVE too, so the option reads back as set.
    if (!SetKeepAlive(on)) return false;
    // Turning keep-alive off needs no times; they apply only while it is on.
    if (!on) return true;
    const char* what = "keep-alive";
    OsSocket::Use use(socket_);
    if (!use) {
        error_.Set(std::string(what) + ": the socket is not open");
        return false;
    }
    // what is passed by address, so the kept failure text can name the step the call reports.
    if (const int failure = OsSocket::SetKeepAliveTimes(use.Get(), idleMs, intervalMs, &what)) {
        KeepSocketError(what, failure);
        return false;
    }
    return true;
}
