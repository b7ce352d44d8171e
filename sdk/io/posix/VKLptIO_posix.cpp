/*
 * Opens a parallel printer device by its name and, before closing, drains pending writes for a
 * bounded time.
 */
#include "io/posix/VKLptIO_posix.h"

VKLptIO_posix::~VKLptIO_posix() { StopThreads(); }

bool VKLptIO_posix::Open(const char* name) {
    return OpenDevice(DevicePathFor(name), "parallel port", "Port_EnumLpt");
}

void VKLptIO_posix::Close() {
    // The drain's outcome is ignored; the base close runs either way.
    if (IsOpen()) DrainWrites(kDrainTimeoutMs);
    AsyncFileIOBase_posix::Close();
}
