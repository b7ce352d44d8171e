// Parallel ports from sysfs: the lp printer nodes of the parallel-port printer driver
// (/sys/class/printer/lp*), as /dev paths.
#ifndef VK_IO_ENUM_VKLPTIOENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKLPTIOENUMERATOR_POSIX_H

#include <string>

#include "io/enum/VKLptIOEnumerator.h"

class VKLptIOEnumerator_posix : public VKLptIOEnumerator {
public:
    explicit VKLptIOEnumerator_posix(std::string sysfsRoot = "/sys");

protected:
    std::vector<std::string> ListEntries() override;

private:
    std::string sysfsRoot_;
};

#endif
