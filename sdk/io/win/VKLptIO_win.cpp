/*
 * Opens a parallel device by path; destruction stops the threads.
 */
#include "io/win/VKLptIO_win.h"

VKLptIO_win::~VKLptIO_win() { StopThreads(); }

bool VKLptIO_win::Open(const char* name) {
    return OpenDevice(DevicePathFor(name), "parallel port", "Port_EnumLpt");
}
