// Platform-neutral UDP port: datagrams to one remote address and port, received by the
// reader; or, prepared without a reader, datagrams to and from any address (discovery).
// Addresses are IPv4 in network byte order; ports are given in host order and reported by
// RecvFrom in network order.
#ifndef VK_IO_VKUDPCLIENTIO_H
#define VK_IO_VKUDPCLIENTIO_H

#include <cstdint>

#include "io/VKSocketIO.h"

class VKUdpClientIO : public virtual VKSocketIO {
public:
    static constexpr unsigned short kDefaultRemotePort = 5100;

    // The text is the remote dotted address; remote port 5100, any local address and port.
    bool Open(const char* remoteAddress) override;
    using VKIO::OpenA;
    using VKIO::OpenW;

    virtual bool OpenA(const char* localAddress, unsigned short localPort,
                       const char* remoteAddress, unsigned short remotePort);
    virtual bool OpenW(const char16_t* localAddress, unsigned short localPort,
                       const char16_t* remoteAddress, unsigned short remotePort);
    // Prepare, then a one-byte probe (0x00) to the remote, then the reader. A remote that
    // answers the probe with "port unreachable" makes the reader close the port.
    virtual bool Open(const char* localAddress, unsigned short localPort,
                      const char* remoteAddress, unsigned short remotePort);
    // The socket, the optional bind (when an address or a port is given) and the remote
    // address, without probe or reader. A null or empty remote leaves only SendTo usable.
    virtual bool Prepare(const char* localAddress, unsigned short localPort,
                         const char* remoteAddress, unsigned short remotePort);
    virtual bool PrepareA(const char* localAddress, unsigned short localPort,
                          const char* remoteAddress, unsigned short remotePort);
    virtual bool PrepareW(const char16_t* localAddress, unsigned short localPort,
                          const char16_t* remoteAddress, unsigned short remotePort);
    // One datagram within the send time-out: the bytes sent, 0 when it could not be sent in
    // time, -1 on failure. May block.
    virtual int SendTo(const unsigned char* bytes, int length, std::uint32_t address,
                       unsigned short port);
    // One datagram within the receive time-out: its length, 0 when none came in time, -1 on
    // failure; the sender's address and port (network order) when asked. May block.
    virtual int RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                         unsigned short* port);
    virtual bool SetBroadcast(bool on);

private:
    // The W forms convert their texts and call `open`.
    template <typename Narrow>
    bool WithNarrowTexts(const char16_t* localAddress, const char16_t* remoteAddress,
                         Narrow&& open);
};

#endif
