/*
 * Default serial-profile bodies: every connect fails, and the A, W and accept forms lead into
 * Connect or into the listener's own calls.
 */
#include "io/VKBtSppBaseIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"
#include "io/VKBtSppServerSocket.h"

// Open uses the service UUID of the serial-port profile.
bool VKBtSppBaseIO::Open(const char* address) { return Connect(address, kSerialPortProfileUuid); }

bool VKBtSppBaseIO::Connect(const char*, const char*) { return false; }

bool VKBtSppBaseIO::ConnectA(const char* address, const char* serviceUuid) {
    return Connect(address, serviceUuid);
}

bool VKBtSppBaseIO::ConnectW(const char16_t* address, const char16_t* serviceUuid) {
    char* narrowAddress = NarrowFromWideChar(address);
    char* narrowUuid = NarrowFromWideChar(serviceUuid);
    // If either text cannot be converted, the connect fails without being called; both buffers are
    // freed either way.
    const bool connected = narrowAddress && narrowUuid && Connect(narrowAddress, narrowUuid);
    std::free(narrowAddress);
    std::free(narrowUuid);
    return connected;
}

bool VKBtSppBaseIO::AcceptFrom(VKBtSppServerSocket* listener, int timeoutMs, char* peerAddress) {
    if (!listener || !listener->ListenSpp()) return false;
    const bool accepted = listener->Accept(timeoutMs, this, peerAddress);
    // The listener stops listening whether or not a connection came.
    listener->Close();
    return accepted;
}

bool VKBtSppBaseIO::AcceptFromA(VKBtSppServerSocket* listener, int timeoutMs, char* peerAddress) {
    return AcceptFrom(listener, timeoutMs, peerAddress);
}

bool VKBtSppBaseIO::AcceptFromW(VKBtSppServerSocket* listener, int timeoutMs,
                                char16_t* peerAddress) {
    // Zero-filled, so a failed accept hands back an empty address.
    char narrow[kPeerAddressLength] = {};
    const bool accepted = AcceptFrom(listener, timeoutMs, narrow);
    if (peerAddress) {
        for (int i = 0; i < kPeerAddressLength; ++i) {
            // Each byte widens, as an unsigned value, to one UTF-16 unit, all kPeerAddressLength
            // of them including the terminator.
            peerAddress[i] = static_cast<unsigned char>(narrow[i]);
        }
    }
    return accepted;
}
