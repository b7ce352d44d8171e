/*
 * Lists parallel printer nodes: each lp entry of the printer class that has a device link, in
 * natural order, by its resolved /dev path.
 */
#include "io/enum/posix/VKLptIOEnumerator_posix.h"

#include <utility>

#include "io/enum/posix/SysfsClassDevices_posix.h"

VKLptIOEnumerator_posix::VKLptIOEnumerator_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

std::vector<std::string> VKLptIOEnumerator_posix::ListEntries() {
    std::vector<std::string> entries;
    for (const SysfsClassDevice& device : ListSysfsClassDevices(sysfsRoot_, "printer", "lp"))
        entries.push_back(device.devicePath);
    return entries;
}
