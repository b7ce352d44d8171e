// USB printer port on the kernel's usblp device (/dev/usb/lp0), opened by its path.
#ifndef VK_IO_VKUSBIO_POSIX_H
#define VK_IO_VKUSBIO_POSIX_H

#include "io/posix/UsblpDeviceBase_posix.h"
#include "io/VKUsbIO.h"

class VKUsbIO_posix : public UsblpDeviceBase_posix, public VKUsbIO {
public:
    VKUsbIO_posix() = default;
    ~VKUsbIO_posix() override;

    // The path is used as it is. Opens the device and starts the reader (chunk 64). Never
    // blocks for long.
    bool Open(const char* path) override;
};

#endif
