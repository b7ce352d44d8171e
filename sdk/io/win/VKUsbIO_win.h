// USB printer port on the USB printer class driver, opened by its device interface path (as
// Port_EnumUsb lists them); see UsbPrinterPort.
#ifndef VK_IO_VKUSBIO_WIN_H
#define VK_IO_VKUSBIO_WIN_H

#include "io/DevicePort.h"
#include "io/VKUsbIO.h"

class VKUsbIO_win : public UsbPrinterPort, public VKUsbIO {
public:
    ~VKUsbIO_win() override { StopThreads(); }
    // The path is used as it is. Opens the device and starts the reader (chunk 64). Never
    // blocks for long.
    bool Open(const char* path) override {
        return OpenUsbPrinter(path ? path : "", "Port_EnumUsb", kChunkSize);
    }
};

#endif
