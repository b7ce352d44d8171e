// Serial, parallel and USB ports on pseudo-terminals: the settings the device really gets,
// the device name rule, opens that must fail and leave nothing open, and the choice of a USB
// printer by its ids on a sysfs fixture.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "PseudoTerminal.h"
#include "SerialStateProbe.h"
#include "SysfsFixture.h"
#include "TempDir.h"
#include "io/VKComIO_posix.h"
#include "io/VKLptIO_posix.h"
#include "io/VKUsbBaseOnVidPidIO_posix.h"
#include "io/VKUsbIO_posix.h"

namespace {

struct Expected {
    unsigned baud;
    int dataBits;
    char parity;
    int stopBits;
    bool xonXoff;
    bool rtsCts;
};

// Opens that run with the file-system rights of nobody on this thread, so a root test run
// meets the same permission checks as a user.
class NobodyFileRights {
public:
    NobodyFileRights() : previous_(setfsuid(65534)) {}
    ~NobodyFileRights() { setfsuid(previous_); }

private:
    int previous_;
};

bool SameDevice(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_rdev == named.st_rdev;
}

}  // namespace

// A pseudo-terminal keeps the speed, stop bits and flow control it is given but forces 8 data
// bits without parity (it has no wire): asking it for anything else is a setting this device
// cannot do, which the port finds on reading the settings back.
TEST(SerialPort, SettingCodesReachTheDeviceOrTheOpenFails) {
    struct Row {
        int baud, dataBits, parity, stopBits, flow;
        bool nameOnly;  // Open(name) without settings
        bool opens;
        Expected expected;
    };
    const Row rows[] = {
        /* 0 */ {9600, 8, 0, 0, 0, false, true, {9600, 8, 'N', 1, false, false}},
        /* 1 */ {115200, 8, 0, 2, 1, false, true, {115200, 8, 'N', 2, true, false}},
        /* 2 */ {256000, 8, 0, 0, 2, false, true, {256000, 8, 'N', 1, false, true}},
        /* 3 */ {1125000, 8, 0, 2, 2, false, true, {1125000, 8, 'N', 2, false, true}},
        /* 4 */ {38400, 9, 7, 3, 9, false, true, {38400, 8, 'N', 1, false, false}},  // fall-backs
        /* 5 */ {4800, 3, -1, -1, -1, false, true, {4800, 8, 'N', 1, false, false}},
        /* 6 */ {0, 0, 0, 0, 0, true, true, {9600, 8, 'N', 1, false, false}},
        /* 7 */ {9600, 7, 0, 0, 0, false, false, {}},
        /* 8 */ {9600, 8, 2, 0, 0, false, false, {}},
        /* 9 */ {9600, 5, 3, 2, 1, false, false, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        PseudoTerminal pty;
        const int descriptors = OpenDescriptorCount();
        VKComIO_posix port;
        const bool opened = row.nameOnly ? port.Open(pty.path().c_str())
                                         : port.Open(pty.path().c_str(), row.baud, row.dataBits,
                                                     row.parity, row.stopBits, row.flow);
        if (!row.opens) {
            EXPECT_FALSE(opened) << "row " << i;
            EXPECT_FALSE(port.IsOpen()) << "row " << i;
            EXPECT_NE(port.LastError().find("cannot do these settings"), std::string::npos)
                << "row " << i << ": " << port.LastError();
            // Only the wake-up events the port keeps for its next open remain (closing,
            // stopping the reader, cancelling a write).
            EXPECT_EQ(OpenDescriptorCount(), descriptors + 3) << "row " << i;
            continue;
        }
        ASSERT_TRUE(opened) << "row " << i << ": " << port.LastError();
        SerialState state;
        ASSERT_TRUE(ReadSerialState(port.DeviceDescriptor(), state)) << "row " << i;
        const Expected& want = row.expected;
        EXPECT_TRUE(state.anySpeed) << "row " << i;
        EXPECT_EQ(state.outputSpeed, want.baud) << "row " << i;
        EXPECT_EQ(state.inputSpeed, want.baud) << "row " << i;
        EXPECT_EQ(state.dataBits, want.dataBits) << "row " << i;
        EXPECT_EQ(state.parity, want.parity) << "row " << i;
        EXPECT_EQ(state.stopBits, want.stopBits) << "row " << i;
        EXPECT_EQ(state.xonXoff, want.xonXoff) << "row " << i;
        if (want.xonXoff) {
            EXPECT_EQ(state.startChar, 0x11) << "row " << i;
            EXPECT_EQ(state.stopChar, 0x13) << "row " << i;
        }
        EXPECT_EQ(state.rtsCts, want.rtsCts) << "row " << i;
        EXPECT_TRUE(state.raw) << "row " << i;
        EXPECT_TRUE(state.localAndRead) << "row " << i;
        EXPECT_EQ(port.ChunkSize(), 1024u) << "row " << i;
        EXPECT_TRUE(port.ReaderRunning()) << "row " << i;
        port.Close();
    }
}

// What a real UART gets for the codes a pseudo-terminal cannot hold.
TEST(SerialPort, CodesMapToTheControlFlags) {
    struct Row {
        int dataBits, parity, stopBits, flow;
        unsigned flags;
    };
    const Row rows[] = {
        /* 0 */ {8, 0, 0, 0, CS8},
        /* 1 */ {7, 1, 0, 0, CS7 | PARENB | PARODD},
        /* 2 */ {6, 2, 2, 0, CS6 | PARENB | CSTOPB},
        /* 3 */ {5, 3, 0, 0, CS5 | PARENB | PARODD | CMSPAR},
        /* 4 */ {7, 4, 2, 2, CS7 | PARENB | CMSPAR | CSTOPB | CRTSCTS},
        /* 5 */ {8, 0, 0, 1, CS8},  // XON/XOFF is an input flag
        /* 6 */ {9, 5, 3, 4, CS8},  // out of range: 8 data bits, no parity, one stop bit
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const SerialSettings settings =
            SerialSettings::FromCodes(9600, row.dataBits, row.parity, row.stopBits, row.flow);
        EXPECT_EQ(VKComIO_posix::ControlFlagsFor(settings), row.flags) << "row " << i;
    }
}

TEST(SerialPort, SettingsLinuxCannotDoFailTheOpenAndTouchNothing) {
    struct Row {
        int baud, dataBits, parity, stopBits, flow;
        const char* reason;
    };
    const Row rows[] = {
        /* 0 */ {9600, 4, 0, 0, 0, "4 data bits"},
        /* 1 */ {9600, 8, 0, 1, 0, "1.5 stop bits"},
        /* 2 */ {9600, 8, 0, 0, 3, "DSR"},
        /* 3 */ {0, 8, 0, 0, 0, "baud rate of 0"},
        /* 4 */ {-9600, 8, 0, 0, 0, "baud rate of -9600"},
    };
    PseudoTerminal pty;
    const int descriptors = OpenDescriptorCount();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        VKComIO_posix port;
        EXPECT_FALSE(port.Open(pty.path().c_str(), row.baud, row.dataBits, row.parity,
                               row.stopBits, row.flow))
            << "row " << i;
        EXPECT_FALSE(port.IsOpen()) << "row " << i;
        EXPECT_FALSE(port.ReaderRunning()) << "row " << i;
        EXPECT_NE(port.LastError().find(row.reason), std::string::npos)
            << "row " << i << ": " << port.LastError();
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << "row " << i;
    }
    // The device is still free for a setting that works.
    VKComIO_posix port;
    EXPECT_TRUE(port.Open(pty.path().c_str(), 9600, 8, 0, 0, 0)) << port.LastError();
}

