// Serial, parallel and USB ports on pseudo-terminals: the settings the device really gets,
// the device name rule, opens that must fail and leave nothing open, and the choice of a USB
// printer by its ids on a sysfs fixture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "PseudoTerminal.h"
#include "SerialStateProbe.h"
#include "SysfsFixture.h"
#include "TempDir.h"
#include "vkprinter.h"
#include "io/posix/VKComIO_posix.h"
#include "io/posix/VKLptIO_posix.h"
#include "io/posix/VKUsbBaseOnVidPidIO_posix.h"
#include "io/posix/VKUsbIO_posix.h"

namespace {

// The settings ReadSerialState should report after a successful open: parity as a letter and stop
// bits as a count, while each row passes raw codes to Open.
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
    // setfsuid returns the previous file-system uid, which is kept so the destructor can put it
    // back.
    NobodyFileRights() : previous_(setfsuid(65534)) {}
    ~NobodyFileRights() { setfsuid(previous_); }

private:
    int previous_;
};

// Compares the device numbers (st_rdev) of the open descriptor and of the path, so two names for
// one device are equal; if either stat fails the result is false.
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
        // Codes used by the tables in this file: parity 0 none, 1 odd, 2 even, 3 mark, 4 space;
        // stopBits 0 one, 1 one and a half, 2 two; flow 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DSR.
        int baud, dataBits, parity, stopBits, flow;
        bool nameOnly;  // Open(name) without settings
        bool opens;
        Expected expected;
    };
    // Rows 4 and 5 show out-of-range codes falling back to 8 data bits, no parity, one stop bit
    // and no flow control rather than failing. Row 6 shows a name-only open defaulting to 9600
    // 8N1. Rows 7 to 9 ask for data bits or parity the pseudo-terminal drops.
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
        // Each row gets a fresh pseudo-terminal, so a row that fails or closes cannot leave the
        // next one busy.
        PseudoTerminal pty;
        // Counted after the pseudo-terminal exists and before the port is built, so any difference
        // is only what the port itself keeps open.
        const int descriptors = OpenDescriptorCount();
        VKComIO_posix port;
        const bool opened = row.nameOnly ? port.Open(pty.path().c_str())
                                         : port.Open(pty.path().c_str(), row.baud, row.dataBits,
                                                     row.parity, row.stopBits, row.flow);
        // A refused row must fail whole: no success, no open flag, a reason, and the device
        // descriptor closed again.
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
        // The state is read back from the port's own descriptor, so the checks see what the driver
        // kept and not what the port asked for.
        ASSERT_TRUE(ReadSerialState(port.DeviceDescriptor(), state)) << "row " << i;
        const Expected& want = row.expected;
        EXPECT_TRUE(state.anySpeed) << "row " << i;
        // Input and output speeds must both match, including 256000 and 1125000 from rows 2 and 3,
        // which no standard termios speed constant names.
        EXPECT_EQ(state.outputSpeed, want.baud) << "row " << i;
        EXPECT_EQ(state.inputSpeed, want.baud) << "row " << i;
        EXPECT_EQ(state.dataBits, want.dataBits) << "row " << i;
        EXPECT_EQ(state.parity, want.parity) << "row " << i;
        EXPECT_EQ(state.stopBits, want.stopBits) << "row " << i;
        EXPECT_EQ(state.xonXoff, want.xonXoff) << "row " << i;
        // The start and stop characters are only checked when XON/XOFF is on.
        if (want.xonXoff) {
            EXPECT_EQ(state.startChar, 0x11) << "row " << i;
            EXPECT_EQ(state.stopChar, 0x13) << "row " << i;
        }
        EXPECT_EQ(state.rtsCts, want.rtsCts) << "row " << i;
        EXPECT_TRUE(state.raw) << "row " << i;
        EXPECT_TRUE(state.localAndRead) << "row " << i;
        // A successful serial open uses 1024-byte chunks and starts its reader; the USB port
        // chosen by ids further down uses 64.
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
    // Odd parity sets PARENB and PARODD, even sets only PARENB, and mark and space add CMSPAR to
    // odd and even. Stop code 2 adds CSTOPB, and flow 2 adds CRTSCTS.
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
        // No port is opened here: the codes go straight through FromCodes and ControlFlagsFor, so
        // this test needs no device.
        const SerialSettings settings =
            SerialSettings::FromCodes(9600, row.dataBits, row.parity, row.stopBits, row.flow);
        EXPECT_EQ(VKComIO_posix::ControlFlagsFor(settings), row.flags) << "row " << i;
    }
}

