/*
 * Carries datagrams for the UDP port over OsSocket. Prepare makes an unconnected socket that sends
 * to any address through SendTo. Open goes further: it connects that socket to the remote, turns
 * unreachable reports on, sends a one-byte probe and starts the reader, which calls ReadRaw. Every
 * send and receive borrows the socket through an OsSocket::Use guard and tries the non-blocking
 * call first. When that call would block, it waits for readiness within what is left of one time
 * budget. The remote address and port that Prepare keeps are where WriteRaw sends.
 */
#include "io/UdpClientPort.h"

#include <string>

UdpClientPort::~UdpClientPort() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

bool UdpClientPort::ReportUnreachable(bool on) {
    // When the guard lends no socket, this fails without recording an error.
    OsSocket::Use use(socket_);
    if (!use) return false;
    // The failing step's name comes back in what and goes into the recorded error text.
    const char* what = "";
    if (const int failure = OsSocket::ReportUnreachable(use.Get(), on, &what)) {
        KeepSocketError(what, failure);
        return false;
    }
    return true;
}

bool UdpClientPort::Prepare(const char* localAddress, unsigned short localPort,
                            const char* remoteAddress, unsigned short remotePort) {
    // The address is checked before any socket exists, so a bad address leaves nothing to release.
    std::uint32_t remote = 0;
    if (!ParseIPv4(remoteAddress, &remote)) {
        error_.Set(std::string("udp: not an IPv4 address: ") + remoteAddress);
        return false;
    }
    if (!CreateSocket(OsSocket::Kind::Datagram)) return false;
    // Cleared for a fresh socket: until Open connects it, sends to the remote go through sendto.
    connected_.store(false);
    // One silent address must not end a discovery that talks to many.
    if (!ReportUnreachable(false)) {
        ReleaseSocket();
        return false;
    }
    // Bound only when a local address or port is asked for; otherwise the system picks them at the
    // first send.
    if (((localAddress && *localAddress) || localPort != 0) && !Bind(localAddress, localPort)) {
        ReleaseSocket();
        return false;
    }
    // The remote is kept only once the socket is ready, as the destination of WriteRaw.
    remoteAddress_.store(remote);
    remotePort_.store(remotePort);
    return true;
}

bool UdpClientPort::Open(const char* localAddress, unsigned short localPort,
                         const char* remoteAddress, unsigned short remotePort) {
    if (!remoteAddress || !*remoteAddress) {
        error_.Set("udp: no remote address");
        return false;
    }
    if (!Prepare(localAddress, localPort, remoteAddress, remotePort)) return false;
    bool ready = false;
    {
        OsSocket::Use use(socket_);
        // The address Prepare parsed, read back in network order.
        const std::uint32_t remote = remoteAddress_.load();
        // Connected, so the system reports an unreachable remote on the next receive.
        const int failure = use ? socket_.ConnectDatagram(use.Get(), remote, remotePort) : -1;
        // A missing socket gives failure -1, and it is recorded the same way as a refused connect.
        ready = use && failure == 0;
        if (!ready) KeepSocketError("udp connect " + Describe(remote, remotePort), failure);
    }
    // Unreachable reports, turned off by Prepare, come back on only once the socket is connected.
    ready = ready && ReportUnreachable(true);
    // Set before the probe, so the probe and every later WriteRaw go out with plain send.
    if (ready) connected_.store(true);
    const unsigned char probe = 0x00;
    // One zero byte goes out through Write within kProbeTimeoutMs; if it cannot be sent, the
    // socket is released and Open fails.
    if (!ready || Write(&probe, 1, kProbeTimeoutMs) != 1) {
        ReleaseSocket();
        return false;
    }
    // The reader starts only after the probe went out.
    return StartReaderOrRelease("udp");
}

