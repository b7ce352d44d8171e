// USB printer port chosen by ids: the first usblp device (in name order) whose USB device in
// sysfs carries the vendor and product id.
#ifndef VK_IO_VKUSBBASEONVIDPIDIO_POSIX_H
#define VK_IO_VKUSBBASEONVIDPIDIO_POSIX_H

#include <string>

#include "io/DevicePort.h"
#include "io/VKUsbBaseOnVidPidIO.h"

class VKUsbBaseOnVidPidIO_posix : public UsbPrinterPort, public VKUsbBaseOnVidPidIO {
public:
    // The sysfs root is a parameter so tests can use a fixture tree.
    explicit VKUsbBaseOnVidPidIO_posix(std::string sysfsRoot = "/sys");
    ~VKUsbBaseOnVidPidIO_posix() override;

    bool OpenByIds(unsigned vendorId, unsigned productId) override;

private:
    const std::string sysfsRoot_;
};

#endif
