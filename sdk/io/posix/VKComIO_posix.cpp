// termios2 lives in the kernel's headers, which clash with the C library's <termios.h>: this
// file uses only the former.
#include "io/posix/VKComIO_posix.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/FailureReasons.h"

namespace {

// A UART divides its clock; a driver may round the rate by a little, never by more than
// a receiver tolerates.
constexpr double kBaudTolerance = 0.02;

// The termios2 flags each setting owns; everything else is cleared for a raw byte stream.
constexpr tcflag_t kOwnedControlFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// Any count other than 5, 6 or 7 maps to CS8, and 8 does too.
tcflag_t DataBitsFlag(int dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// CMSPAR makes the parity bit fixed, and PARODD picks it as 1 (mark) rather than 0 (space). None
// adds no flag.
tcflag_t ParityFlags(SerialSettings::Parity parity) {
    switch (parity) {
    case SerialSettings::Parity::Odd: return PARENB | PARODD;
    case SerialSettings::Parity::Even: return PARENB;
    case SerialSettings::Parity::Mark: return PARENB | PARODD | CMSPAR;
    case SerialSettings::Parity::Space: return PARENB | CMSPAR;
    case SerialSettings::Parity::None: break;
    }
    return 0;
}

// The result lies wholly within kOwnedControlFlags, so Open can compare it directly with the owned
// bits the driver reports. XON/XOFF is an input flag and is set in Open instead.
tcflag_t ControlFlags(const SerialSettings& settings) {
    tcflag_t flags = DataBitsFlag(settings.dataBits) | ParityFlags(settings.parity);
    if (settings.stopBits == SerialSettings::StopBits::Two) flags |= CSTOPB;
    if (settings.flow == SerialSettings::Flow::CtsOutput) flags |= CRTSCTS;
    return flags;
}

// Clears the baud code for output and input (the input one shifted by IBSHIFT) and sets BOTHER, so
// the driver reads c_ospeed and c_ispeed as plain numbers and any integer rate can be asked.
void SetSpeed(termios2& state, int baudRate) {
    state.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    state.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    state.c_ospeed = static_cast<speed_t>(baudRate);
    state.c_ispeed = static_cast<speed_t>(baudRate);
}

// With 115200 wanted, the tolerance is 2304, so 113000 passes (off by 2200) and 112800 fails (off
// by 2400).
bool SpeedMatches(speed_t actual, int wanted) {
    const double difference = static_cast<double>(actual) - static_cast<double>(wanted);
    return std::abs(difference) <= kBaudTolerance * static_cast<double>(wanted);
}

int DataBitsOf(tcflag_t flags) {
    switch (flags & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

// Without PARENB the other parity flags mean nothing: a driver that drops only PARENB
// leaves no parity.
const char* ParityName(tcflag_t flags) {
    if (!(flags & PARENB)) return "none";
    // With CMSPAR set, PARODD marks the fixed bit as 1.
    if (flags & CMSPAR) return (flags & PARODD) ? "mark" : "space";
    return (flags & PARODD) ? "odd" : "even";
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Each setting the driver did not keep, as asked and as set ("parity mark (it set none)"),
// joined by ", "; empty when it kept them all. A driver may round the baud rate a little.
std::string RefusedSettings(const termios2& wanted, const termios2& applied, int baudRate) {
    std::string list;
    auto add = [&](const std::string& setting, const std::string& asked, const std::string& set) {
        if (asked == set) return;
        if (!list.empty()) list += ", ";
        list += setting + " " + asked + " (it set " + set + ")";
    };
    // The rate is compared with the tolerance rather than by its text, so a rate rounded within 2%
    // gives no entry.
    if (!SpeedMatches(applied.c_ospeed, baudRate))
        add("baud rate", std::to_string(baudRate), std::to_string(applied.c_ospeed));
    add("data bits", std::to_string(DataBitsOf(wanted.c_cflag)),
        std::to_string(DataBitsOf(applied.c_cflag)));
    add("parity", ParityName(wanted.c_cflag), ParityName(applied.c_cflag));
    add("stop bits", (wanted.c_cflag & CSTOPB) ? "2" : "1", (applied.c_cflag & CSTOPB) ? "2" : "1");
    add("CTS/RTS handshake", OnOff(wanted.c_cflag & CRTSCTS), OnOff(applied.c_cflag & CRTSCTS));
    add("XON/XOFF", OnOff(wanted.c_iflag & IXON), OnOff(applied.c_iflag & IXON));
    // Owned bits can differ while every name reads the same. For example, CMSPAR without PARENB
    // shows "none" both ways, and this keeps the reason from ending empty.
    if (list.empty() && (applied.c_cflag & kOwnedControlFlags) != (wanted.c_cflag & kOwnedControlFlags))
        list = "the line settings";  // flags that change nothing the caller asked for
    return list;
}

}  // namespace

// Stops the worker threads while this object's members still exist.
VKComIO_posix::~VKComIO_posix() { StopThreads(); }

unsigned VKComIO_posix::ControlFlagsFor(const SerialSettings& settings) {
    return ControlFlags(settings);
}

// The checks run in order and the first that fails is the one reported, so a rate of 0 with 4 data
// bits reports the rate.
std::string VKComIO_posix::UnsupportedSetting(const SerialSettings& settings) {
    if (settings.baudRate < 1)
        return "a baud rate of " + std::to_string(settings.baudRate) + " is not a rate";
    if (settings.dataBits < 5)
        return std::to_string(settings.dataBits) + " data bits are not supported on Linux";
    if (settings.stopBits == SerialSettings::StopBits::OneAndHalf)
        return "1.5 stop bits are not supported on Linux";
    if (settings.flow == SerialSettings::Flow::DsrOutput)
        return "the DSR output handshake is not supported on Linux";
    return {};
}

bool VKComIO_posix::Open(const char* name, int baudRate, int dataBits, int parity,
                         int stopBits, int flow) {
    const std::string path = DevicePathFor(name);
    const SerialSettings settings =
        SerialSettings::FromCodes(baudRate, dataBits, parity, stopBits, flow);
    const std::string unsupported = UnsupportedSetting(settings);
    if (!unsupported.empty()) {
        // A refused request closes a port that was already open, so the old settings do not stay
        // running after a failed open.
        if (IsOpen()) Close();
        error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                   "cannot open " + path + ": " + unsupported);
        return false;
    }
    // OpenDevice records its own error when it fails.
    if (!OpenDevice(path, "serial port", "Port_EnumCom")) return false;
    writeCap_.Remember(settings);

    std::string failure;
    // Steps that fail with errno set error_ themselves and leave failure empty. Only the
    // closed-port, driver-refusal and reader cases fill failure and use this code.
    int failureCode = VK_ERR_SETTING_NOT_SUPPORTED;
    {
        OsDevice::Use use(device_);
        const int fd = use ? static_cast<int>(use.Get()) : -1;
        termios2 state{};
        if (!use) {
            failure = "the port was closed";
            failureCode = VK_ERR_IO;
        } else if (::ioctl(fd, TCGETS2, &state) != 0) {
            error_.SetFromErrno("open " + path + ": TCGETS2", errno);
        } else {
            // Raw input: no CR/LF translation, no stripping to 7 bits, no break or parity marking,
            // and software flow control off unless asked below.
            state.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                               IXOFF | IXANY | INPCK);
            state.c_oflag &= ~OPOST;
            state.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
            state.c_cflag &= ~kOwnedControlFlags;
            // CREAD turns the receiver on, and CLOCAL makes the line ignore modem control lines.
            state.c_cflag |= ControlFlags(settings) | CREAD | CLOCAL;
            if (settings.flow == SerialSettings::Flow::XonXoff) {
                // Only IXON is set, so the port pauses its own sending on XOFF from the device;
                // IXOFF stays clear and the port never sends XOFF itself.
                state.c_iflag |= IXON;
                state.c_cc[VSTART] = SerialSettings::kXon;
                state.c_cc[VSTOP] = SerialSettings::kXoff;
            }
            // Reads never block in the driver: the descriptor is non-blocking and the
            // reader waits in poll(), which reports a single byte.
            state.c_cc[VMIN] = 1;
            state.c_cc[VTIME] = 0;
            SetSpeed(state, settings.baudRate);

            // The settings are read back, because TCSETS2 can succeed while the driver keeps other
            // values.
            termios2 applied{};
            if (::ioctl(fd, TCSETS2, &state) != 0) {
                error_.SetFromErrno("open " + path + ": TCSETS2", errno);
            } else if (::ioctl(fd, TCGETS2, &applied) != 0) {
                error_.SetFromErrno("open " + path + ": TCGETS2", errno);
            } else if ((applied.c_cflag & kOwnedControlFlags) != ControlFlags(settings) ||
                       (applied.c_iflag & IXON) != (state.c_iflag & IXON) ||
                       !SpeedMatches(applied.c_ospeed, settings.baudRate)) {
                failure = "the driver cannot do these settings: " +
                          RefusedSettings(state, applied, settings.baudRate);
            } else if (::ioctl(fd, TCFLSH, TCIOFLUSH) != 0) {
                error_.SetFromErrno("open " + path + ": TCFLSH", errno);
            } else {
                SetChunkSize(kMaxChunk);
                // Success returns from inside the block; every other path reaches ReleaseDevice
                // below.
                if (StartReader()) return true;
                failure = "no reader thread could be started";
                failureCode = VK_ERR_OUT_OF_MEMORY;
            }
        }
    }
    // An empty failure means error_ already holds an errno-based reason, which is left as it is.
    if (!failure.empty()) error_.Set(failureCode, "cannot open " + path + ": " + failure);
    ReleaseDevice();
    return false;
}

// Only the speed bits change; data bits, parity, stop bits and flow control keep their values.
bool VKComIO_posix::SetBaudRate(int baudRate) {
    if (baudRate < 1) {
        error_.Set("set baud rate: " + std::to_string(baudRate) + " is not a rate");
        return false;
    }
    OsDevice::Use use(device_);
    const int fd = use ? static_cast<int>(use.Get()) : -1;
    if (!use) {
        error_.Set("set baud rate: the port is not open");
        return false;
    }
    termios2 state{};
    if (::ioctl(fd, TCGETS2, &state) != 0) {
        error_.SetFromErrno("set baud rate: TCGETS2", errno);
        return false;
    }
    SetSpeed(state, baudRate);
    termios2 applied{};
    // Either ioctl failing gives one reason, carrying the errno of whichever failed.
    if (::ioctl(fd, TCSETS2, &state) != 0 || ::ioctl(fd, TCGETS2, &applied) != 0) {
        error_.SetFromErrno("set baud rate", errno);
        return false;
    }
    if (!SpeedMatches(applied.c_ospeed, baudRate)) {
        error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                   "set baud rate: the driver cannot run " + std::to_string(baudRate) +
                       " baud (it set " + std::to_string(applied.c_ospeed) + ")");
        return false;
    }
    // The write cap follows the new rate only once the driver has confirmed it.
    writeCap_.SetBaudRate(baudRate);
    return true;
}

unsigned VKComIO_posix::WriteCapMs(int length) const { return writeCap_.CapMs(length); }

// Each write's cap is computed for its own length, so a longer write gets a longer limit.
int VKComIO_posix::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return WriteCapped(bytes, length, timeoutMs, WriteCapMs(length));
}
