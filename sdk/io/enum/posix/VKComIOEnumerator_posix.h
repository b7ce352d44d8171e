// Serial ports from sysfs: /sys/class/tty entries backed by a device, as /dev paths.
#ifndef VK_IO_ENUM_VKCOMIOENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKCOMIOENUMERATOR_POSIX_H

#include <string>

#include "io/enum/VKComIOEnumerator.h"

class VKComIOEnumerator_posix : public VKComIOEnumerator {
public:
    explicit VKComIOEnumerator_posix(std::string sysfsRoot = "/sys");

protected:
    std::vector<std::string> ListEntries() override;

private:
    std::string sysfsRoot_;
};

#endif
