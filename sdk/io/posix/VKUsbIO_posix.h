// USB printer port on the kernel's usblp device (/dev/usb/lp0), opened by its path; see
// UsbPrinterPort.
#ifndef VK_IO_VKUSBIO_POSIX_H
#define VK_IO_VKUSBIO_POSIX_H

#include "io/DevicePort.h"
#include "io/VKUsbIO.h"

class VKUsbIO_posix : public UsbPrinterPort, public VKUsbIO {
public:
    ~VKUsbIO_posix() override { StopThreads(); }
    // The path is used as it is. Opens the device and starts the reader (chunk 64). Never
    // blocks for long.
    bool Open(const char* path) override {
        return OpenUsbPrinter(path ? path : "", "Port_EnumUsb", kChunkSize);
    }
};

#endif
