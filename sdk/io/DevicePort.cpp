/*
 * Runs a port over an OS device handle, with a USB printer port and a parallel port built on it.
 * Every read and write holds an OsDevice::Use for its whole length and loops over device steps
 * within a millisecond budget from WaitLimit. It maps each step's status to a byte count, to 0, or
 * to -1 with error_ set. Close raises the reader's stop flag, begins the device close to wake
 * waiters, stops the reader, then finishes closing. The USB port adds read state: once the printer
 * is known not to answer, reads idle until stopped, and transient read failures get a few paused
 * retries.
 */
#include "io/DevicePort.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <thread>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"
#include "base/ThreadLastError.h"
#include "io/SerialWriteCap.h"

namespace {

using Clock = std::chrono::steady_clock;

// A step that moved nothing though the device looked ready (a device poll() cannot watch, a
// serial write its own time-out ended, an empty packet) is tried again after this pause
// within what is left, so it never spins.
constexpr int kEmptyRetryMs = 10;
// Device errors cleared in a row before a write gives up on them.
constexpr int kClearedErrorRetries = 3;

// Rounds up, so 0.2 ms left gives 1 rather than 0. A result of 0 therefore means the time has
// truly run out, and large values are clamped to INT_MAX.
int MillisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

// A left of -1 (no limit) pauses the full 10 ms. Otherwise the pause never passes the deadline: 4
// ms left gives a 4 ms pause.
int RetryWait(int left) { return left < 0 ? kEmptyRetryMs : std::min(left, kEmptyRetryMs); }

}  // namespace

// Threads are stopped before the device closes, so no reader is still inside a device call when
// the handle goes.
DevicePort::~DevicePort() {
    StopThreads();
    device_.Close();
}

bool DevicePort::IsOpen() { return device_.IsValid(); }

void DevicePort::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void DevicePort::InterruptRead() { device_.Interrupt(); }

void DevicePort::Cancel() {
    VKThreadIO::Cancel();
    device_.WakeCancelled();
}

// Returns false, so the cleared-error retry in WriteRaw never runs for this port.
bool DevicePort::ClearDeviceError(OsDevice::Handle) { return false; }

OsDevice::Descriptor DevicePort::DeviceDescriptor() {
    OsDevice::Use use(device_);
    // The Use keeps the handle valid while it is read. A closed port yields the invalid
    // descriptor.
    return OsDevice::AsDescriptor(use ? use.Get() : OsDevice::kInvalid);
}

void DevicePort::Diagnose(const char* format, ...) {
    // Longer lines are cut at 511 characters by vsnprintf.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    OsDevice::TellDebugger(line);
    DiagnosticLog::Write(DiagnosticLog::Stream::Error, "%s", line);
}

int DevicePort::WaitLimit(unsigned milliseconds, bool zeroMeansForever) {
    // For reads and waits, 0 means forever (-1). For writes, 0 means no wait at all. Values above
    // INT_MAX also mean no limit: 3000000000 gives -1.
    if (milliseconds == 0) return zeroMeansForever ? -1 : 0;
    if (milliseconds > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(milliseconds);
}

bool DevicePort::OpenDevice(const std::string& path, const char* kind, const char* listCall) {
    if (IsOpen()) Close();
    if (path.empty()) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, std::string("cannot open the ") + kind + ": no name");
        return false;
    }
    {
        // The name is stored before the open, so a hang-up reported during or after the open can
        // name the device.
        std::lock_guard<std::mutex> lock(nameMutex_);
        devicePath_ = path;
        deviceKind_ = kind;
    }
    // Used when the device layer fails without filling in a meaning of its own.
    FailureMeaning why{VK_ERR_IO, {}};
    if (!device_.Open(path, kind, listCall, &why)) {
        error_.Set(why.code, why.reason);
        return false;
    }
    error_.Clear();
    return true;
}

void DevicePort::ReleaseDevice() { device_.Close(); }

void DevicePort::Close() {
    // The cancel flag goes up before the device starts closing, so the reader takes the wake
    // for a stop and not for a failure.
    RequestReaderStop();
    device_.BeginClose();
    StopReader();
    device_.FinishClose();
}

void DevicePort::NoteHangUp(int error) {
    std::string path;
    const char* kind;
    {
        std::lock_guard<std::mutex> lock(nameMutex_);
        path = devicePath_;
        kind = deviceKind_;
    }
    const FailureMeaning meaning =
        FailureReasons::DeviceHungUp(kind, path, OsDevice::ErrorMeaning(error).reason);
    error_.Set(meaning.code, meaning.reason);
}

