// Serial, parallel and USB printer enumerators and the VID/PID resolver on sysfs fixture trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SysfsFixture.h"
#include "io/enum/UsbVidPidText.h"
#include "io/enum/posix/UsblpDevices_posix.h"
#include "io/enum/posix/VKComIOEnumerator_posix.h"
#include "io/enum/posix/VKLptIOEnumerator_posix.h"
#include "io/enum/posix/VKUsbIOEnumerator_posix.h"
#include "io/enum/posix/VKUsbVidPidEnumerator_posix.h"

namespace {

using Names = std::vector<std::string>;

// The 8-bit list an enumerator writes into a roomy buffer, checked for its closing zero.
Names ListOf(VKEnumerator& enumerator) {
    // The 4096-byte buffer must hold every fixture list, since required is checked against the sum
    // over listed entries only.
    std::vector<char> buffer(4096, '\x7F');
    int required = -1;
    const int count = enumerator.Enumerate(buffer.data(), static_cast<int>(buffer.size()),
                                           &required);
    Names names;
    std::size_t at = 0;
    int expectedRequired = 0;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(buffer.data() + at);
        at += names.back().size() + 1;
        // Each entry counts its length plus two in the narrow required size, the rule the
        // list-format tests use.
        expectedRequired += static_cast<int>(names.back().size()) + 2;
    }
    if (count > 0) {
        // After the last entry's own zero comes the list's closing zero.
        EXPECT_EQ(buffer[at], '\0') << "list terminator";
    }
    EXPECT_EQ(required, expectedRequired);
    return names;
}

// Four USB printers: two of the same model on different USB devices, one whose USB device
// lost its ids, one of another model.
void AddFourUsbPrinters(SysfsFixture& sysfs) {
    sysfs.AddUsbPrinter("lp0", "1-1", 0x0FE6, 0x811E);
    sysfs.AddUsbPrinter("lp1", "1-2", 0x0FE6, 0x811E);
    // With ids of -1 this printer appears by path but never by id.
    sysfs.AddUsbPrinter("lp2", "1-3", -1, -1);
    // lp10 must come after lp2 in the listings, which plain text ordering would not give.
    sysfs.AddUsbPrinter("lp10", "1-4", 0x6A52, 0x3538);
}

}  // namespace