TEST(DevicePath, NamesWithoutALeadingSlashAreLookedUpUnderDev) {
    struct Row {
        const char* name;
        const char* path;
    };
    const Row rows[] = {
        /* 0 */ {"ttyUSB0", "/dev/ttyUSB0"},
        /* 1 */ {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        /* 2 */ {"pts/3", "/dev/pts/3"},
        /* 3 */ {"lp0", "/dev/lp0"},
        /* 4 */ {"/tmp/printer", "/tmp/printer"},
        /* 5 */ {"", ""},
        /* 6 */ {nullptr, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(AsyncFileIOBase_posix::DevicePathFor(rows[i].name), rows[i].path) << "row " << i;

    // "pts/N" and "/dev/pts/N" open the same device.
    PseudoTerminal pty;
    for (const std::string& name : {pty.nameUnderDev(), pty.path()}) {
        VKComIO_posix port;
        ASSERT_TRUE(port.Open(name.c_str(), 9600, 8, 0, 0, 0)) << name << ": " << port.LastError();
        EXPECT_TRUE(SameDevice(port.DeviceDescriptor(), pty.path())) << name;
        port.Close();
    }
}

TEST(DevicePorts, MissingBusyForbiddenOrUnusableDevicesFailAndLeaveNothingOpen) {
    TempDir dir;
    const std::string forbidden = dir.File("forbidden");
    std::ofstream(forbidden) << "x";
    chmod(forbidden.c_str(), 0600);
    PseudoTerminal pty;
    VKComIO_posix holder;  // makes the pseudo-terminal busy
    ASSERT_TRUE(holder.Open(pty.path().c_str())) << holder.LastError();

    using Opener = std::function<bool(const std::string&, std::string&)>;
    const std::pair<const char*, Opener> kinds[] = {
        {"serial", [](const std::string& path, std::string& error) {
             VKComIO_posix port;
             const bool opened = port.Open(path.c_str(), 9600, 8, 0, 0, 0);
             error = port.LastError();
             return opened || port.IsOpen() || port.ReaderRunning();
         }},
        {"usb", [](const std::string& path, std::string& error) {
             VKUsbIO_posix port;
             const bool opened = port.Open(path.c_str());
             error = port.LastError();
             return opened || port.IsOpen() || port.ReaderRunning();
         }},
        {"parallel", [](const std::string& path, std::string& error) {
             VKLptIO_posix port;
             const bool opened = port.Open(path.c_str());
             error = port.LastError();
             return opened || port.IsOpen();
         }},
    };
    struct Row {
        std::string path;
        bool asNobody;
        const char* reason;
    };
    const Row rows[] = {
        /* 0 */ {"/dev/vk-no-such-device", false, "does not exist"},
        /* 1 */ {dir.path(), false, "Is a directory"},
        /* 2 */ {pty.path(), false, "in use by another program"},
        /* 3 */ {forbidden, true, "permission denied"},
        /* 4 */ {"", false, "no name"},
    };
    const int descriptors = OpenDescriptorCount();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (const auto& [kind, open] : kinds) {
            std::string error;
            bool leftOpen;
            {
                std::unique_ptr<NobodyFileRights> rights(rows[i].asNobody ? new NobodyFileRights
                                                                          : nullptr);
                leftOpen = open(rows[i].path, error);
            }
            EXPECT_FALSE(leftOpen) << "row " << i << " " << kind;
            EXPECT_NE(error.find(rows[i].reason), std::string::npos)
                << "row " << i << " " << kind << ": " << error;
            EXPECT_EQ(OpenDescriptorCount(), descriptors) << "row " << i << " " << kind;
        }
    }
    // Closing and opening again gives the device back without a descriptor more.
    holder.Close();
    ASSERT_TRUE(holder.Open(pty.path().c_str())) << holder.LastError();
    holder.Close();
    EXPECT_EQ(OpenDescriptorCount(), descriptors - 1);
}

TEST(UsbVidPidPort, TextsOfAnotherLengthFailWithoutLookingAtAnyDevice) {
    SysfsFixture sysfs;
    sysfs.AddUsbPrinter("lp0", "1-1", 0x0FE6, 0x811E);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (sysfs.root() + "/class/usbmisc").c_str(),
                                IN_OPEN | IN_ACCESS),
              0);
    const char* rows[] = {
        /* 0 */ "VID:0x0FE6,PID:0x811",    // 20 characters
        /* 1 */ "VID:0x0FE6,PID:0x811E ",  // 22 characters
        /* 2 */ "",
        /* 3 */ nullptr,
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        VKUsbBaseOnVidPidIO_posix port(sysfs.root());
        EXPECT_FALSE(port.Open(rows[i])) << "row " << i;
        EXPECT_FALSE(port.IsOpen()) << "row " << i;
    }
    char event[256];
    EXPECT_LT(read(watch, event, sizeof event), 0) << "the sysfs tree was read";
    // The watch itself sees a lookup: a 21-character text does read the tree.
    VKUsbBaseOnVidPidIO_posix port(sysfs.root());
    EXPECT_FALSE(port.Open("VID:0x0FE6,PID:0x811F"));
    EXPECT_GT(read(watch, event, sizeof event), 0);
    close(watch);
}

