/*
 * Default listening socket: every listen and accept fails, and Close does nothing. The A and W
 * forms lead to Listen.
 */
#include "io/VKBtSppServerSocket.h"

#include <cstdlib>

#include "base/TextHelpers.h"
#include "io/VKBtSppBaseIO.h"

VKBtSppServerSocket::~VKBtSppServerSocket() = default;

bool VKBtSppServerSocket::ListenSpp() { return Listen(VKBtSppBaseIO::kSerialPortProfileUuid); }
bool VKBtSppServerSocket::Listen(const char*) { return false; }
bool VKBtSppServerSocket::ListenA(const char* serviceUuid) { return Listen(serviceUuid); }

bool VKBtSppServerSocket::ListenW(const char16_t* serviceUuid) {
    char* narrow = NarrowFromWideChar(serviceUuid);
    // A text that cannot be converted fails without listening; free accepts the null result.
    const bool listening = narrow && Listen(narrow);
    std::free(narrow);
    return listening;
}

void VKBtSppServerSocket::Close() {}
bool VKBtSppServerSocket::Accept(int, VKBtSppBaseIO*, char*) { return false; }
