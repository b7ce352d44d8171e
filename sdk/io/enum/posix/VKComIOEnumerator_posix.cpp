#include "io/enum/posix/VKComIOEnumerator_posix.h"

#include <utility>

#include "io/enum/posix/SysfsClassDevices_posix.h"

namespace {

// The serial core keeps a node for every port slot it reserved (ttyS0 to ttyS31 on a PC);
// slots without a UART report type 0 (PORT_UNKNOWN) and fail every open, so they are no port.
bool IsEmptySerialCoreSlot(const std::string& classPath) {
    std::string type;
    return ReadSysfsAttribute(classPath + "/type", type) && type == "0";
}

}  // namespace

VKComIOEnumerator_posix::VKComIOEnumerator_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

std::vector<std::string> VKComIOEnumerator_posix::ListEntries() {
    std::vector<std::string> entries;
    for (const SysfsClassDevice& device : ListSysfsClassDevices(sysfsRoot_, "tty", "")) {
        if (IsEmptySerialCoreSlot(device.classPath)) continue;
        entries.push_back(device.devicePath);
    }
    return entries;
}
