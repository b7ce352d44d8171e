/*
 * Lists every usblp device path in natural name order, including devices whose USB ids could not
 * be read.
 */
#include "io/enum/posix/VKUsbIOEnumerator_posix.h"

#include <utility>

#include "io/enum/posix/UsblpDevices_posix.h"

VKUsbIOEnumerator_posix::VKUsbIOEnumerator_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

std::vector<std::string> VKUsbIOEnumerator_posix::ListEntries() {
    std::vector<std::string> entries;
    for (const UsblpDevice& device : ListUsblpDevices(sysfsRoot_))
        entries.push_back(device.devicePath);
    return entries;
}
