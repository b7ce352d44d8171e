// A small sysfs tree in a temporary folder, laid out like the kernel's: class entries are
// links into devices/, each with a device link to its parent, USB printers below a USB device
// folder that carries idVendor and idProduct.
#ifndef VK_TESTS_SYSFSFIXTURE_H
#define VK_TESTS_SYSFSFIXTURE_H

#include <string>

#include "TempDir.h"

class SysfsFixture {
public:
    const std::string& root() const { return dir_.path(); }

    // A terminal without hardware (tty0, console): a class entry with no device link.
    void AddVirtualTty(const std::string& name);
    // A serial port on a platform device. serialType >= 0 writes the serial core's type
    // attribute (0 = a slot without a UART); an empty devName writes no uevent.
    void AddSerialPort(const std::string& name, int serialType = -1,
                       const std::string& devName = std::string());
    // A class entry whose device link points nowhere (the device is gone).
    void AddDanglingDevice(const std::string& className, const std::string& name);
    // A parallel-port printer node /sys/class/printer/<name> on parport0.
    void AddParallelPrinter(const std::string& name);
    // A usblp node /sys/class/usbmisc/<name> on interface <usbDevice>:1.0 of USB device
    // <usbDevice>; ids < 0 leave the attribute out. Several printers may share a USB device
    // name only if they share the ids.
    void AddUsbPrinter(const std::string& name, const std::string& usbDevice, int vendorId,
                       int productId);
    // Writes (or replaces) an attribute file at a path relative to the root.
    void WriteFile(const std::string& relativePath, const std::string& contents);

private:
    // Creates devices/<devicePath>/<classFolder>/<name>, links class/<className>/<name> to it
    // and gives it a device link to devices/<devicePath>. Returns the entry's real folder.
    std::string AddClassEntry(const std::string& className, const std::string& name,
                              const std::string& devicePath, const std::string& devName);

    TempDir dir_;
};

#endif
