// USB printer port on the USB printer class driver, opened by its device interface path
// (as Port_EnumUsb lists them).
#ifndef VK_IO_VKUSBIO_WIN_H
#define VK_IO_VKUSBIO_WIN_H

#include "io/win/AsyncFileIOBase_win.h"
#include "io/VKUsbIO.h"

class VKUsbIO_win : public AsyncFileIOBase_win, public VKUsbIO {
public:
    VKUsbIO_win() = default;
    ~VKUsbIO_win() override;

    // The path is used as it is. Opens the device and starts the reader (chunk 64). Never
    // blocks for long.
    bool Open(const char* path) override;
    // A printer that cannot talk back stops the reader, not the port (see
    // AsyncFileIOBase_win::UsbPrinterReadRaw).
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;
    // -1 at once (VK_ERR_NOT_SUPPORTED) on a printer that cannot talk back.
    int Read(unsigned char* buffer, int length, unsigned timeoutMs) override;
};

#endif
