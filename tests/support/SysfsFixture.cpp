/*
 * Builds a fake sysfs layout under a TempDir. Real folders sit under devices/, relative symlinks
 * lead from class/<class>/<name> into them, and device links point back to the parent folder, with
 * uevent and attribute files beside them. AddClassEntry does the shared layout. The Add methods
 * place serial ports, parallel printers and USB printers at fixed device paths. The tree goes when
 * the fixture does.
 */
#include "SysfsFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string HexId(int id) {
    char text[16];
    // Masks to 16 bits and prints four lowercase hex digits, e.g. 255 gives "00ff" and 0x12345
    // gives "2345".
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id) & 0xFFFFu);
    return text;
}

}  // namespace

void SysfsFixture::WriteFile(const std::string& relativePath, const std::string& contents) {
    const fs::path path = fs::path(root()) / relativePath;
    // Parent folders are made first, so any nested root-relative path can be written directly; a
    // failed open or write throws.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string SysfsFixture::AddClassEntry(const std::string& className, const std::string& name,
                                        const std::string& devicePath,
                                        const std::string& devName) {
    const fs::path base(root());
    const fs::path deviceFolder = base / "devices" / devicePath;
    const fs::path entryFolder = deviceFolder / className / name;
    fs::create_directories(entryFolder);
    fs::create_directories(base / "class" / className);
    // Links are relative, e.g. class/tty/<name> leads to ../../devices/<devicePath>/tty/<name>, so
    // the tree stays valid wherever the root lies. The throwing overloads fail when the link
    // already exists, so each name can be added once per class.
    fs::create_symlink(fs::relative(entryFolder, base / "class" / className),
                       base / "class" / className / name);
    // The device link points from the entry back up to devices/<devicePath>, e.g. "../.." for an
    // entry two levels below it.
    fs::create_directory_symlink(fs::relative(deviceFolder, entryFolder), entryFolder / "device");
    if (!devName.empty()) {
        // MAJOR and MINOR are fixed; only DEVNAME varies.
        WriteFile(fs::relative(entryFolder / "uevent", base).string(),
                  "MAJOR=4\nMINOR=64\nDEVNAME=" + devName + "\n");
    }
    return entryFolder.string();
}

void SysfsFixture::AddVirtualTty(const std::string& name) {
    const std::string folder = "devices/virtual/tty/" + name;
    // A virtual tty gets a uevent and a class link but no device link.
    WriteFile(folder + "/uevent", "MAJOR=4\nMINOR=0\nDEVNAME=" + name + "\n");
    fs::create_directories(fs::path(root()) / "class/tty");
    fs::create_symlink("../../" + folder, fs::path(root()) / "class/tty" / name);
}

void SysfsFixture::AddSerialPort(const std::string& name, int serialType,
                                 const std::string& devName) {
    const std::string folder =
        AddClassEntry("tty", name, "platform/serial8250/" + name + "-port", devName);
    if (serialType >= 0) {
        // Made relative to root because WriteFile takes root-relative paths.
        WriteFile(fs::relative(fs::path(folder) / "type", root()).string(),
                  std::to_string(serialType) + "\n");
    }
}

void SysfsFixture::AddDanglingDevice(const std::string& className, const std::string& name) {
    const fs::path folder = fs::path(root()) / "class" / className / name;
    fs::create_directories(folder);
    // The target is never created, so the link dangles.
    fs::create_directory_symlink("../../../devices/unplugged", folder / "device");
}

void SysfsFixture::AddParallelPrinter(const std::string& name) {
    AddClassEntry("printer", name, "pnp0/00:04/parport0", name);
}

void SysfsFixture::AddUsbPrinter(const std::string& name, const std::string& usbDevice,
                                 int vendorId, int productId) {
    // A second printer on the same usbDevice rewrites these same id files, which is why shared
    // names need the same ids.
    const std::string usbFolder = "devices/pci0000:00/0000:00:14.0/usb1/" + usbDevice;
    if (vendorId >= 0) WriteFile(usbFolder + "/idVendor", HexId(vendorId) + "\n");
    if (productId >= 0) WriteFile(usbFolder + "/idProduct", HexId(productId) + "\n");
    // The interface folder has ids of its own kind only (class codes), never idVendor.
    WriteFile(usbFolder + "/" + usbDevice + ":1.0/bInterfaceClass", "07\n");
    // The interface folder becomes the parent device of the usbmisc entry, and DEVNAME becomes
    // "usb/<name>".
    AddClassEntry("usbmisc", name,
                  "pci0000:00/0000:00:14.0/usb1/" + usbDevice + "/" + usbDevice + ":1.0",
                  "usb/" + name);
}
