/*
 * Runs a UDP port over a POSIX datagram socket. Prepare checks the remote address, makes the
 * socket, binds it if asked and records the remote in atomics. Open connects the socket to that
 * remote, writes a one-byte probe and then starts the reader. All sends and receives go through
 * SendToWithin and ReceiveWithin: they retry a call cut short by a signal, and when the call would
 * block they wait on the shared descriptor. SendTo and RecvFrom take their time limits from the
 * stored time-outs, and WriteRaw and ReadRaw aim at the recorded remote for the base class's
 * reader.
 */
#include "io/posix/VKUdpClientIO_posix.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

VKUdpClientIO_posix::~VKUdpClientIO_posix() {
    // The reader calls this class's ReadRaw: it must end before this part is gone.
    StopThreads();
}

// The address is parsed before any socket exists, so a bad address fails with nothing to release.
bool VKUdpClientIO_posix::Prepare(const char* localAddress, unsigned short localPort,
                                  const char* remoteAddress, unsigned short remotePort) {
    std::uint32_t remote = 0;
    if (!ParseIPv4(remoteAddress, &remote)) {
        error_.Set(std::string("udp: not an IPv4 address: ") + remoteAddress);
        return false;
    }
    if (!CreateSocket(SOCK_DGRAM)) return false;
    // It binds only when a local address or port is given: an empty or null address with port 0
    // leaves the choice to the system. A failed bind releases the socket, so Prepare never leaves
    // one half set up.
    if (((localAddress && *localAddress) || localPort != 0) && !Bind(localAddress, localPort)) {
        ReleaseSocket();
        return false;
    }
    remoteAddress_.store(remote);
    remotePort_.store(remotePort);
    return true;
}

bool VKUdpClientIO_posix::Open(const char* localAddress, unsigned short localPort,
                               const char* remoteAddress, unsigned short remotePort) {
    // A null or empty remote is refused here, before Prepare parses it.
    if (!remoteAddress || !*remoteAddress) {
        error_.Set("udp: no remote address");
        return false;
    }
    if (!Prepare(localAddress, localPort, remoteAddress, remotePort)) return false;
    bool ready = false;
    {
        PolledDescriptor::Use use(socket_);
        const sockaddr_in peer = PeerAddress(remoteAddress_.load(), remotePort);
        // Connected, so the system reports an unreachable remote on the next receive.
        ready = use && ::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&peer),
                                 sizeof peer) == 0;
        if (!ready) error_.SetFromErrno("udp connect " + Describe(peer.sin_addr.s_addr, remotePort), errno);
    }
    const unsigned char probe = 0x00;
    // The connect result and the one-byte probe must both succeed within kProbeTimeoutMs.
    // Otherwise the socket is released, so a failed Open holds no descriptor.
    if (!ready || Write(&probe, 1, kProbeTimeoutMs) != 1) {
        ReleaseSocket();
        return false;
    }
    return StartReaderOrRelease("udp");
}

// Returns the count sent, 0 when the wait for room ran out (the error notes ETIMEDOUT), or -1 on
// bad arguments, failure or closing. A zero length with null bytes is accepted.
int VKUdpClientIO_posix::SendToWithin(const unsigned char* bytes, int length,
                                      std::uint32_t address, unsigned short port, int waitMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    const sockaddr_in peer = PeerAddress(address, port);
    for (;;) {
        const ssize_t n = ::sendto(use.Fd(), bytes, static_cast<size_t>(length), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error_.SetFromErrno("sendto " + Describe(address, port), errno);
            return -1;
        }
        switch (socket_.WaitFor(use.Fd(), POLLOUT, waitMs, nullptr)) {
        case PolledDescriptor::WaitResult::Ready:
            continue;
        case PolledDescriptor::WaitResult::TimedOut:
            error_.SetFromErrno("sendto " + Describe(address, port), ETIMEDOUT);
            return 0;
        case PolledDescriptor::WaitResult::Failed:
            error_.SetFromErrno("sendto: poll", errno);
            return -1;
        default:
            return -1;  // closing
        }
    }
}

// Returns the datagram's length, which can be 0 for an empty datagram, or -1. The sender's address
// and port are stored as the socket address holds them, in network byte order.
int VKUdpClientIO_posix::ReceiveWithin(unsigned char* buffer, int size, std::uint32_t* address,
                                       unsigned short* port, int waitMs,
                                       const std::atomic<bool>* cancel) {
    if (size < 0 || (size > 0 && !buffer)) return -1;
    PolledDescriptor::Use use(socket_);
    if (!use) return -1;
    for (;;) {
        // The sender is reset on each pass so a retry never reports a stale address.
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(use.Fd(), buffer, static_cast<size_t>(size), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n >= 0) {
            if (address) *address = from.sin_addr.s_addr;
            if (port) *port = from.sin_port;
            return static_cast<int>(n);
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error_.SetFromErrno("recvfrom", errno);
            return -1;
        }
        int result = 0;
        // When the wait ends without data, WaitUntilReadable gives back the value to return in
        // result.
        if (!WaitUntilReadable(use.Fd(), waitMs, cancel, "recvfrom", &result)) return result;
    }
}

// The limits are read from atomics on each call, so another thread may change them between calls.
int VKUdpClientIO_posix::SendTo(const unsigned char* bytes, int length, std::uint32_t address,
                                unsigned short port) {
    return SendToWithin(bytes, length, address, port, PollLimit(sendTimeoutMs_.load()));
}

int VKUdpClientIO_posix::RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                                  unsigned short* port) {
    return ReceiveWithin(buffer, size, address, port, PollLimit(receiveTimeoutMs_.load()),
                         nullptr);
}

int VKUdpClientIO_posix::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return SendToWithin(bytes, length, remoteAddress_.load(), remotePort_.load(),
                        PollLimit(timeoutMs));
}

// Null address and port: the reader does not record the sender. After Open's connect, only the
// remote's datagrams reach this socket.
int VKUdpClientIO_posix::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                 const std::atomic<bool>* cancel) {
    return ReceiveWithin(buffer, length, nullptr, nullptr, PollLimit(timeoutMs), cancel);
}

// Sending to a broadcast address through SendTo needs this option on.
bool VKUdpClientIO_posix::SetBroadcast(bool on) {
    const int value = on ? 1 : 0;
    return SetOption(SOL_SOCKET, SO_BROADCAST, &value, sizeof value, "SO_BROADCAST");
}
