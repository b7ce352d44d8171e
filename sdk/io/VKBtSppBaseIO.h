// Platform-neutral Bluetooth serial-profile port: connects to a device, or takes one incoming
// connection from a listening socket. Every operation fails until a platform half connects.
#ifndef VK_IO_VKBTSPPBASEIO_H
#define VK_IO_VKBTSPPBASEIO_H

#include "io/VKThreadIO.h"

class VKBtSppServerSocket;

class VKBtSppBaseIO : public virtual VKThreadIO {
public:
    static constexpr const char* kSerialPortProfileUuid = "00001101-0000-1000-8000-00805F9B34FB";
    static constexpr int kPeerAddressLength = 18;  // "XX:XX:XX:XX:XX:XX" and its terminator

    bool Open(const char* address) override;  // Connect with the serial-port profile

    virtual bool Connect(const char* address, const char* serviceUuid);
    virtual bool ConnectA(const char* address, const char* serviceUuid);
    virtual bool ConnectW(const char16_t* address, const char16_t* serviceUuid);
    // Makes the listener listen on the serial-port profile, accepts one connection into this
    // port (the peer's address text into peerAddress, kPeerAddressLength bytes, when given)
    // and stops listening. May block up to the time-out.
    virtual bool AcceptFrom(VKBtSppServerSocket* listener, int timeoutMs, char* peerAddress);
    virtual bool AcceptFromA(VKBtSppServerSocket* listener, int timeoutMs, char* peerAddress);
    // As AcceptFrom; peerAddress holds kPeerAddressLength UTF-16 units.
    virtual bool AcceptFromW(VKBtSppServerSocket* listener, int timeoutMs,
                             char16_t* peerAddress);
};

#endif
