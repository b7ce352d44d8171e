// Platform-neutral Bluetooth listening socket (not a port): listens on a service and accepts
// one connection into a serial-profile port. Every operation fails until a platform half
// listens.
#ifndef VK_IO_VKBTSPPSERVERSOCKET_H
#define VK_IO_VKBTSPPSERVERSOCKET_H

class VKBtSppBaseIO;

class VKBtSppServerSocket {
public:
    VKBtSppServerSocket() = default;
    virtual ~VKBtSppServerSocket();

    VKBtSppServerSocket(const VKBtSppServerSocket&) = delete;
    VKBtSppServerSocket& operator=(const VKBtSppServerSocket&) = delete;

    virtual bool ListenSpp();  // Listen on the serial-port profile
    virtual bool Listen(const char* serviceUuid);
    virtual bool ListenA(const char* serviceUuid);
    virtual bool ListenW(const char16_t* serviceUuid);
    virtual void Close();  // stops listening
    // Waits up to the time-out for one connection and hands it to port; the peer's address
    // text goes to peerAddress when given. May block.
    virtual bool Accept(int timeoutMs, VKBtSppBaseIO* port, char* peerAddress);
};

#endif
