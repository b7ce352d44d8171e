// USB printers by id: one "VID:0x%04X,PID:0x%04X" text per usblp device, taken from the
// device's USB ancestor in sysfs. Devices whose ids cannot be read are left out.
#ifndef VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_POSIX_H

#include <string>
#include <vector>

#include "io/enum/VKUsbVidPidEnumerator.h"

// One filter pair. An id outside 0 to 0xFFFE matches any id.
struct UsbIdPair {
    int vendorId;
    int productId;
};

class VKUsbVidPidEnumerator_posix : public VKUsbVidPidEnumerator {
public:
    // No filter: every usblp device with readable ids is listed.
    explicit VKUsbVidPidEnumerator_posix(std::string sysfsRoot = "/sys");
    // Only devices that match at least one pair (the pairs are copied); an empty filter
    // lists every device.
    VKUsbVidPidEnumerator_posix(std::string sysfsRoot, std::vector<UsbIdPair> filter);

protected:
    std::vector<std::string> ListEntries() override;

private:
    bool PassesFilter(unsigned vendorId, unsigned productId) const;

    std::string sysfsRoot_;
    std::vector<UsbIdPair> filter_;
};

#endif
