// USB printers by id: one "VID:0x%04X,PID:0x%04X" text per present USB printing interface,
// read from its device path ("\\?\usb#vid_0fe6&pid_811e#..."). Paths without both ids are
// left out.
#ifndef VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_WIN_H
#define VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKUsbVidPidEnumerator.h"

// One filter pair. An id outside 0 to 0xFFFE matches any id.
struct UsbIdPair {
    int vendorId;
    int productId;
};

class VKUsbVidPidEnumerator_win : public VKUsbVidPidEnumerator {
public:
    // No filter: every USB printer whose path carries both ids is listed.
    VKUsbVidPidEnumerator_win() = default;
    // Only devices that match at least one pair (the pairs are copied); an empty filter
    // lists every device.
    explicit VKUsbVidPidEnumerator_win(std::vector<UsbIdPair> filter);

    // Whether a device path passes the filter: for each id of a pair within 0 to 0xFFFE the
    // path must contain "vid_%04x" or "pid_%04x" (lower case, as Windows writes them).
    static bool PathMatches(const std::string& path, const std::vector<UsbIdPair>& filter);
    // The entry for a device path: the hexadecimal numbers after the first "vid_" and the
    // first "pid_" (case-sensitive). False when either is missing.
    static bool EntryFromPath(const std::string& path, std::string* entry);

protected:
    std::vector<std::string> ListEntries() override;

private:
    std::vector<UsbIdPair> filter_;
};

#endif
