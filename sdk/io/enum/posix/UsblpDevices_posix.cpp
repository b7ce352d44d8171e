/*
 * Pairs each usblp node from ListSysfsClassDevices with the vendor and product ids of its USB
 * device, found by walking up from the canonical device folder. FindUsblpDevice and
 * FindUsblpDeviceForText list afresh on every call and return the first match.
 */
#include "io/enum/posix/UsblpDevices_posix.h"

#include <cstdlib>
#include <memory>

#include "io/enum/posix/SysfsClassDevices_posix.h"
#include "io/enum/UsbVidPidText.h"

namespace {

// An interface sits one level below its USB device; a few more levels allow for hubs of
// unusual drivers without walking the whole tree.
constexpr int kAncestorLevels = 4;

// realpath with a null buffer returns a malloc'd block, which must be released with free.
struct FreeDeleter {
    void operator()(char* block) const { std::free(block); }
};

std::string CanonicalPath(const std::string& path) {
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

bool ParseIdAttribute(const std::string& path, unsigned& id) {
    std::string text;
    // Accepts one to four hex digits with no prefix, so the value stays within 0xFFFF: "04b8"
    // gives 0x04B8 (1208), while "0x04b8" or an empty file fails.
    if (!ReadSysfsAttribute(path, text) || text.empty() || text.size() > 4) return false;
    unsigned value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    id = value;
    return true;
}

bool IsInside(const std::string& path, const std::string& root) {
    // The path must lie strictly below root, so root itself is not inside; the '/' check keeps
    // "/sys2" out of "/sys".
    if (root == "/") return path.size() > 1;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

bool ReadUsbAncestorIds(const std::string& sysfsRoot, const std::string& classPath,
                        UsblpDevice& device) {
    // Both paths are canonical, so the prefix test compares real locations after the class and
    // device symlinks are resolved.
    const std::string root = CanonicalPath(sysfsRoot);
    std::string folder = CanonicalPath(classPath + "/device");
    if (root.empty() || folder.empty()) return false;
    // Checks at most kAncestorLevels + 1 folders, starting with the interface folder itself.
    for (int level = 0; level <= kAncestorLevels && IsInside(folder, root); ++level) {
        unsigned vendor = 0;
        unsigned product = 0;
        if (ParseIdAttribute(folder + "/idVendor", vendor) &&
            ParseIdAttribute(folder + "/idProduct", product)) {
            device.vendorId = vendor;
            device.productId = product;
            device.hasIds = true;
            return true;
        }
        // Dropping the last component steps to the parent; a canonical path always holds a '/',
        // and reaching root ends the loop through IsInside.
        folder.erase(folder.rfind('/'));
    }
    return false;
}

}  // namespace

std::vector<UsblpDevice> ListUsblpDevices(const std::string& sysfsRoot) {
    std::vector<UsblpDevice> devices;
    for (const SysfsClassDevice& entry : ListSysfsClassDevices(sysfsRoot, "usbmisc", "lp")) {
        UsblpDevice device;
        device.devicePath = entry.devicePath;
        // A device without ids is still listed, with hasIds left false.
        ReadUsbAncestorIds(sysfsRoot, entry.classPath, device);
        devices.push_back(device);
    }
    return devices;
}

std::string FindUsblpDevice(const std::string& sysfsRoot, unsigned vendorId,
                            unsigned productId) {
    for (const UsblpDevice& device : ListUsblpDevices(sysfsRoot)) {
        // Devices without ids never match, even when 0 and 0 are asked for.
        if (device.hasIds && device.vendorId == vendorId && device.productId == productId)
            return device.devicePath;
    }
    return {};
}

std::string FindUsblpDeviceForText(const std::string& sysfsRoot, const char* text) {
    unsigned vendorId = 0;
    unsigned productId = 0;
    if (!ParseUsbVidPidText(text, vendorId, productId)) return {};
    return FindUsblpDevice(sysfsRoot, vendorId, productId);
}
