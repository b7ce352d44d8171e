/*
 * Lists the real devices of a sysfs class and reads their small attribute files.
 * ListSysfsClassDevices collects matching names from the class folder, sorts them, keeps those
 * whose device entry resolves to a directory, and gets each one's /dev node from DeviceNodeOf,
 * which reads the entry's uevent file through ReadSysfsAttribute.
 */
#include "io/enum/posix/SysfsClassDevices_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Attributes are a page at most; anything longer is not an attribute we understand.
constexpr std::size_t kAttributeLimit = 4096;

// stat follows the link, so a dangling device link, or one that does not reach a directory, drops
// the entry.
bool HasDeviceLink(const std::string& classPath) {
    struct stat target {};
    return stat((classPath + "/device").c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

// DEVNAME is relative to /dev. Anything absolute or climbing out of /dev is not trusted.
bool IsSafeDevName(const std::string& devName) {
    if (devName.empty() || devName[0] == '/') return false;
    // The scan runs while start is at most size(), so a trailing slash still yields a last empty
    // part and fails: "usb/" is rejected, while "usb/lp0" passes as the parts "usb" and "lp0".
    std::size_t start = 0;
    while (start <= devName.size()) {
        std::size_t end = devName.find('/', start);
        if (end == std::string::npos) end = devName.size();
        const std::string part = devName.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string DeviceNodeOf(const std::string& classPath, const std::string& name) {
    std::string uevent;
    if (ReadSysfsAttribute(classPath + "/uevent", uevent)) {
        std::size_t lineStart = 0;
        while (lineStart < uevent.size()) {
            std::size_t lineEnd = uevent.find('\n', lineStart);
            if (lineEnd == std::string::npos) lineEnd = uevent.size();
            const std::string line = uevent.substr(lineStart, lineEnd - lineStart);
            static const char kKey[] = "DEVNAME=";
            // Only the first DEVNAME line counts; an unsafe value stops the search and falls
            // through to the name-based node.
            if (line.compare(0, sizeof kKey - 1, kKey) == 0) {
                const std::string devName = line.substr(sizeof kKey - 1);
                if (IsSafeDevName(devName)) return "/dev/" + devName;
                break;
            }
            lineStart = lineEnd + 1;
        }
    }
    // Without a usable DEVNAME the entry name gives the node, so "usb!lp0" becomes "/dev/usb/lp0".
    std::string fallback = name;
    std::replace(fallback.begin(), fallback.end(), '!', '/');
    return "/dev/" + fallback;
}

}  // namespace

bool ReadSysfsAttribute(const std::string& path, std::string& value) {
    // O_NOFOLLOW makes a symlinked attribute fail to open, and O_NONBLOCK keeps opening a FIFO
    // from waiting for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    std::string text;
    char chunk[512];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        // More than kAttributeLimit bytes fails the read, while exactly 4096 is still accepted;
        // value is left untouched on any failure.
        if (text.size() > kAttributeLimit) {
            ok = false;
            break;
        }
    }
    close(fd);
    if (!ok) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' ||
                             text.back() == '\r')) {
        text.pop_back();
    }
    value = text;
    return true;
}

std::vector<SysfsClassDevice> ListSysfsClassDevices(const std::string& sysfsRoot,
                                                    const std::string& className,
                                                    const std::string& namePrefix) {
    std::vector<SysfsClassDevice> devices;
    const std::string classFolder = sysfsRoot + "/class/" + className;
    DIR* folder = opendir(classFolder.c_str());
    if (!folder) return devices;
    std::vector<std::string> names;
    try {
        while (const dirent* entry = readdir(folder)) {
            const char* name = entry->d_name;
            // Skips ".", ".." and hidden entries; strncmp over the prefix length means an empty
            // prefix matches every name.
            if (name[0] == '.') continue;
            if (std::strncmp(name, namePrefix.c_str(), namePrefix.size()) != 0) continue;
            names.emplace_back(name);
        }
    } catch (...) {
        closedir(folder);
        throw;
    }
    closedir(folder);

    // Names are sorted before the device checks, so the result does not depend on readdir's order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strverscmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& name : names) {
        const std::string classPath = classFolder + "/" + name;
        if (!HasDeviceLink(classPath)) continue;
        devices.push_back({name, classPath, DeviceNodeOf(classPath, name)});
    }
    return devices;
}