int UdpClientPort::SendToWithin(const unsigned char* bytes, int length, std::uint32_t address,
                                unsigned short port, bool toRemote, int waitMs) {
    // A negative length, or a null buffer with bytes to send, fails before the socket is touched.
    if (length < 0 || (length > 0 && !bytes)) return -1;
    OsSocket::Use use(socket_);
    if (!use) return -1;
    // A connected socket sends to its remote with send: Windows does not promise what sendto
    // does with an address on a connected datagram socket.
    const bool plainSend = toRemote && connected_.load();
    // The budget is set once, so retries after a wait share one time-out instead of each getting
    // it anew.
    const WaitBudget budget(waitMs);
    // Built once and used for every error this send may record.
    const std::string where = "sendto " + Describe(address, port);
    for (;;) {
        const OsSocket::Transfer done =
            plainSend ? socket_.TrySend(use.Get(), bytes, length)
                      : socket_.TrySendTo(use.Get(), bytes, length, address, port);
        switch (done.status) {
        case OsSocket::Status::Done: return done.count;
        // A time-out reported by the send itself records the error and counts as nothing sent (0),
        // not as a failure.
        case OsSocket::Status::TimedOut:
            KeepSocketError(where, done.error);
            return 0;
        case OsSocket::Status::Failed:
        case OsSocket::Status::PeerClosed:
            KeepSocketError(where, done.error);
            return -1;
        case OsSocket::Status::WouldBlock: break;
        }
        // A LeftMs of 0 skips the wait and ends the send as timed out.
        const int left = budget.LeftMs();
        int waitFailure = 0;
        const auto ready = left == 0 ? OsSocket::WaitResult::TimedOut
                                     : socket_.WaitFor(OsSocket::Need::Write, left, nullptr,
                                                       {nullptr, 0}, &waitFailure);
        switch (ready) {
        case OsSocket::WaitResult::Ready:
            // Room appeared, so the send is tried again.
            continue;
        case OsSocket::WaitResult::TimedOut:
            KeepSocketError(where, OsSocket::TimedOutError());
            return 0;
        case OsSocket::WaitResult::Failed:
            KeepSocketError("sendto: wait", waitFailure);
            return -1;
        default:
            return -1;  // closing
        }
    }
}

int UdpClientPort::ReceiveWithin(unsigned char* buffer, int size, std::uint32_t* address,
                                 unsigned short* port, int waitMs,
                                 const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    OsSocket::Use use(socket_);
    if (!use) return -1;
    const WaitBudget budget(waitMs);
    for (;;) {
        const OsSocket::Transfer done =
            socket_.TryReceiveFrom(use.Get(), buffer, size, address, port);
        switch (done.status) {
        case OsSocket::Status::Done: return done.count;
        // A receive time-out returns 0 without recording an error, unlike a send time-out.
        case OsSocket::Status::TimedOut: return 0;
        case OsSocket::Status::Failed:
        case OsSocket::Status::PeerClosed:
            // A connected socket's remote that answered "port unreachable" ends here too.
            KeepSocketError("recvfrom", done.error);
            return -1;
        case OsSocket::Status::WouldBlock: break;
        }
        const int left = budget.LeftMs();
        // A spent budget ends the receive with 0, meaning nothing came.
        if (left == 0) return 0;
        int result = 0;
        // When the wait ends without readiness, WaitUntilReadable has put this call's return value
        // in result.
        if (!WaitUntilReadable(left, cancel, "recvfrom", &result)) return result;
    }
}

int UdpClientPort::SendTo(const unsigned char* bytes, int length, std::uint32_t address,
                          unsigned short port) {
    // Always goes through sendto to the given address, even on a connected socket, within the
    // port's send time-out.
    return SendToWithin(bytes, length, address, port, false, WaitLimit(sendTimeoutMs_.load()));
}

int UdpClientPort::RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                            unsigned short* port) {
    // No cancel flag is passed: the receive time-out alone bounds the wait.
    return ReceiveWithin(buffer, size, address, port, WaitLimit(receiveTimeoutMs_.load()),
                         nullptr);
}

int UdpClientPort::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    // Passes toRemote, so a connected socket sends with plain send.
    return SendToWithin(bytes, length, remoteAddress_.load(), remotePort_.load(), true,
                        WaitLimit(timeoutMs));
}

int UdpClientPort::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                           const std::atomic<bool>* cancel) {
    // The sender's address and port are not asked for: a connected datagram socket receives only
    // from its remote.
    return ReceiveWithin(buffer, length, nullptr, nullptr, WaitLimit(timeoutMs), cancel);
}

bool UdpClientPort::SetBroadcast(bool on) {
    return SetOption(OsSocket::Option::Broadcast, on ? 1 : 0);
}