// Each row is either a code that Linux termios has no flag for or a baud rate that is not
// positive; every open must fail, so one pseudo-terminal can serve all rows.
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
    // Taken once, before any port. Refused settings in the first test leave the port's three kept
    // events behind, but these failures must leave the count exactly here while the port still
    // exists.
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

// DevicePathFor puts /dev/ in front of names without a leading slash and keeps subdirectories such
// as pts/3. Empty and null names give an empty path, not /dev/.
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
        EXPECT_EQ(DevicePort::DevicePathFor(rows[i].name), rows[i].path) << "row " << i;

    // "pts/N" and "/dev/pts/N" open the same device.
    PseudoTerminal pty;
    // The two names are different strings, so SameDevice compares device numbers to show that both
    // reach the same terminal.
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
    // Mode 0600 leaves rights only to the owner, so row 3, opened with nobody's rights, is
    // refused, while the test's own user could still open the file.
    chmod(forbidden.c_str(), 0600);
    PseudoTerminal pty;
    VKComIO_posix holder;  // makes the pseudo-terminal busy
    // The holder stays open through every row so that row 2 finds the terminal busy; it is closed
    // only after the loop.
    ASSERT_TRUE(holder.Open(pty.path().c_str())) << holder.LastError();

    using Opener = std::function<bool(const std::string&, std::string&)>;
    // Each opener returns true if anything stayed open after the call, including a running reader,
    // so a port that reports failure but keeps state still fails the test. The parallel port has
    // no reader to check.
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
    // Row 2 depends on the holder above. Row 3 is the only row opened with nobody's file rights,
    // and row 4 checks that an empty name is refused with its own reason.
    const Row rows[] = {
        /* 0 */ {"/dev/vk-no-such-device", false, "does not exist"},
        /* 1 */ {dir.path(), false, "it is a directory, not a device"},
        /* 2 */ {pty.path(), false, "in use by another program"},
        /* 3 */ {forbidden, true, "permission denied"},
        /* 4 */ {"", false, "no name"},
    };
    // Counted with the holder already open, so its descriptors are part of this baseline.
    const int descriptors = OpenDescriptorCount();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (const auto& [kind, open] : kinds) {
            std::string error;
            bool leftOpen;
            {
                // The rights object lives only in this inner block, so the previous file-system
                // uid is back before the checks and before the next kind runs.
                std::unique_ptr<NobodyFileRights> rights(rows[i].asNobody ? new NobodyFileRights
                                                                          : nullptr);
                leftOpen = open(rows[i].path, error);
            }
            EXPECT_FALSE(leftOpen) << "row " << i << " " << kind;
            EXPECT_NE(error.find(rows[i].reason), std::string::npos)
                << "row " << i << " " << kind << ": " << error;
            // Checked after every kind, so a descriptor kept by any opener on any row shows up at
            // once.
            EXPECT_EQ(OpenDescriptorCount(), descriptors) << "row " << i << " " << kind;
        }
    }
    // Closing and opening again gives the device back without a descriptor more.
    holder.Close();
    // Reopening must succeed, which shows that none of the failed attempts left the
    // pseudo-terminal held.
    ASSERT_TRUE(holder.Open(pty.path().c_str())) << holder.LastError();
    holder.Close();
    // After the second Close only the device descriptor is gone; the wake-up events the port keeps
    // for a next open stay, so the count ends one below the baseline.
    EXPECT_EQ(OpenDescriptorCount(), descriptors - 1);
}

