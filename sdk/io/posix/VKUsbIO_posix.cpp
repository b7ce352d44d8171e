/*
 * Opens a usblp printer by path, sets its chunk size and starts the reader. If no reader starts,
 * the device is released again.
 */
#include "io/posix/VKUsbIO_posix.h"

VKUsbIO_posix::~VKUsbIO_posix() { StopThreads(); }

bool VKUsbIO_posix::Open(const char* path) {
    // A null path is passed on as empty, so it is refused by the open.
    if (!OpenUsblp(path ? path : "", "Port_EnumUsb")) return false;
    SetChunkSize(kChunkSize);
    if (StartReader()) return true;
    error_.Set(std::string("open ") + path + ": no reader thread could be started");
    ReleaseDevice();
    return false;
}