void DevicePort::NoteWriteFailure(int error, bool hungUp) {
    Diagnose("Write failed on error %d\r\n", error);
    if (hungUp)
        NoteHangUp(error);
    else
        OsDevice::KeepError(error_, "write", error);
    // A device that hung up or is gone is closed here only when no reader thread runs.
    if ((hungUp || OsDevice::IsGoneError(error)) && !ReaderRunning()) SafeClose();
}

unsigned DevicePort::PromptWriteMs(int) const { return kPromptWriteMs; }

int DevicePort::WriteRaw(const unsigned char* bytes, int length, unsigned requestedMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    // A zero time-out on systems where writes finish once taken is replaced by PromptWriteMs, so
    // the write still gets a short wait.
    const unsigned timeoutMs = requestedMs == 0 && OsDevice::kWritesCompleteWhenTaken
                                   ? PromptWriteMs(length)
                                   : requestedMs;
    int failure = 0;
    bool hungUp = false;
    int written = 0;
    {
        OsDevice::Use use(device_);
        if (!use) return -1;
        const int limit = WaitLimit(timeoutMs, false);
        // With no limit or a zero limit, end is now, and left() then returns -1 or 0 respectively.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
        const auto left = [&] { return limit < 0 ? -1 : MillisecondsLeft(end); };
        const CancelWatch watch = OperationCancelWatch();
        const auto timedOut = [&] {
            Diagnose("Write canceled on timeout %d. Writted bytes %d.\r\n",
                     static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX)), written);
            const FailureMeaning meaning =
                FailureReasons::WriteIncomplete("the device", written, length, timeoutMs, nullptr);
            error_.Set(meaning.code, meaning.reason);
            return written;
        };
        const auto closed = [&] {
            Diagnose("Write exit on closed\r\n");
            return written > 0 ? written : -1;
        };
        int clearedErrors = 0;
        while (written < length && failure == 0) {
            const OsDevice::Transfer step =
                device_.Write(use.Get(), bytes + written, length - written, left(), watch);
            // The step count is clamped to what was still to send, so a negative or oversized
            // count cannot push written past length.
            written += std::min(std::max(step.count, 0), length - written);
            if (written >= length) return written;
            switch (step.status) {
            case OsDevice::Status::Done:
                clearedErrors = 0;
                break;
            case OsDevice::Status::TimedOut:
                return timedOut();
            case OsDevice::Status::Interrupted:
                // Returns what was sent before the cancel, possibly 0, without setting an error.
                return written;  // cancelled
            case OsDevice::Status::Closing:
                return closed();
            case OsDevice::Status::Failed:
            case OsDevice::Status::EndOfInput:
            case OsDevice::Status::WaitFailed:
                // A write the device aborted (a serial line error under fAbortOnError) goes
                // on once the error is cleared, a few times in a row at most.
                if (step.status == OsDevice::Status::Failed &&
                    OsDevice::IsAbortedByDevice(step.error) &&
                    clearedErrors < kClearedErrorRetries && ClearDeviceError(use.Get())) {
                    ++clearedErrors;
                    break;
                }
                // An error code of 0 becomes -1 so the loop still stops.
                failure = step.error != 0 ? step.error : -1;
                hungUp = step.hungUp;
                break;
            case OsDevice::Status::Empty: {
                // A step that moved nothing with no time left is reported as a time-out. The pause
                // watches the same cancel sequence as the writes.
                if (left() == 0) return timedOut();
                const auto paused = device_.Pause(RetryWait(left()), nullptr, watch);
                if (paused == OsDevice::WaitResult::Interrupted) return written;
                if (paused == OsDevice::WaitResult::Closing) return closed();
                if (left() == 0) return timedOut();
                break;
            }
            }
        }
        // Reached without failure only when length is 0, which returns 0.
        if (failure == 0) return written;
    }
    // Outside the use: closing a port whose device is gone waits for every use to end.
    NoteWriteFailure(failure, hungUp);
    // A partial write still returns its count. Only a write that sent nothing returns -1.
    return written > 0 ? written : -1;
}

// Runs a write whose time-out exceeds capMs for capMs only. If it comes back short and the device
// did not hang up, error_ says the cap cut it: a 5000 ms time-out, a 1000 ms cap and 40 of 100
// bytes sent returns 40 with that error. The hang-up check looks at a connection-closed error set
// on this thread during the call, or at a port now closed with that code.
int DevicePort::WriteCapped(const unsigned char* bytes, int length, unsigned timeoutMs,
                            unsigned capMs) {
    // 0 takes only what the device takes at once: nothing to cap.
    if (timeoutMs == 0 || timeoutMs <= capMs) return DevicePort::WriteRaw(bytes, length, timeoutMs);
    const unsigned long before = ThreadLastError::Sequence();
    const int written = DevicePort::WriteRaw(bytes, length, capMs);
    const bool hungUp = (ThreadLastError::Sequence() != before && ThreadLastError::FromPort() &&
                         ThreadLastError::Code() == VK_ERR_CONNECTION_CLOSED) ||
                        (!IsOpen() && error_.Code() == VK_ERR_CONNECTION_CLOSED);
    if (written >= 0 && written < length && !hungUp) {
        const FailureMeaning meaning = SerialWriteCap::CutShort(written, length, capMs);
        error_.Set(meaning.code, meaning.reason);
    }
    return written;
}

