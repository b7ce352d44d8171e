// USB printers bound to the kernel's usblp driver (/sys/class/usbmisc/lp*), with the vendor
// and product ids of the USB device they belong to.
#ifndef VK_IO_ENUM_USBLPDEVICES_H
#define VK_IO_ENUM_USBLPDEVICES_H

#include <string>
#include <vector>

struct UsblpDevice {
    std::string devicePath;  // e.g. "/dev/usb/lp0"
    bool hasIds = false;     // false when no USB ancestor with readable ids was found
    unsigned vendorId = 0;
    unsigned productId = 0;
};

// Every usblp device under the sysfs root, in natural name order. The ids come from the
// nearest ancestor of the device's interface that has idVendor and idProduct; the walk never
// leaves the sysfs root. May throw std::bad_alloc.
std::vector<UsblpDevice> ListUsblpDevices(const std::string& sysfsRoot);

// The first usblp device, in listing order, with these ids; empty when there is none.
std::string FindUsblpDevice(const std::string& sysfsRoot, unsigned vendorId, unsigned productId);

// The same for the "VID:0x%04X,PID:0x%04X" text; empty for a text that is not of that form
// (any other length included), without looking at a device.
std::string FindUsblpDeviceForText(const std::string& sysfsRoot, const char* text);

#endif
