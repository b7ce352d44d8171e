/*
 * Drives a serial device through the Win32 communications API. Open turns the codes into
 * SerialSettings and opens the device through the DevicePort base. It then clears errors, sizes
 * the queues, sets time-outs and the control block, purges and sets the event mask before starting
 * the reader thread. ReadRaw loops on ClearCommError to learn the queued count, reads what is
 * there, and otherwise waits in WaitForReceived on the driver's event beside the port's wake-ups.
 * Writes go through the base's WriteCapped, bounded by writeCap_, which Open and SetBaudRate keep
 * at the current settings; the driver's write time-outs follow the rate through TimeoutsFor.
 */
#include "io/win/VKComIO_win.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "base/FailureReasons.h"
#include "io/win/OverlappedOperation_win.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checked at build time, so a block filled here has one size whichever word size the build
// targets.
static_assert(sizeof(DCB) == 28, "the device control block has one layout on 32 and 64 bits");

// A driver keeps the events that came while nobody waited, so a byte that arrives between
// the queue check and the wait still wakes it; a driver that does not is looked at again
// after this long, so a byte is never stuck for longer.
constexpr DWORD kReceiveWaitSliceMs = 200;
// A driver that has no event wait at all is asked for bytes at this rhythm instead.
constexpr DWORD kNoEventRetryMs = 20;
// A queue that reports bytes a read then does not deliver is looked at again after this.
constexpr DWORD kEmptyReadRetryMs = 10;

// Maps the settings' parity to the control block's code; None and any value outside the listed
// cases end at NOPARITY.
BYTE ParityCode(SerialSettings::Parity parity) {
    switch (parity) {
    case SerialSettings::Parity::Odd: return ODDPARITY;
    case SerialSettings::Parity::Even: return EVENPARITY;
    case SerialSettings::Parity::Mark: return MARKPARITY;
    case SerialSettings::Parity::Space: return SPACEPARITY;
    case SerialSettings::Parity::None: break;
    }
    return NOPARITY;
}

// Same mapping for stop bits: One and any unlisted value give ONESTOPBIT.
BYTE StopBitsCode(SerialSettings::StopBits stopBits) {
    switch (stopBits) {
    case SerialSettings::StopBits::OneAndHalf: return ONE5STOPBITS;
    case SerialSettings::StopBits::Two: return TWOSTOPBITS;
    case SerialSettings::StopBits::One: break;
    }
    return ONESTOPBIT;
}

// Only the text of the system error's meaning is kept; the callers choose their own failure code.
std::string SystemReason(DWORD error) {
    return FailureReasons::OfSystemError(error).reason;
}

}  // namespace

// Threads are stopped while the derived object still exists, before writeCap_ and the bases are
// destroyed.
VKComIO_win::~VKComIO_win() { StopThreads(); }

DCB VKComIO_win::ControlBlockFor(const SerialSettings& settings) {
    DCB block{};
    block.DCBlength = sizeof(DCB);
    // A rate below 1 is raised to 1 so the DWORD cast never wraps a negative value; Open refuses
    // such a rate before it gets here.
    block.BaudRate = static_cast<DWORD>(std::max(settings.baudRate, 1));
    block.fBinary = TRUE;
    // Parity checking stays on even with NOPARITY; with fAbortOnError the driver stops reads and
    // writes at a line error until ClearCommError is called, which ReadRaw and ClearDeviceError
    // do.
    block.fParity = TRUE;
    block.fAbortOnError = TRUE;
    block.fDtrControl = DTR_CONTROL_DISABLE;
    block.fRtsControl = RTS_CONTROL_DISABLE;
    block.ByteSize = static_cast<BYTE>(settings.dataBits);
    block.Parity = ParityCode(settings.parity);
    block.StopBits = StopBitsCode(settings.stopBits);
    block.XonLim = 0;
    block.XoffLim = 0;
    // Set even without the handshake: drivers refuse equal XON and XOFF characters.
    block.XonChar = static_cast<char>(SerialSettings::kXon);
    block.XoffChar = static_cast<char>(SerialSettings::kXoff);
    // Only one output handshake is chosen; input flow control and the DTR and RTS handshakes stay
    // off.
    switch (settings.flow) {
    case SerialSettings::Flow::XonXoff: block.fOutX = TRUE; break;
    case SerialSettings::Flow::CtsOutput: block.fOutxCtsFlow = TRUE; break;
    case SerialSettings::Flow::DsrOutput: block.fOutxDsrFlow = TRUE; break;
    case SerialSettings::Flow::None: break;
    }
    return block;
}