// Only a text of exactly 21 characters is looked up; shorter, longer, empty and null texts must
// fail before the sysfs tree is read.
TEST(UsbVidPidPort, TextsOfAnotherLengthFailWithoutLookingAtAnyDevice) {
    SysfsFixture sysfs;
    sysfs.AddUsbPrinter("lp0", "1-1", 0x0FE6, 0x811E);
    // Non-blocking, so a read with no queued event returns at once with an error instead of
    // waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the fixture's class/usbmisc directory for any open or read, which is how the test
    // sees whether a lookup happened.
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
    // A negative result means the queue is empty: none of the four texts opened or read that
    // directory.
    EXPECT_LT(read(watch, event, sizeof event), 0) << "the sysfs tree was read";
    // The watch itself sees a lookup: a 21-character text does read the tree.
    VKUsbBaseOnVidPidIO_posix port(sysfs.root());
    // Same length as the valid texts but with a product id no printer in the fixture has, so the
    // lookup runs, finds nothing, and the watch records it.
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
    // lp1 and lp2 share the same ids. lp1 comes first both by name and by the order added, so row
    // 0 only shows that the earlier of the two wins.
    addPrinter("lp0", "1-1", 0x1234, 0x0001, other);
    addPrinter("lp1", "1-2", 0x1234, 0x5678, first);
    addPrinter("lp2", "1-3", 0x1234, 0x5678, second);

    struct Row {
        const char* text;
        PseudoTerminal* device;  // null: the open fails
    };
    // Row 4 swaps the two ids, so vendor and product must each match their own field, not just
    // appear as a pair.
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
        // The port chosen by ids writes in 64-byte chunks, unlike the serial port's 1024.
        EXPECT_EQ(port.ChunkSize(), 64u) << "row " << i;
        const unsigned char bytes[] = {0x1B, 0x40, 0x0A};
        EXPECT_EQ(port.Write(bytes, 3, 1000), 3) << "row " << i;
        // Read from the far side of the terminal, so the three bytes must have reached the device
        // unchanged and in order.
        EXPECT_EQ(rows[i].device->Read(3, std::chrono::seconds(2)),
                  (std::vector<std::uint8_t>{0x1B, 0x40, 0x0A}))
            << "row " << i;
        port.Close();
    }
}

namespace {

// Holds the failure a port keeps, as KeptFailure hands it out; it starts as VK_ERR_NONE with empty
// text.
struct Kept {
    int code = VK_ERR_NONE;
    std::string text;
};

Kept KeptBy(const VKIO& port) {
    Kept kept;
    port.KeptFailure(&kept.code, &kept.text);
    return kept;
}

// A listening Unix socket bound to a path, for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // bound_ is true only if socket, bind and listen all succeed. The address is zeroed and
        // strncpy copies at most one byte less than sun_path, so the path always ends in a zero,
        // and a longer path is cut.
        bound_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 1) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0) close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// A size of -1 means stat failed. The modification time is kept to the nanosecond so that
// rewriting identical bytes still shows up.
struct FileState {
    std::vector<unsigned char> bytes;
    off_t size = -1;
    timespec modified{};
};

FileState StateOf(const std::string& path) {
    FileState state;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        state.size = status.st_size;
        state.modified = status.st_mtim;
    }
    state.bytes = ReadFileBytes(path);
    return state;
}

// Equal only when contents, size and modification time to the nanosecond all match, so even a
// write of the same bytes counts as a change.
bool SameState(const FileState& a, const FileState& b) {
    return a.bytes == b.bytes && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// A fixed 22-byte content for the files the ports must leave untouched.
const std::vector<unsigned char> kTicket = {0x1B, 0x40, 'P', 'A', 'I', 'D', 0x0A, 0x1D,
                                            0x56, 0x00, 'T', 'H', 'A', 'N', 'K', 'S',
                                            0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x01};

// Binary mode with truncation, so the file holds exactly kTicket; the temporary stream flushes and
// closes at the end of the statement.
void WriteTicket(const std::string& path) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(kTicket.data()), static_cast<std::streamsize>(kTicket.size()));
}

}  // namespace

