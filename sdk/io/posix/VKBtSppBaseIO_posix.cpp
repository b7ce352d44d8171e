#include "io/posix/VKBtSppBaseIO_posix.h"

// Connect always fails, and LastError gives one fixed reason.
bool VKBtSppBaseIO_posix::Connect(const char*, const char*) { return false; }

std::string VKBtSppBaseIO_posix::LastError() const {
    return "Bluetooth connections are not available on this platform";
}
