/*
 * Lists usblp devices with readable ids as VID/PID texts, keeping only those that pass the
 * optional filter of id pairs.
 */
#include "io/enum/posix/VKUsbVidPidEnumerator_posix.h"

#include <utility>

#include "io/enum/UsbVidPidText.h"
#include "io/enum/posix/UsblpDevices_posix.h"

namespace {

bool IdMatches(int wanted, unsigned actual) {
    // 0xFFFF and any negative value count as wildcards, so the pair {0x04B8, -1} matches every
    // product of vendor 0x04B8.
    const bool isWildcard = wanted < 0 || wanted > 0xFFFE;
    return isWildcard || static_cast<unsigned>(wanted) == actual;
}

}  // namespace

VKUsbVidPidEnumerator_posix::VKUsbVidPidEnumerator_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

VKUsbVidPidEnumerator_posix::VKUsbVidPidEnumerator_posix(std::string sysfsRoot,
                                                         std::vector<UsbIdPair> filter)
    : sysfsRoot_(std::move(sysfsRoot)), filter_(std::move(filter)) {}

bool VKUsbVidPidEnumerator_posix::PassesFilter(unsigned vendorId, unsigned productId) const {
    // An empty filter passes every device; otherwise one matching pair is enough.
    if (filter_.empty()) return true;
    for (const UsbIdPair& pair : filter_) {
        if (IdMatches(pair.vendorId, vendorId) && IdMatches(pair.productId, productId))
            return true;
    }
    return false;
}

std::vector<std::string> VKUsbVidPidEnumerator_posix::ListEntries() {
    std::vector<std::string> entries;
    for (const UsblpDevice& device : ListUsblpDevices(sysfsRoot_)) {
        // Devices without readable ids cannot be formatted, so they are left out here.
        if (!device.hasIds || !PassesFilter(device.vendorId, device.productId)) continue;
        entries.push_back(FormatUsbVidPidText(device.vendorId, device.productId));
    }
    return entries;
}
