/*
 * Bluetooth serial on this platform: connecting always fails with a fixed reason.
 */
#include "io/win/VKBtSppBaseIO_win.h"

bool VKBtSppBaseIO_win::Connect(const char*, const char*) { return false; }

std::string VKBtSppBaseIO_win::LastError() const {
    return "Bluetooth connections are not available on this platform";
}