int DevicePort::ClosedRead(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return 0;  // an ordinary stop, nothing to report
    Diagnose("Read exit on closed\r\n");
    return -1;
}

// kAgain means keep waiting. Only Failed records lastReadError_, which UsbPrinterPort::ReadRaw
// classifies afterwards.
int DevicePort::ReadOutcome(const OsDevice::Transfer& step, const std::atomic<bool>* cancel) {
    switch (step.status) {
    case OsDevice::Status::Done:
        return step.count;
    case OsDevice::Status::Failed:
        lastReadError_.store(step.error);
        Diagnose("Read failed on error %d\r\n", step.error);
        if (step.hungUp)
            NoteHangUp(step.error);
        else
            OsDevice::KeepError(error_, "read", step.error);
        return -1;
    case OsDevice::Status::EndOfInput:
        Diagnose("Read failed on error %d\r\n", step.error);
        NoteHangUp(step.error);
        return -1;
    case OsDevice::Status::WaitFailed:
        OsDevice::KeepError(error_, "read: wait", step.error);
        return -1;
    case OsDevice::Status::Interrupted:
        return 0;
    case OsDevice::Status::Closing:
        return ClosedRead(cancel);
    case OsDevice::Status::TimedOut:
    case OsDevice::Status::Empty:
        break;
    }
    return kAgain;
}

int DevicePort::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                        const std::atomic<bool>* cancel) {
    // A zero time-out waits forever. Time-out, interrupt and an ordinary stop all return 0.
    if (length < 0 || (length > 0 && !buffer)) return -1;
    OsDevice::Use use(device_);
    if (!use) {
        Diagnose("Read exit on closed\r\n");
        return -1;
    }
    // A zero length returns 0 without touching the device, but only after the open check.
    if (length == 0) return 0;
    // Reset so that LastReadError describes this call only.
    lastReadError_.store(0);
    const int limit = WaitLimit(timeoutMs, true);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
    const auto left = [&] { return limit < 0 ? -1 : MillisecondsLeft(end); };
    for (;;) {
        const OsDevice::Transfer step = device_.Read(use.Get(), buffer, length, left(), cancel);
        const int outcome = ReadOutcome(step, cancel);
        if (outcome != kAgain) return outcome;
        if (left() == 0) return 0;
        // The device wait itself ran out but rounding left time over, so the loop goes straight
        // back to a read on the time still left.
        if (step.status == OsDevice::Status::TimedOut) continue;
        // Nothing though the device looked ready (an empty packet, end of input of a
        // terminal whose far end may come back): pause on the wake-up events.
        switch (device_.Pause(RetryWait(left()), cancel)) {
        case OsDevice::WaitResult::Interrupted:
            return 0;
        case OsDevice::WaitResult::Closing:
            return ClosedRead(cancel);
        default:
            break;
        }
    }
}

bool DevicePort::DrainWrites(unsigned timeoutMs) {
    OsDevice::Use use(device_);
    // A closed port counts as drained. A zero time-out waits forever.
    if (!use) return true;
    return device_.WaitDrained(use.Get(), WaitLimit(timeoutMs, true));
}

// Waits with no limit until a cancel, a stop or a close. Returns 0 for an ordinary stop and -1 for
// a close without a stop or a failed wait.
int DevicePort::IdleUntilStopped(const std::atomic<bool>* cancel) {
    OsDevice::Use use(device_);
    if (!use) return -1;
    for (;;) {
        switch (device_.Pause(-1, cancel)) {
        case OsDevice::WaitResult::Interrupted:
            return 0;
        case OsDevice::WaitResult::Closing:
            return cancel && cancel->load() ? 0 : -1;
        case OsDevice::WaitResult::Failed:
            return -1;
        default:
            // Other wakes are ignored unless the stop flag is up.
            if (cancel && cancel->load()) return 0;
            continue;
        }
    }
}

int DevicePort::PauseRead(unsigned timeoutMs, const std::atomic<bool>* cancel) {
    OsDevice::Use use(device_);
    if (!use) return -1;
    const auto woke = device_.Pause(WaitLimit(timeoutMs, true), cancel);
    // Any wake other than a close without a stop returns 0, a failed wait included.
    if (woke == OsDevice::WaitResult::Closing) return cancel && cancel->load() ? 0 : -1;
    return 0;
}

