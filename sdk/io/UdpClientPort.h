// The UDP port, written once over OsSocket. Open connects the socket to its remote, so an
// ICMP "port unreachable" answer reaches the reader as a receive error and the port closes,
// as a reset connection would; a prepared socket stays unconnected, talks to any address and
// ignores such answers.
#ifndef VK_IO_UDPCLIENTPORT_H
#define VK_IO_UDPCLIENTPORT_H

#include <atomic>
#include <cstdint>

#include "io/SocketPort.h"
#include "io/VKUdpClientIO.h"

class UdpClientPort : public SocketPort, public VKUdpClientIO {
public:
    static constexpr unsigned kProbeTimeoutMs = 1000;

    UdpClientPort() = default;
    ~UdpClientPort() override;

    using VKUdpClientIO::Open;
    bool Open(const char* localAddress, unsigned short localPort, const char* remoteAddress,
              unsigned short remotePort) override;
    bool Prepare(const char* localAddress, unsigned short localPort, const char* remoteAddress,
                 unsigned short remotePort) override;
    int SendTo(const unsigned char* bytes, int length, std::uint32_t address,
               unsigned short port) override;
    int RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                 unsigned short* port) override;
    bool SetBroadcast(bool on) override;

    // One datagram to the remote within the time-out (0: none). May block.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // One datagram within the time-out (0: none); 0 when cancelled or nothing came, -1 when
    // the remote reported itself unreachable or the socket failed.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

private:
    // Whether ICMP "port unreachable" answers fail the next receive.
    bool ReportUnreachable(bool on);
    int SendToWithin(const unsigned char* bytes, int length, std::uint32_t address,
                     unsigned short port, bool toRemote, int waitMs);
    int ReceiveWithin(unsigned char* buffer, int size, std::uint32_t* address,
                      unsigned short* port, int waitMs, const std::atomic<bool>* cancel);

    std::atomic<std::uint32_t> remoteAddress_{0};  // network order
    std::atomic<unsigned short> remotePort_{0};    // host order
    std::atomic<bool> connected_{false};           // Open connected the socket to the remote
};

#endif