COMMTIMEOUTS VKComIO_win::TimeoutsFor(int baudRate) {
    // The same clamp to 1 as in ControlBlockFor, so the division below never works on a wrapped
    // negative rate.
    const DWORD baud = static_cast<DWORD>(std::max(baudRate, 1));
    COMMTIMEOUTS timeouts{};
    // Reads return at once with what is queued: the reader waits for the receive event.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    // About ten bits per byte, rounded up, in ms per byte: at 9600 baud, 1000 / (960 + 1) + 1 = 2;
    // at 115200 it is 0 + 1 = 1; at 300 it is 1000 / 31 + 1 = 33. The +1 below the line keeps a
    // rate under 10 from dividing by zero.
    timeouts.WriteTotalTimeoutMultiplier = 1000 / (baud / 10 + 1) + 1;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
    return timeouts;
}

bool VKComIO_win::Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                       int flow) {
    const std::string path = DevicePathFor(name);
    const SerialSettings settings =
        SerialSettings::FromCodes(baudRate, dataBits, parity, stopBits, flow);
    // Checked before touching the device; an open port is closed first, so this failed Open leaves
    // no port open.
    if (settings.baudRate < 1) {
        if (IsOpen()) Close();
        error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                   "cannot open " + path + ": a baud rate of " +
                       std::to_string(settings.baudRate) + " is not a rate");
        return false;
    }
    if (!OpenDevice(path, "serial port", "Port_EnumCom")) return false;
    // The cap learns the settings only once the device has opened.
    writeCap_.Remember(settings);

    {
        // The braces end this Use before ReleaseDevice is called on the failure path below.
        OsDevice::Use use(device_);
        const HANDLE handle = reinterpret_cast<HANDLE>(use.Get());
        DWORD errors = 0;
        COMSTAT status{};
        COMMTIMEOUTS timeouts = TimeoutsFor(settings.baudRate);
        DCB block = ControlBlockFor(settings);
        const char* step = nullptr;
        DWORD stepError = 0;
        // GetLastError is read at once, before any later call can overwrite it, and step names the
        // call for the message.
        const auto failed = [&](const char* call) {
            stepError = ::GetLastError();
            step = call;
        };
        // Each step only while the ones before it succeeded; the first failing one names
        // the reason.
        if (!use) {
            error_.Set(VK_ERR_IO, "cannot open " + path + ": the port was closed");
        } else if (!::ClearCommError(handle, &errors, &status)) {
            failed("ClearCommError");
        } else if (!::SetupComm(handle, kQueueSize, kQueueSize)) {
            failed("SetupComm");
        } else if (!::SetCommTimeouts(handle, &timeouts)) {
            failed("SetCommTimeouts");
        } else if (!::SetCommState(handle, &block)) {
            // A refused control block is reported as an unsupported setting with the rate and data
            // bits, not as a failed step, so step stays null and KeepError below is skipped.
            const DWORD error = ::GetLastError();
            error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                       "cannot open " + path + ": the driver cannot do these settings (" +
                           std::to_string(settings.baudRate) + " baud, " +
                           std::to_string(settings.dataBits) + " data bits): " +
                           SystemReason(error));
        } else if (!::PurgeComm(handle,
                                PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
            failed("PurgeComm");
        } else if (!::SetCommMask(handle, kEventMask)) {
            failed("SetCommMask");
        } else {
            // Reached only when every step above succeeded; the chunk size is set before the
            // reader starts.
            SetChunkSize(kMaxChunk);
            if (StartReader()) return true;
            error_.Set(VK_ERR_OUT_OF_MEMORY,
                       "cannot open " + path + ": no reader thread could be started");
        }
        // Only the failed lambda sets step, so branches that already set error_ themselves are not
        // overwritten here.
        if (step)
            OsDevice::KeepError(error_, "cannot open " + path + ": " + step,
                                static_cast<int>(stepError));
    }
    // Every failure of the block above ends here, releasing the device opened by OpenDevice.
    ReleaseDevice();
    return false;
}