// A path given as a printer or serial port that is no character device is refused before
// anything touches it: a regular file keeps its bytes (a status query once overwrote the
// first 16), and a FIFO neither reaches its reader nor hands the port's own bytes back.
TEST(DevicePorts, PathsThatAreNoCharacterDeviceAreRefusedAndLeftAsTheyWere) {
    TempDir dir;
    const std::string file = dir.File("ticket.bin");
    WriteTicket(file);
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string readFifo = dir.File("fifo-with-reader");
    const std::string lonelyFifo = dir.File("fifo-without-reader");
    ASSERT_EQ(mkfifo(readFifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(lonelyFifo.c_str(), 0600), 0);
    // Opened non-blocking so the open returns without a writer. This reader stays open so that a
    // port writing to this FIFO would really reach someone, which makes it a different row from
    // lonelyFifo.
    const int reader = open(readFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string socketPath = dir.File("socket");
    // A bound socket file exists on disk but cannot be opened with open(), so it must be refused
    // by its type.
    BoundSocket listening(socketPath);
    ASSERT_TRUE(listening.bound());
    // Taken before any port touches the file, to compare with after the loop.
    const FileState before = StateOf(file);

    using Opener = std::function<bool(const std::string&, Kept&)>;  // true: something stayed open
    const std::pair<const char*, Opener> kinds[] = {
        {"serial port", [](const std::string& path, Kept& kept) {
             VKComIO_posix port;
             const bool opened = port.Open(path.c_str(), 9600, 8, 0, 0, 0);
             kept = KeptBy(port);
             return opened || port.IsOpen() || port.ReaderRunning();
         }},
        {"USB printer", [](const std::string& path, Kept& kept) {
             VKUsbIO_posix port;
             const bool opened = port.Open(path.c_str());
             kept = KeptBy(port);
             return opened || port.IsOpen() || port.ReaderRunning();
         }},
        {"parallel port", [](const std::string& path, Kept& kept) {
             VKLptIO_posix port;
             const bool opened = port.Open(path.c_str());
             kept = KeptBy(port);
             return opened || port.IsOpen();
         }},
    };
    struct Row {
        std::string path;
        const char* what;
        const char* hint;
    };
    const Row rows[] = {
        /* 0 */ {file, "it is a regular file, not a device", "use the file port (Port_OpenFile)"},
        /* 1 */ {folder, "it is a directory, not a device", "s there are"},
        /* 2 */ {readFifo, "it is a named pipe (FIFO), not a device", "s there are"},
        /* 3 */ {lonelyFifo, "it is a named pipe (FIFO), not a device", "s there are"},
        /* 4 */ {socketPath, "it is a socket, not a device", "s there are"},
    };
    const int descriptors = OpenDescriptorCount();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (const auto& [kind, open] : kinds) {
            Kept kept;
            // Timed because a blocking open of a FIFO with no reader would wait; a refusal made
            // before opening must come back within a second.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(open(rows[i].path, kept)) << "row " << i << " " << kind;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
                << "row " << i << " " << kind;
            // Refusing a path that is not a device is an invalid argument, not a missing-device or
            // permission failure.
            EXPECT_EQ(kept.code, VK_ERR_INVALID_ARGUMENT) << "row " << i << " " << kind << ": " << kept.text;
            // The first word builds the full lead from the same kind names as the table, for
            // example "cannot open <dir>/ticket.bin as a serial port".
            for (const std::string& word :
                 {"cannot open " + rows[i].path + " as a " + kind, std::string(rows[i].what),
                  std::string(rows[i].hint)})
                EXPECT_NE(kept.text.find(word), std::string::npos)
                    << "row " << i << " " << kind << ": " << kept.text;
            EXPECT_EQ(OpenDescriptorCount(), descriptors) << "row " << i << " " << kind;
        }
    }
    EXPECT_TRUE(SameState(StateOf(file), before)) << "the file was changed";
    unsigned char byte;
    // Empty, and no writer left: the end of input, not a byte.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO's reader got bytes";
    close(reader);

    // The call interface hands the reason on; a USB printer chosen by its ids is checked the
    // same way once its device path is known.
    EXPECT_EQ(Port_OpenUsb(file.c_str()), nullptr);
    // Port_OpenUsb returns null, so the reason can only be read through Port_GetLastError and
    // Port_GetLastErrorText.
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("regular file"), std::string::npos)
        << Port_GetLastErrorText();
    // A regular file under /dev/shm, named relative to /dev the same way as a DEVNAME, so the
    // lookup by ids resolves to a path that is no character device.
    const std::string shmName = "shm/vk-not-a-printer-" + std::to_string(getpid());
    const std::string shmFile = "/dev/" + shmName;
    WriteTicket(shmFile);
    const FileState shmBefore = StateOf(shmFile);
    // Unless all 22 bytes landed, /dev/shm is missing or not writable here, and the rest of the
    // test is skipped.
    if (shmBefore.size != static_cast<off_t>(kTicket.size())) GTEST_SKIP() << "no /dev/shm";
    SysfsFixture sysfs;
    sysfs.AddUsbPrinter("lp0", "1-1", 0x1234, 0x5678);
    sysfs.WriteFile("devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/usbmisc/lp0/uevent",
                    "MAJOR=180\nMINOR=0\nDEVNAME=" + shmName + "\n");
    VKUsbBaseOnVidPidIO_posix byIds(sysfs.root());
    EXPECT_FALSE(byIds.Open("VID:0x1234,PID:0x5678"));
    EXPECT_FALSE(byIds.IsOpen());
    // DevicePath is set even though the open fails, so the refusal can name the path the ids
    // resolved to.
    EXPECT_EQ(byIds.DevicePath(), shmFile);
    const Kept kept = KeptBy(byIds);
    EXPECT_EQ(kept.code, VK_ERR_INVALID_ARGUMENT) << kept.text;
    EXPECT_NE(kept.text.find(shmFile + " as a USB printer: it is a regular file"), std::string::npos)
        << kept.text;
    EXPECT_TRUE(SameState(StateOf(shmFile), shmBefore)) << "the file was changed";
    // The file lies outside dir, so it is removed here.
    unlink(shmFile.c_str());
}