// ------------------------------------------------------------------------------ USB printer

void UsbPrinterPort::KeepPath(const std::string& path) {
    // path_ has its own mutex, separate from nameMutex_, and is stored even when the open later
    // fails.
    std::lock_guard<std::mutex> lock(pathMutex_);
    path_ = path;
}

std::string UsbPrinterPort::DevicePath() const {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return path_;
}

bool UsbPrinterPort::OpenChosenPrinter(const std::function<std::string()>& find,
                                       const std::string& notFound, const char* listCall,
                                       unsigned chunk) {
    std::string path;
    // A bad_alloc from the search becomes an out-of-memory error. An empty result is still kept,
    // replacing any earlier path.
    try {
        path = find();
    } catch (const std::bad_alloc&) {
        error_.Set(VK_ERR_OUT_OF_MEMORY, "open by ids: out of memory");
        return false;
    }
    KeepPath(path);
    if (path.empty()) {
        error_.Set(VK_ERR_NOT_FOUND, notFound);
        return false;
    }
    return OpenUsbPrinter(path, listCall, chunk);
}

bool UsbPrinterPort::OpenUsbPrinter(const std::string& path, const char* listCall,
                                    unsigned chunk) {
    KeepPath(path);
    if (!OpenDevice(path, "USB printer", listCall)) return false;
    // The state from a previous printer is reset before the reader starts.
    cannotTalkBack_.store(false);
    readFailuresInARow_ = 0;
    SetChunkSize(chunk);
    if (StartReader()) return true;
    // Without a reader the device is released again, so the port stays closed.
    error_.Set("open " + path + ": no reader thread could be started");
    ReleaseDevice();
    return false;
}

void UsbPrinterPort::Close() {
    // Gives the printer up to kDrainTimeoutMs to take queued bytes. A drain failure is only
    // logged, and the close goes on.
    if (IsOpen() && !DrainWrites(kDrainTimeoutMs))
        Diagnose("Close: the printer did not take the last bytes within %u ms\r\n",
                 kDrainTimeoutMs);
    DevicePort::Close();
}

std::string UsbPrinterPort::NoAnswersReason() {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return FailureReasons::UsbCannotTalkBack(path_).reason;
}

void UsbPrinterPort::NoteCannotTalkBack() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(pathMutex_);
        path = path_;
    }
    const FailureMeaning meaning = FailureReasons::UsbCannotTalkBack(path);
    error_.Set(meaning.code, meaning.reason);
}

int UsbPrinterPort::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                            const std::atomic<bool>* cancel) {
    // Once the printer is known not to answer, reads just idle until stopped and never touch the
    // device again.
    if (cannotTalkBack_.load()) return IdleUntilStopped(cancel);
    const int n = DevicePort::ReadRaw(buffer, length, timeoutMs, cancel);
    if (n >= 0) {
        // Only real data resets the failure count, so time-outs between transient failures do not.
        if (n > 0) readFailuresInARow_ = 0;
        return n;
    }
    const int error = LastReadError();
    // An error of 0 means the failure was not a failed read step, such as a close or a failed
    // wait, so it is not classified.
    if (error == 0) return -1;
    switch (OsDevice::ClassifyUsbRead(error)) {
    case OsDevice::UsbReadFailure::CannotTalkBack:
        cannotTalkBack_.store(true);
        NoteCannotTalkBack();
        return IdleUntilStopped(cancel);
    case OsDevice::UsbReadFailure::DriverTimedOut:
        // Nothing came. The pause keeps a driver that times out at once from making the
        // reader spin.
        return PauseRead(kEmptyRetryMs, cancel);
    case OsDevice::UsbReadFailure::Transient:
        // Up to kReadRetries transient failures in a row each pause kReadRetryPauseMs and return
        // 0. The next one returns -1.
        if (++readFailuresInARow_ <= kReadRetries) return PauseRead(kReadRetryPauseMs, cancel);
        return -1;
    case OsDevice::UsbReadFailure::Fatal:
        break;
    }
    return -1;
}

int UsbPrinterPort::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    // A caller reading from a printer that cannot answer gets the error at once rather than a
    // wait.
    if (cannotTalkBack_.load() && IsOpen()) {
        NoteCannotTalkBack();
        return -1;
    }
    return DevicePort::Read(buffer, length, timeoutMs);
}

// --------------------------------------------------------------------------- parallel port

bool ParallelPort::OpenParallel(const char* name) {
    return OpenDevice(DevicePathFor(name), "parallel port", "Port_EnumLpt");
}

void ParallelPort::Close() {
    // The drain result is ignored, and closing goes ahead either way.
    if (IsOpen()) DrainWrites(kDrainTimeoutMs);
    DevicePort::Close();
}