// Reads the current control block and changes only its rate, so every other setting stays as Open
// left it.
bool VKComIO_win::SetBaudRate(int baudRate) {
    if (baudRate < 1) {
        error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                   "set baud rate: " + std::to_string(baudRate) + " is not a rate");
        return false;
    }
    OsDevice::Use use(device_);
    const HANDLE handle = reinterpret_cast<HANDLE>(use.Get());
    if (!use) {
        error_.Set("set baud rate: the port is not open");
        return false;
    }
    DCB block{};
    block.DCBlength = sizeof(DCB);
    if (!::GetCommState(handle, &block)) {
        const DWORD failure = ::GetLastError();
        OsDevice::KeepError(error_, "set baud rate: GetCommState", static_cast<int>(failure));
        return false;
    }
    block.BaudRate = static_cast<DWORD>(baudRate);
    if (!::SetCommState(handle, &block)) {
        const DWORD error = ::GetLastError();
        error_.Set(VK_ERR_SETTING_NOT_SUPPORTED,
                   "set baud rate: the driver cannot run " + std::to_string(baudRate) +
                       " baud: " + SystemReason(error));
        return false;
    }
    // The cap follows only after the driver took the rate, so a refused rate leaves the old cap in
    // place.
    writeCap_.SetBaudRate(baudRate);
    // The write time-outs follow the rate; the old ones only cut writes shorter.
    COMMTIMEOUTS timeouts = TimeoutsFor(baudRate);
    ::SetCommTimeouts(handle, &timeouts);
    return true;
}

// writeCap_ holds the settings given by Open and the rate of SetBaudRate.
unsigned VKComIO_win::WriteCapMs(int length) const { return writeCap_.CapMs(length); }

// The base's fixed allowance plus the wire time of length bytes at the current settings.
unsigned VKComIO_win::PromptWriteMs(int length) const {
    return kPromptWriteMs + writeCap_.WireMs(length);
}

// Both the caller's time-out and the device's cap go to WriteCapped, and the write ends at the
// earlier one.
int VKComIO_win::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return WriteCapped(bytes, length, timeoutMs, WriteCapMs(length));
}

// No COMSTAT is asked for; only clearing the error matters, and a nonzero return is success.
bool VKComIO_win::ClearDeviceError(OsDevice::Handle device) {
    DWORD errors = 0;
    return ::ClearCommError(reinterpret_cast<HANDLE>(device), &errors, nullptr) != 0;
}