// Character devices that are no printer may still open (a dry run into /dev/null).
TEST(DevicePorts, CharacterDevicesSuchAsDevNullOpenAsPrinters) {
    const unsigned char ticket[] = {0x1B, 0x40, 0x0A};
    {
        VKLptIO_posix port;
        // "null" has no leading slash, so it is looked up as /dev/null by the same rule
        // DevicePathFor follows.
        ASSERT_TRUE(port.Open("null")) << port.LastError();
        EXPECT_EQ(port.Write(ticket, 3, 1000), 3);
        port.Close();
    }
    {
        VKUsbIO_posix port;
        ASSERT_TRUE(port.Open("/dev/null")) << port.LastError();
        EXPECT_EQ(port.Write(ticket, 3, 1000), 3);
        port.Close();
    }
    // The same dry run through the call interface; if the open fails, the reason is shown from
    // Port_GetLastErrorText.
    PrinterHandle* h = Port_OpenLpt("/dev/null");
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    EXPECT_EQ(Port_Write(h, ticket, 3, 1000), 3);
    Port_Close(h);
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is asked: the reason names
// each setting it did not keep, with what it set instead.
TEST(SerialPort, ARefusedSettingIsNamedWithWhatTheDriverSet) {
    struct Row {
        int baud, dataBits, parity, stopBits, flow;
        std::vector<std::string> named;
    };
    // Row 3 asks for four settings at once. The terminal keeps the two stop bits and XON/XOFF,
    // which must not be named, and drops data bits 5 and odd parity, which are named in that order
    // with a comma between them.
    const Row rows[] = {
        /* 0 */ {9600, 8, 3, 0, 0, {"parity mark (it set none)"}},
        /* 1 */ {9600, 8, 4, 0, 0, {"parity space (it set none)"}},
        /* 2 */ {19200, 7, 0, 0, 0, {"data bits 7 (it set 8)"}},
        /* 3 */ {9600, 5, 1, 2, 1, {"data bits 5 (it set 8), parity odd (it set none)"}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        PseudoTerminal pty;
        VKComIO_posix port;
        EXPECT_FALSE(port.Open(pty.path().c_str(), row.baud, row.dataBits, row.parity,
                               row.stopBits, row.flow))
            << "row " << i;
        const Kept kept = KeptBy(port);
        // This refusal has its own code, unlike the invalid-argument refusal of paths that are no
        // device.
        EXPECT_EQ(kept.code, VK_ERR_SETTING_NOT_SUPPORTED) << "row " << i << ": " << kept.text;
        EXPECT_NE(kept.text.find("cannot open " + pty.path() + ": the driver cannot do these settings: "),
                  std::string::npos)
            << "row " << i << ": " << kept.text;
        for (const std::string& word : row.named)
            EXPECT_NE(kept.text.find(word), std::string::npos) << "row " << i << ": " << kept.text;
        // Settings it kept are not named.
        for (const char* kept_setting : {"baud rate", "stop bits", "XON/XOFF", "CTS"})
            EXPECT_EQ(kept.text.find(kept_setting), std::string::npos)
                << "row " << i << ": " << kept.text;
    }
}

// A printer that hangs up (the far end of the line closes) before or while a write waits
// is a closed connection for that write and for every later call, never a write that merely
// timed out or an input/output error.
TEST(SerialPort, APrinterHangingUpIsAClosedConnectionForTheWriteAndLaterCalls) {
    using std::chrono::milliseconds;
    struct Row {
        const char* name;
        bool hangUpFirst;  // the printer hangs up before the write starts
        int timeoutMs;     // 200000 lies past the port's own cap for the write, 5000 within it
    };
    const Row rows[] = {
        /* 0 */ {"during a write within the cap", false, 5000},
        /* 1 */ {"during a write past the cap", false, 200000},
        /* 2 */ {"before the write", true, 5000},
    };
    const std::vector<unsigned char> big(1 << 20, 0x55);  // far more than a terminal holds
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        PseudoTerminal pty;
        // Opened through the call interface, so the handle and the global last error are what a
        // caller would see.
        PrinterHandle* h = Port_OpenCom(pty.path().c_str(), 115200, 8, 0, 0, 0);
        ASSERT_NE(h, nullptr) << "row " << i << ": " << Port_GetLastErrorText();
        std::thread hangUp;
        if (row.hangUpFirst) {
            // Closing the master side is the printer hanging up; the 100 ms pause gives the
            // hang-up time to arrive before the write starts.
            pty.CloseMaster();
            std::this_thread::sleep_for(milliseconds(100));
        } else {
            // Started before the write. By 300 ms the megabyte has filled the terminal and the
            // write is waiting, so the hang-up comes during it.
            hangUp = std::thread([&] {
                std::this_thread::sleep_for(milliseconds(300));
                pty.CloseMaster();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        const int written = Port_Write(h, big.data(), static_cast<int>(big.size()), row.timeoutMs);
        const auto took = std::chrono::steady_clock::now() - start;
        // Read right after the write and before joining the thread, so both the code and the text
        // belong to the write itself.
        const int code = Port_GetLastError();
        const std::string text = Port_GetLastErrorText();
        if (hangUp.joinable()) hangUp.join();
        // Fewer bytes than asked in every row. In the two rows where the hang-up comes during the
        // write, some bytes must already have gone.
        EXPECT_LT(written, static_cast<int>(big.size())) << "row " << i << " " << row.name;
        if (!row.hangUpFirst) {
            EXPECT_GT(written, 0) << "row " << i << " " << row.name;
        }
        // Even with a 200000 ms time-out the write must return within 2 s times kTimingSlack, so
        // the hang-up ends the wait rather than the time-out or the cap.
        EXPECT_LT(took, milliseconds(2000 * kTimingSlack)) << "row " << i << " " << row.name;
        EXPECT_EQ(code, VK_ERR_CONNECTION_CLOSED) << "row " << i << " " << row.name << ": " << text;
        for (const std::string& word : {"serial port " + pty.path() + " hung up",
                                        std::string("switched off or unplugged"),
                                        std::string("the port is closed")})
            EXPECT_NE(text.find(word), std::string::npos) << "row " << i << " " << row.name << ": " << text;
        // The count appears only when bytes went through, as "it took N of 1048576 bytes", with N
        // the returned value.
        if (written > 0) {
            EXPECT_NE(text.find("it took " + std::to_string(written) + " of " +
                                std::to_string(big.size()) + " bytes"),
                      std::string::npos)
                << "row " << i << " " << row.name << ": " << text;
        }

        // Later calls find the port closed, for the same reason.
        const unsigned char feed = 0x0A;
        // Retried until a one-byte write returns -1, so a later call may still succeed before the
        // port has noticed the close; after that, the port stays closed with the hang-up as its
        // reason.
        EXPECT_TRUE(Eventually([&] { return Port_Write(h, &feed, 1, 500) == -1; },
                               milliseconds(3000 * kTimingSlack)))
            << "row " << i;
        EXPECT_EQ(Port_GetLastError(), VK_ERR_CONNECTION_CLOSED) << "row " << i << ": " << Port_GetLastErrorText();
        EXPECT_NE(std::string(Port_GetLastErrorText()).find("hung up"), std::string::npos)
            << "row " << i << ": " << Port_GetLastErrorText();
        Port_Close(h);
    }
}

// Time-out 0 takes what the device takes at once and never waits for more: a short command
// goes whole, a ticket larger than the terminal holds comes back cut to what it took, with
// "write incomplete" and that count, and exactly those bytes reach the printer.
TEST(SerialPort, AWriteWithTimeOutZeroTakesOnlyWhatTheDeviceTakesAtOnce) {
    using std::chrono::milliseconds;
    struct Row {
        int length;
        bool whole;  // the terminal takes it all at once
    };
    // 1 << 20 bytes, as in the test above, is more than the terminal takes at once, while 3 bytes
    // always fit.
    const Row rows[] = {{3, true}, {1 << 20, false}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        PseudoTerminal pty;
        PrinterHandle* h = Port_OpenCom(pty.path().c_str(), 115200, 8, 0, 0, 0);
        ASSERT_NE(h, nullptr) << "row " << i << ": " << Port_GetLastErrorText();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(rows[i].length));
        // Each byte is its index times 7, cut to 8 bits, so a lost, repeated or shifted byte in
        // the read-back breaks the comparison.
        for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<unsigned char>(at * 7);
        const auto start = std::chrono::steady_clock::now();
        const int written = Port_Write(h, bytes.data(), rows[i].length, 0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, milliseconds(200 * kTimingSlack)) << "row " << i;
        if (rows[i].whole) {
            EXPECT_EQ(written, rows[i].length) << "row " << i << ": " << Port_GetLastErrorText();
        } else {
            EXPECT_GT(written, 0) << "row " << i;
            EXPECT_LT(written, rows[i].length) << "row " << i;
            EXPECT_EQ(Port_GetLastError(), VK_ERR_WRITE_INCOMPLETE) << "row " << i;
            EXPECT_NE(std::string(Port_GetLastErrorText())
                          .find(std::to_string(written) + " of " + std::to_string(rows[i].length)),
                      std::string::npos)
                << "row " << i << ": " << Port_GetLastErrorText();
        }
        // Reads back exactly the reported count and compares it with the start of the buffer, so
        // the count the port reports must match the bytes the device got, in order.
        if (written > 0)
            EXPECT_EQ(pty.Read(static_cast<std::size_t>(written), milliseconds(3000)),
                      std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + written))
                << "row " << i;
        Port_Close(h);
    }
}
