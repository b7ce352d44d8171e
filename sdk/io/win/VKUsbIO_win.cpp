/*
 * Opens a USB printer port by its device path and forwards reads to the shared USB printer
 * routines. Open succeeds only once the device is open and a reader has started.
 */
#include "io/win/VKUsbIO_win.h"

#include <string>

VKUsbIO_win::~VKUsbIO_win() { StopThreads(); }

bool VKUsbIO_win::Open(const char* path) {
    // A null path is treated as the empty path.
    const std::string device = path ? path : "";
    if (!OpenDevice(device, "USB printer", "Port_EnumUsb")) return false;
    ForgetUsbPrinterState(device);
    SetChunkSize(kChunkSize);
    if (StartReader()) return true;
    error_.Set("open " + device + ": no reader thread could be started");
    // When no reader starts, the device is released again, so a failed Open leaves nothing open.
    ReleaseDevice();
    return false;
}

int VKUsbIO_win::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                         const std::atomic<bool>* cancel) {
    return UsbPrinterReadRaw(buffer, length, timeoutMs, cancel);
}

int VKUsbIO_win::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    return UsbPrinterRead(buffer, length, timeoutMs);
}