// Starts an overlapped WaitCommEvent and waits on its event through device_, which also wakes for
// the port's wake-ups and the cancel flag.
int VKComIO_win::WaitForReceived(HANDLE handle, DWORD timeoutMs,
                                 const std::atomic<bool>* cancel) {
    OverlappedOperation operation;
    DWORD events = 0;
    // An operation without a valid event, or a WaitCommEvent failing with anything but
    // ERROR_IO_PENDING, leaves pending false.
    bool pending = operation.Valid();
    if (pending && !::WaitCommEvent(handle, &events, &operation.record)) {
        const DWORD error = ::GetLastError();
        pending = error == ERROR_IO_PENDING;
    }
    // Without an event wait, wait on the wake-up events alone for a short while.
    const int wait = static_cast<int>(pending ? timeoutMs : std::min(timeoutMs, kNoEventRetryMs));
    int waitError = 0;
    const OsDevice::WaitResult woke =
        pending ? device_.WaitForObject(reinterpret_cast<OsDevice::Handle>(operation.record.hEvent),
                                        wait, cancel, &waitError)
                : device_.Pause(wait, cancel);
    // Every pending wait is completed before operation leaves scope; the flag passed is true
    // whenever the wait did not end Ready.
    if (pending) {
        DWORD transferred = 0;
        DWORD error = 0;
        operation.Complete(handle, woke != OsDevice::WaitResult::Ready, &transferred, &error);
    }
    switch (woke) {
    // A fired event or an ended slice both send ReadRaw back to look at the queue again.
    case OsDevice::WaitResult::Ready:
    case OsDevice::WaitResult::TimedOut:
        return kAgain;
    case OsDevice::WaitResult::Interrupted:
        return ReadOutcome({OsDevice::Status::Interrupted, 0, 0, false}, cancel);
    case OsDevice::WaitResult::Closing:
        return ReadOutcome({OsDevice::Status::Closing, 0, 0, false}, cancel);
    // Falls through to the last return, which carries waitError.
    case OsDevice::WaitResult::Failed:
        break;
    }
    return ReadOutcome({OsDevice::Status::WaitFailed, 0, waitError, false}, cancel);
}

// Loops on ClearCommError: queued bytes are read at once, otherwise it waits in slices for the
// receive event until the time-out ends.
int VKComIO_win::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                         const std::atomic<bool>* cancel) {
    // A negative length, or a null buffer for a positive length, is refused before the port is
    // checked.
    if (length < 0 || (length > 0 && !buffer)) return -1;
    OsDevice::Use use(device_);
    if (!use) {
        Diagnose("Read exit on closed\r\n");
        return -1;
    }
    // Zero length gives 0 only on an open port; a closed one already returned -1.
    if (length == 0) return 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(use.Get());
    lastReadError_.store(0);
    // A negative limit means no end: left() then gives INFINITE and end is never consulted.
    const int limit = WaitLimit(timeoutMs, true);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
    const auto left = [&]() -> DWORD {
        if (limit < 0) return INFINITE;
        // Rounded up, so 0.4 ms left counts as 1 ms and the last wait is not cut to 0 early.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return ms > 0 ? static_cast<DWORD>(ms) : 0;
    };
    for (;;) {
        // Also clears a line error, after which the driver takes reads again.
        DWORD errors = 0;
        COMSTAT status{};
        // A failing ClearCommError ends the read as a device failure carrying the system error.
        if (!::ClearCommError(handle, &errors, &status))
            return ReadOutcome({OsDevice::Status::Failed, 0, static_cast<int>(::GetLastError()),
                                false},
                               cancel);
        // At most 200 ms per wait, so with 1500 ms left it waits 200 and checks again.
        DWORD wait = std::min(left(), kReceiveWaitSliceMs);
        if (status.cbInQue > 0) {
            // Never more than is queued nor more than the buffer: 50 queued with length 1024 takes
            // 50.
            const DWORD take = std::min(status.cbInQue, static_cast<DWORD>(length));
            const DWORD stepWait = left();
            const int outcome = ReadOutcome(
                device_.Read(use.Get(), buffer, static_cast<int>(take),
                             stepWait == INFINITE ? -1 : static_cast<int>(stepWait), cancel),
                cancel);
            // kAgain means the read delivered nothing, so the next wait is cut to 10 ms.
            if (outcome != kAgain) return outcome;
            wait = std::min(wait, kEmptyReadRetryMs);
        }
        // Checked after the read, so bytes queued at the last moment are still taken before a
        // finite time-out returns 0.
        if (limit >= 0 && left() == 0) return 0;
        const int woke = WaitForReceived(handle, wait, cancel);
        if (woke != kAgain) return woke;
    }
}