// ttyS2 must precede ttyS10 though added later, so digit runs compare as numbers. Virtual ttys,
// ttyS9 without a device link, the dangling ttyACM0 and ttyS1 with a second argument of 0 are left
// out, while ttyUSB0 with -1 is listed.
TEST(EnumSysfs, SerialPortsAreRealDevicesInNameOrder) {
    SysfsFixture sysfs;
    sysfs.AddVirtualTty("tty0");
    sysfs.AddVirtualTty("console");
    sysfs.AddVirtualTty("ttyS9");           // no device link
    sysfs.AddSerialPort("ttyS10", 4, "ttyS10");
    sysfs.AddSerialPort("ttyS2", 4, "ttyS2");
    sysfs.AddSerialPort("ttyS1", 0, "ttyS1");  // a serial-core slot without a UART
    sysfs.AddSerialPort("ttyUSB0", -1, "ttyUSB0");
    sysfs.AddDanglingDevice("tty", "ttyACM0");
    VKComIOEnumerator_posix enumerator(sysfs.root());
    EXPECT_EQ(ListOf(enumerator), (Names{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
}

// The node path is /dev/ plus the uevent DEVNAME; without a uevent it is the entry name with "!"
// turned into "/", as in row 2. Rows 3 to 5 show that a DEVNAME with "..", a leading "/" or an
// empty component is ignored in favour of the name.
TEST(EnumSysfs, DeviceNodePathComesFromUevent) {
    struct Row {
        const char* name;
        const char* devName;  // "" writes no uevent
        const char* expected;
    };
    const Row rows[] = {
        /* 0 */ {"ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"},
        /* 1 */ {"ttyGS0", "serial/gs0", "/dev/serial/gs0"},
        /* 2 */ {"ttyX!1", "", "/dev/ttyX/1"},
        /* 3 */ {"ttyE0", "../etc/passwd", "/dev/ttyE0"},
        /* 4 */ {"ttyE1", "/etc/passwd", "/dev/ttyE1"},
        /* 5 */ {"ttyE2", "a//b", "/dev/ttyE2"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SysfsFixture sysfs;
        sysfs.AddSerialPort(rows[i].name, -1, rows[i].devName);
        VKComIOEnumerator_posix enumerator(sysfs.root());
        EXPECT_EQ(ListOf(enumerator), Names{rows[i].expected}) << "row " << i;
    }
}

// Only lp names with a device are listed, in name order: other0 and the dangling lp2 are dropped,
// and lp0 comes first though added second.
TEST(EnumSysfs, ParallelPortsAreLpPrinterNodesWithADevice) {
    SysfsFixture sysfs;
    sysfs.AddParallelPrinter("lp1");
    sysfs.AddParallelPrinter("lp0");
    sysfs.AddDanglingDevice("printer", "lp2");
    sysfs.AddParallelPrinter("other0");
    VKLptIOEnumerator_posix enumerator(sysfs.root());
    EXPECT_EQ(ListOf(enumerator), (Names{"/dev/lp0", "/dev/lp1"}));
}

// For every enumerator an empty list leaves both buffers entirely at the fill and sets required to
// 0, whether the class folder is missing or present but empty.
TEST(EnumSysfs, NoDevicesLeaveTheBufferUntouched) {
    SysfsFixture empty;  // not even a class folder
    SysfsFixture virtualOnly;
    virtualOnly.AddVirtualTty("tty0");
    // An empty usbmisc folder, so the USB enumerators see a class with no devices rather than no
    // class at all.
    std::filesystem::create_directories(virtualOnly.root() + "/class/usbmisc");
    VKComIOEnumerator_posix com1(empty.root()), com2(virtualOnly.root());
    VKLptIOEnumerator_posix lpt(empty.root());
    VKUsbIOEnumerator_posix usb(virtualOnly.root());
    VKUsbVidPidEnumerator_posix vidPid(virtualOnly.root());
    VKEnumerator* const rows[] = {&com1, &com2, &lpt, &usb, &vidPid};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        char narrow[16];
        std::fill(std::begin(narrow), std::end(narrow), '\x7F');
        int required = -1;
        EXPECT_EQ(rows[i]->Enumerate(narrow, sizeof narrow, &required), 0) << "row " << i;
        EXPECT_EQ(required, 0) << "row " << i;
        char16_t wide[8];
        std::fill(std::begin(wide), std::end(wide), u'\x7F7F');
        required = -1;
        // sizeof wide is 16 bytes, room for exactly the 8 units.
        EXPECT_EQ(rows[i]->EnumerateW(wide, sizeof wide, &required), 0) << "row " << i;
        EXPECT_EQ(required, 0) << "row " << i;
        EXPECT_TRUE(std::all_of(std::begin(narrow), std::end(narrow),
                                [](char c) { return c == '\x7F'; })) << "row " << i;
        EXPECT_TRUE(std::all_of(std::begin(wide), std::end(wide),
                                [](char16_t c) { return c == u'\x7F7F'; })) << "row " << i;
    }
}

// By path all four printers are listed, lp2 included; by id lp2 is left out, and the equal ids of
// lp0 and lp1 both appear, in device order.
TEST(EnumSysfs, UsbPrintersByPathAndById) {
    SysfsFixture sysfs;
    AddFourUsbPrinters(sysfs);
    VKUsbIOEnumerator_posix byPath(sysfs.root());
    EXPECT_EQ(ListOf(byPath), (Names{"/dev/usb/lp0", "/dev/usb/lp1", "/dev/usb/lp2",
                                     "/dev/usb/lp10"}));
    VKUsbVidPidEnumerator_posix byId(sysfs.root());
    EXPECT_EQ(ListOf(byId), (Names{"VID:0x0FE6,PID:0x811E", "VID:0x0FE6,PID:0x811E",
                                   "VID:0x6A52,PID:0x3538"}));
}

// A device is kept when any pair matches both its ids; a value outside 0..0xFFFE, such as -1,
// 0xFFFF or 0x10000, matches any id, and an empty filter keeps every device with ids.
TEST(EnumSysfs, UsbIdFilter) {
    struct Row {
        std::vector<UsbIdPair> filter;
        Names expected;
    };
    const std::string a = "VID:0x0FE6,PID:0x811E", b = "VID:0x6A52,PID:0x3538";
    const Row rows[] = {
        /* 0 */ {{}, {a, a, b}},
        /* 1 */ {{{0x6A52, 0x3538}}, {b}},
        /* 2 */ {{{0x0FE6, -1}}, {a, a}},
        /* 3 */ {{{0xFFFF, 0x3538}}, {b}},  // 0xFFFF is outside 0..0xFFFE: any vendor
        /* 4 */ {{{-1, 0x10000}}, {a, a, b}},
        /* 5 */ {{{0x0FE6, 0x3538}}, {}},  // both ids of one pair must match
        /* 6 */ {{{0x1234, 0x5678}, {0x6A52, 0x3538}}, {b}},
    };
    SysfsFixture sysfs;
    AddFourUsbPrinters(sysfs);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        VKUsbVidPidEnumerator_posix enumerator(sysfs.root(), rows[i].filter);
        EXPECT_EQ(ListOf(enumerator), rows[i].expected) << "row " << i;
    }
}

TEST(EnumSysfs, UsbAncestorWalkStaysInsideTheRoot) {
    // A device link that leads out of the sysfs root finds no ids, even where the folder
    // outside has some.
    SysfsFixture outside;
    outside.WriteFile("usbdev/idVendor", "0fe6\n");
    outside.WriteFile("usbdev/idProduct", "811e\n");
    outside.WriteFile("usbdev/usbdev:1.0/bInterfaceClass", "07\n");
    SysfsFixture sysfs;
    // DEVNAME usb/lp0 gives the node path /dev/usb/lp0.
    sysfs.WriteFile("class/usbmisc/lp0/uevent", "DEVNAME=usb/lp0\n");
    std::filesystem::create_directory_symlink(outside.root() + "/usbdev/usbdev:1.0",
                                              sysfs.root() + "/class/usbmisc/lp0/device");
    // The printer is still listed with its node path, only without ids.
    const std::vector<UsblpDevice> devices = ListUsblpDevices(sysfs.root());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].devicePath, "/dev/usb/lp0");
    EXPECT_FALSE(devices[0].hasIds);
}

