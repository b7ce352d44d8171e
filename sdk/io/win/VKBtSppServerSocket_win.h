// The Bluetooth listening socket on this platform: listening and accepting always fail.
#ifndef VK_IO_VKBTSPPSERVERSOCKET_WIN_H
#define VK_IO_VKBTSPPSERVERSOCKET_WIN_H

#include "io/VKBtSppServerSocket.h"

class VKBtSppServerSocket_win : public VKBtSppServerSocket {
public:
    bool Listen(const char* serviceUuid) override;  // false
    void Close() override;                          // nothing to stop
    bool Accept(int timeoutMs, VKBtSppBaseIO* port, char* peerAddress) override;  // false
};

#endif
