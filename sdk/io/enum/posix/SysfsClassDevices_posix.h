// The devices of one sysfs class (/sys/class/<class>/*) that stand for real hardware.
//
// Only entries with a device link count: virtual terminals, consoles and other software-only
// nodes have none. The sysfs root is a parameter ("/sys" in the product) so tests run on
// fixture trees.
#ifndef VK_IO_ENUM_SYSFSCLASSDEVICES_H
#define VK_IO_ENUM_SYSFSCLASSDEVICES_H

#include <string>
#include <vector>

struct SysfsClassDevice {
    std::string name;        // entry name in the class folder, e.g. "ttyUSB0"
    std::string classPath;   // <root>/class/<class>/<name>
    std::string devicePath;  // the device node, e.g. "/dev/usb/lp0"
};

// Entries of <root>/class/<className> whose name starts with namePrefix and that have a
// device link, in natural name order (ttyS2 before ttyS10). A missing class folder gives an
// empty list. The device node comes from DEVNAME in the entry's uevent; without one it is
// /dev/<name>, with sysfs's '!' standing for '/'. May throw std::bad_alloc.
std::vector<SysfsClassDevice> ListSysfsClassDevices(const std::string& sysfsRoot,
                                                    const std::string& className,
                                                    const std::string& namePrefix);

// Contents of a small sysfs attribute file with trailing white space removed; false when it
// cannot be read.
bool ReadSysfsAttribute(const std::string& path, std::string& value);

#endif