// Id files are read as four hex digits in either case, with the newline optional; an empty file,
// non-hex text, five digits or a 0x prefix gives no ids.
TEST(EnumSysfs, UnreadableIdsAreNoIds) {
    struct Row {
        const char* vendorText;
        const char* productText;
        bool hasIds;
        unsigned vendor, product;
    };
    const Row rows[] = {
        /* 0 */ {"0fe6\n", "811e\n", true, 0x0FE6, 0x811E},
        /* 1 */ {"0FE6", "811E", true, 0x0FE6, 0x811E},
        /* 2 */ {"0fe6\n", "", false, 0, 0},
        /* 3 */ {"zzzz\n", "811e\n", false, 0, 0},
        /* 4 */ {"10fe6\n", "811e\n", false, 0, 0},
        /* 5 */ {"0x0f\n", "811e\n", false, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SysfsFixture sysfs;
        sysfs.AddUsbPrinter("lp0", "1-1", -1, -1);
        // idVendor and idProduct are overwritten in this folder, which the test treats as the USB
        // device 1-1 that lp0 hangs from.
        const std::string usb = "devices/pci0000:00/0000:00:14.0/usb1/1-1/";
        sysfs.WriteFile(usb + "idVendor", rows[i].vendorText);
        sysfs.WriteFile(usb + "idProduct", rows[i].productText);
        const std::vector<UsblpDevice> devices = ListUsblpDevices(sysfs.root());
        ASSERT_EQ(devices.size(), 1u) << "row " << i;
        EXPECT_EQ(devices[0].hasIds, rows[i].hasIds) << "row " << i;
        if (rows[i].hasIds) {
            EXPECT_EQ(devices[0].vendorId, rows[i].vendor) << "row " << i;
            EXPECT_EQ(devices[0].productId, rows[i].product) << "row " << i;
        }
    }
}

// The text must be exactly 21 characters, so rows 3 and 4 fail on length. Only each id's four hex
// digits and the 0x or 0X before them are checked at fixed places, so row 2 with other separators
// parses while row 6, with 00 in place of 0x, does not.
TEST(EnumSysfs, VidPidTextParsing) {
    struct Row {
        const char* text;
        bool ok;
        unsigned vendor, product;
    };
    const Row rows[] = {
        /* 0 */ {"VID:0x0FE6,PID:0x811E", true, 0x0FE6, 0x811E},
        /* 1 */ {"VID:0x0fe6,PID:0x811e", true, 0x0FE6, 0x811E},
        /* 2 */ {"vid=0X6A52;pid=0X3538", true, 0x6A52, 0x3538},  // other characters ignored
        /* 3 */ {"VID:0x0FE6,PID:0x811", false, 0, 0},            // 20 characters
        /* 4 */ {"VID:0x0FE6,PID:0x811E ", false, 0, 0},          // 22 characters
        /* 5 */ {"VID:0x0FG6,PID:0x811E", false, 0, 0},
        /* 6 */ {"VID:0x0FE6,PID:00811E", false, 0, 0},
        /* 7 */ {"VID:0x-FE6,PID:0x811E", false, 0, 0},
        /* 8 */ {"", false, 0, 0},
        /* 9 */ {nullptr, false, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Both outputs start at 7, so a failed parse is seen to leave them unchanged.
        unsigned vendor = 7, product = 7;
        EXPECT_EQ(ParseUsbVidPidText(rows[i].text, vendor, product), rows[i].ok) << "row " << i;
        EXPECT_EQ(vendor, rows[i].ok ? rows[i].vendor : 7u) << "row " << i;
        EXPECT_EQ(product, rows[i].ok ? rows[i].product : 7u) << "row " << i;
    }
    EXPECT_EQ(FormatUsbVidPidText(0x0FE6, 0x811E), "VID:0x0FE6,PID:0x811E");
    EXPECT_EQ(FormatUsbVidPidText(0, 0xFFFF), "VID:0x0000,PID:0xFFFF");
    // Each id keeps only its low 16 bits: 0x1ABCD becomes 0xABCD and 0x10001 becomes 0x0001.
    EXPECT_EQ(FormatUsbVidPidText(0x1ABCD, 0x10001), "VID:0xABCD,PID:0x0001");
}

// Text resolves to the node path of the first matching printer, or to empty text when nothing
// matches or the text does not parse; lowercase hex matches too.
TEST(EnumSysfs, VidPidTextResolvesToTheFirstMatchingPrinter) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        /* 0 */ {"VID:0x0FE6,PID:0x811E", "/dev/usb/lp0"},  // lp1 has the same ids
        /* 1 */ {"VID:0x6a52,PID:0x3538", "/dev/usb/lp10"},
        /* 2 */ {"VID:0x6A52,PID:0x3830", ""},
        /* 3 */ {"VID:0x0000,PID:0x0000", ""},  // lp2's unreadable ids are not zeros
        /* 4 */ {"VID:0x6A52,PID:0x353", ""},
        /* 5 */ {"VID:0x6A52,PID:0x35380", ""},
        /* 6 */ {nullptr, ""},
    };
    SysfsFixture sysfs;
    AddFourUsbPrinters(sysfs);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(FindUsblpDeviceForText(sysfs.root(), rows[i].text), rows[i].expected)
            << "row " << i;
    }
    // The numeric form gives the same path as the matching text.
    EXPECT_EQ(FindUsblpDevice(sysfs.root(), 0x6A52, 0x3538), "/dev/usb/lp10");
    SysfsFixture none;
    // A tree without printers gives empty text.
    EXPECT_EQ(FindUsblpDevice(none.root(), 0x0FE6, 0x811E), "");
}
