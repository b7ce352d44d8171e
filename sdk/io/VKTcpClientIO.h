// Platform-neutral TCP client port, used for printers on port 9100.
#ifndef VK_IO_VKTCPCLIENTIO_H
#define VK_IO_VKTCPCLIENTIO_H

#include "io/VKSocketIO.h"

class VKTcpClientIO : public virtual VKSocketIO {
public:
    static constexpr unsigned short kDefaultPort = 9100;
    static constexpr unsigned kDefaultConnectTimeoutMs = 5000;

    // The text is a host name or dotted address; port 9100, 5000 ms to connect.
    bool Open(const char* host) override;

    virtual bool ConnectA(const char* localAddress, const char* host, unsigned short port,
                          unsigned timeoutMs);
    virtual bool ConnectW(const char16_t* localAddress, const char16_t* host,
                          unsigned short port, unsigned timeoutMs);
    // Connects from localAddress (null or empty: any) within timeoutMs (0: the system's own
    // limit) and starts the reader. May block up to the time-out (and name resolution).
    virtual bool Connect(const char* localAddress, const char* host, unsigned short port,
                         unsigned timeoutMs);
    // One send of up to `length` bytes within the send time-out: the bytes taken, 0 when
    // nothing could be sent in time, -1 on failure. May block.
    virtual int Send(const unsigned char* bytes, int length);
    // Up to `size` bytes within the receive time-out: the count, 0 when nothing came in time,
    // -1 when the peer closed or the connection failed. May block.
    virtual int Recv(unsigned char* buffer, int size);
    virtual bool SetKeepAlive(bool on);
    // Idle time and interval in milliseconds; the probe count is not used.
    virtual bool SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                                    unsigned count);
};

#endif
