/*
 * Implements the UDP client port. Prepare creates a datagram socket, turns off the unreachable
 * report, binds when asked and keeps the remote. Open then connects the socket to that remote,
 * turns the report back on, sends a one-byte probe and starts the reader. SendToWithin and
 * ReceiveWithin each repeat one send or receive with waits on the socket's events, holding an
 * EventedSocket::Use throughout. connected_ decides whether the remote gets send or sendto, and
 * remoteAddress_ and remotePort_ are where WriteRaw sends.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <windows.h>

#include "io/win/VKUdpClientIO_win.h"

#include <string>

namespace {

// EventedSocket keeps the socket as an integer handle; this turns it back into a Winsock SOCKET.
SOCKET AsSocket(EventedSocket::Handle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

VKUdpClientIO_win::~VKUdpClientIO_win() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

bool VKUdpClientIO_win::ReportUnreachable(bool on) {
    EventedSocket::Use use(socket_);
    // A closed port gives false without keeping an error text.
    if (!use) return false;
    BOOL value = on ? TRUE : FALSE;
    DWORD returned = 0;
    if (::WSAIoctl(AsSocket(use.Socket()), SIO_UDP_CONNRESET, &value, sizeof value, nullptr, 0,
                   &returned, nullptr, nullptr) != 0) {
        KeepSocketError("SIO_UDP_CONNRESET", ::WSAGetLastError());
        return false;
    }
    return true;
}

bool VKUdpClientIO_win::Prepare(const char* localAddress, unsigned short localPort,
                                const char* remoteAddress, unsigned short remotePort) {
    std::uint32_t remote = 0;
    // The remote is parsed before CreateSocket, so a bad address leaves an open port as it was.
    if (!ParseIPv4(remoteAddress, &remote)) {
        error_.Set(std::string("udp: not an IPv4 address: ") + remoteAddress);
        return false;
    }
    if (!CreateSocket(SOCK_DGRAM)) return false;
    // Until Open connects, sends to the remote go through sendto.
    connected_.store(false);
    // Windows fails the next receive of any UDP socket that drew a "port unreachable"; one
    // silent address must not end a discovery that talks to many.
    if (!ReportUnreachable(false)) {
        ReleaseSocket();
        return false;
    }
    // Binds only when a local address or port is given; with neither, the system picks them.
    if (((localAddress && *localAddress) || localPort != 0) && !Bind(localAddress, localPort)) {
        ReleaseSocket();
        return false;
    }
    remoteAddress_.store(remote);
    remotePort_.store(remotePort);
    return true;
}

bool VKUdpClientIO_win::Open(const char* localAddress, unsigned short localPort,
                             const char* remoteAddress, unsigned short remotePort) {
    if (!remoteAddress || !*remoteAddress) {
        error_.Set("udp: no remote address");
        return false;
    }
    if (!Prepare(localAddress, localPort, remoteAddress, remotePort)) return false;
    bool ready = false;
    {
        EventedSocket::Use use(socket_);
        sockaddr_in peer{};
        // Uses the remote just stored by Prepare.
        FillPeer(&peer, remoteAddress_.load(), remotePort);
        // Connected, so the system reports an unreachable remote on the next receive.
        ready = use && ::connect(AsSocket(use.Socket()), reinterpret_cast<const sockaddr*>(&peer),
                                 sizeof peer) == 0;
        if (!ready) {
            KeepSocketError("udp connect " + Describe(peer.sin_addr.s_addr, remotePort),
                            use ? ::WSAGetLastError() : WSAENOTSOCK);
        }
    }
    // The report goes back on only after the connect, when it concerns this remote alone.
    ready = ready && ReportUnreachable(true);
    if (ready) connected_.store(true);
    const unsigned char probe = 0x00;
    // The open succeeds only if one zero byte goes out within kProbeTimeoutMs; otherwise the
    // socket is released without starting a reader.
    if (!ready || Write(&probe, 1, kProbeTimeoutMs) != 1) {
        ReleaseSocket();
        return false;
    }
    return StartReaderOrRelease("udp");
}

int VKUdpClientIO_win::SendToWithin(const unsigned char* bytes, int length,
                                    std::uint32_t address, unsigned short port, bool toRemote,
                                    int waitMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    EventedSocket::Use use(socket_);
    if (!use) return -1;
    sockaddr_in peer{};
    FillPeer(&peer, address, port);
    // A connected socket sends to its remote with send: Windows does not promise what sendto
    // does with an address on a connected datagram socket.
    const bool plainSend = toRemote && connected_.load();
    const std::uint64_t end = EndTickOf(waitMs);
    for (;;) {
        socket_.Arm(EventedSocket::Need::Write);
        const char* data = reinterpret_cast<const char*>(bytes);
        const int n = plainSend ? ::send(AsSocket(use.Socket()), data, length, 0)
                                : ::sendto(AsSocket(use.Socket()), data, length, 0,
                                           reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        // A datagram goes out whole or not at all, so the first non-negative count is the result.
        if (n >= 0) return n;
        const int failure = ::WSAGetLastError();
        if (failure == WSAEINTR) continue;
        // A time-out returns 0 but, unlike a receive time-out, keeps an error text naming the
        // destination.
        if (failure == WSAETIMEDOUT) {
            KeepSocketError("sendto " + Describe(address, port), WSAETIMEDOUT);
            return 0;
        }
        if (failure != WSAEWOULDBLOCK) {
            KeepSocketError("sendto " + Describe(address, port), failure);
            return -1;
        }
        const int left = LeftOf(waitMs, end);
        int waitFailure = 0;
        const auto ready =
            left == 0 ? EventedSocket::WaitResult::TimedOut
                      : socket_.WaitFor(EventedSocket::Need::Write, left, nullptr, {nullptr, 0},
                                        &waitFailure);
        switch (ready) {
        case EventedSocket::WaitResult::Ready:
            continue;
        case EventedSocket::WaitResult::TimedOut:
            KeepSocketError("sendto " + Describe(address, port), WSAETIMEDOUT);
            return 0;
        case EventedSocket::WaitResult::Failed:
            KeepSocketError("sendto: wait", waitFailure);
            return -1;
        default:
            // Closing, or any other result, gives -1 without a new error text.
            return -1;  // closing
        }
    }
}

int VKUdpClientIO_win::ReceiveWithin(unsigned char* buffer, int size, std::uint32_t* address,
                                     unsigned short* port, int waitMs,
                                     const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    EventedSocket::Use use(socket_);
    if (!use) return -1;
    const std::uint64_t end = EndTickOf(waitMs);
    for (;;) {
        socket_.Arm(EventedSocket::Need::Read);
        sockaddr_in from{};
        int fromSize = sizeof from;
        int n = ::recvfrom(AsSocket(use.Socket()), reinterpret_cast<char*>(buffer), size, 0,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
        int failure = n < 0 ? ::WSAGetLastError() : 0;
        // A datagram longer than the buffer fills it, as on Linux, rather than failing.
        if (n < 0 && failure == WSAEMSGSIZE) n = size;
        if (n >= 0) {
            // The source address comes back in network order, the form Describe and FillPeer take.
            if (address) *address = static_cast<std::uint32_t>(from.sin_addr.s_addr);
            if (port) *port = from.sin_port;
            return n;
        }
        if (failure == WSAEINTR) continue;
        if (failure == WSAETIMEDOUT) return 0;
        if (failure != WSAEWOULDBLOCK) {
            // WSAECONNRESET: the remote answered "port unreachable".
            KeepSocketError("recvfrom", failure);
            return -1;
        }
        const int left = LeftOf(waitMs, end);
        // The limit has passed with nothing received: 0.
        if (left == 0) return 0;
        int result = 0;
        if (!WaitUntilReadable(left, cancel, "recvfrom", &result)) return result;
    }
}

int VKUdpClientIO_win::SendTo(const unsigned char* bytes, int length, std::uint32_t address,
                              unsigned short port) {
    // Always sendto, even when the address is the remote's.
    return SendToWithin(bytes, length, address, port, false, WaitLimit(sendTimeoutMs_.load()));
}

int VKUdpClientIO_win::RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                                unsigned short* port) {
    return ReceiveWithin(buffer, size, address, port, WaitLimit(receiveTimeoutMs_.load()),
                         nullptr);
}

int VKUdpClientIO_win::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    // The kept remote, through send once Open has connected.
    return SendToWithin(bytes, length, remoteAddress_.load(), remotePort_.load(), true,
                        WaitLimit(timeoutMs));
}

int VKUdpClientIO_win::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                               const std::atomic<bool>* cancel) {
    // The sender of each datagram is not returned.
    return ReceiveWithin(buffer, length, nullptr, nullptr, WaitLimit(timeoutMs), cancel);
}

bool VKUdpClientIO_win::SetBroadcast(bool on) {
    const BOOL value = on ? TRUE : FALSE;
    return SetOption(SOL_SOCKET, SO_BROADCAST, &value, sizeof value, "SO_BROADCAST");
}
