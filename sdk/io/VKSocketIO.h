// Platform-neutral base of the socket ports (TCP, UDP): the socket options. Every operation
// here fails (false) until a platform half implements it on a real socket.
#ifndef VK_IO_VKSOCKETIO_H
#define VK_IO_VKSOCKETIO_H

#include <atomic>

#include "io/VKThreadIO.h"

class VKSocketIO : public virtual VKThreadIO {
public:
    // Binds to a local IPv4 address (dotted text; null or empty means any) and port.
    virtual bool Bind(const char* address, unsigned short port);
    virtual bool BindA(const char* address, unsigned short port);
    virtual bool BindW(const char16_t* address, unsigned short port);

    // Each option setter returns whether the system took the option. Never blocks.
    virtual bool SetLinger(bool on, int seconds);
    virtual bool SetReuseAddress(bool on);
    virtual bool SetSendBufferSize(int bytes);
    virtual bool SetReceiveBufferSize(int bytes);
    // Limits of the Send/Recv/SendTo/RecvFrom operations; 0 means no limit.
    virtual bool SetReceiveTimeout(unsigned milliseconds);
    virtual bool SetSendTimeout(unsigned milliseconds);

    bool LostBytesAtClose() const override { return lostAtClose_.load(); }

protected:
    // Set by a platform's close when the peer never took bytes written; cleared by an open.
    std::atomic<bool> lostAtClose_{false};
};

#endif
