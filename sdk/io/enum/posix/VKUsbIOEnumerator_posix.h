// USB printers from sysfs: the usblp devices (/sys/class/usbmisc/lp*), as /dev paths.
#ifndef VK_IO_ENUM_VKUSBIOENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKUSBIOENUMERATOR_POSIX_H

#include <string>

#include "io/enum/VKUsbIOEnumerator.h"

class VKUsbIOEnumerator_posix : public VKUsbIOEnumerator {
public:
    explicit VKUsbIOEnumerator_posix(std::string sysfsRoot = "/sys");

protected:
    std::vector<std::string> ListEntries() override;

private:
    std::string sysfsRoot_;
};

#endif
