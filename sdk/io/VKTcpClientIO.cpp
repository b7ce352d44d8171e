/*
 * Entry points of the TCP client that all lead into the virtual Connect. The base Connect, Send,
 * Recv and keep-alive setters fail until a platform override replaces them. Open connects from any
 * local address to port 9100 within 5000 ms.
 */
#include "io/VKTcpClientIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"

bool VKTcpClientIO::Open(const char* host) {
    return Connect(nullptr, host, kDefaultPort, kDefaultConnectTimeoutMs);
}

bool VKTcpClientIO::ConnectA(const char* localAddress, const char* host, unsigned short port,
                             unsigned timeoutMs) {
    return Connect(localAddress, host, port, timeoutMs);
}

bool VKTcpClientIO::ConnectW(const char16_t* localAddress, const char16_t* host,
                             unsigned short port, unsigned timeoutMs) {
    // A null host fails at once, while a null local address stays legal and means any.
    if (!host) return false;
    char* narrowLocal = localAddress ? NarrowFromWideChar(localAddress) : nullptr;
    char* narrowHost = NarrowFromWideChar(host);
    bool connected = false;
    // Connects only when every text that was given converted. A local address that was given but
    // failed to convert fails the call rather than silently binding to any address.
    if (narrowHost && (narrowLocal || !localAddress)) {
        connected = Connect(narrowLocal, narrowHost, port, timeoutMs);
    }
    // std::free of a null pointer does nothing, so both buffers are freed on every path.
    std::free(narrowLocal);
    std::free(narrowHost);
    return connected;
}

bool VKTcpClientIO::Connect(const char*, const char*, unsigned short, unsigned) { return false; }
int VKTcpClientIO::Send(const unsigned char*, int) { return -1; }
int VKTcpClientIO::Recv(unsigned char*, int) { return -1; }
bool VKTcpClientIO::SetKeepAlive(bool) { return false; }
bool VKTcpClientIO::SetKeepAliveValues(bool, unsigned, unsigned, unsigned) { return false; }