TEST(UsbVidPidPort, OpensTheFirstPrinterWithTheIdsAndCarriesBytes) {
    PseudoTerminal first, second, other;
    SysfsFixture sysfs;
    // Device names point at the pseudo-terminals so the chosen device can really be opened.
    auto addPrinter = [&](const std::string& name, const std::string& usb, int vid, int pid,
                          const PseudoTerminal& pty) {
        sysfs.AddUsbPrinter(name, usb, vid, pid);
        sysfs.WriteFile("devices/pci0000:00/0000:00:14.0/usb1/" + usb + "/" + usb +
                            ":1.0/usbmisc/" + name + "/uevent",
                        "MAJOR=180\nMINOR=0\nDEVNAME=" + pty.nameUnderDev() + "\n");
    };
    addPrinter("lp0", "1-1", 0x1234, 0x0001, other);
    addPrinter("lp1", "1-2", 0x1234, 0x5678, first);
    addPrinter("lp2", "1-3", 0x1234, 0x5678, second);

    struct Row {
        const char* text;
        PseudoTerminal* device;  // null: the open fails
    };
    const Row rows[] = {
        /* 0 */ {"VID:0x1234,PID:0x5678", &first},
        /* 1 */ {"VID:0x1234,PID:0x0001", &other},
        /* 2 */ {"vid:0x1234,pid:0x5678", &first},  // only the two id fields are read
        /* 3 */ {"VID:0x1234,PID:0x5679", nullptr},
        /* 4 */ {"VID:0x5678,PID:0x1234", nullptr},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        VKUsbBaseOnVidPidIO_posix port(sysfs.root());
        const bool opened = port.Open(rows[i].text);
        ASSERT_EQ(opened, rows[i].device != nullptr) << "row " << i << ": " << port.LastError();
        if (!opened) continue;
        EXPECT_EQ(port.DevicePath(), rows[i].device->path()) << "row " << i;
        EXPECT_TRUE(SameDevice(port.DeviceDescriptor(), rows[i].device->path())) << "row " << i;
        EXPECT_EQ(port.ChunkSize(), 64u) << "row " << i;
        const unsigned char bytes[] = {0x1B, 0x40, 0x0A};
        EXPECT_EQ(port.Write(bytes, 3, 1000), 3) << "row " << i;
        EXPECT_EQ(rows[i].device->Read(3, std::chrono::seconds(2)),
                  (std::vector<std::uint8_t>{0x1B, 0x40, 0x0A}))
            << "row " << i;
        port.Close();
    }
}
