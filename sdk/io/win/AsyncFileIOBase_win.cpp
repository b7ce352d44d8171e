/*
 * Drives a Windows device opened for overlapped I/O. Each read and write is started overlapped and
 * then waited on through device_, which also wakes on the port's close, the reader's stop and an
 * operation's cancel. WriteRaw issues the remaining bytes until all are taken, the time runs out,
 * a cancel or close ends it, or an error stays. ReadRaw repeats ReadOnce, which turns each wait's
 * end into bytes, 0, or the kCancelled and kClosed markers. The USB printer read paths latch a
 * driver that cannot read back and then keep the reader idle until it is stopped.
 */
#include "io/win/AsyncFileIOBase_win.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"

namespace {

using Clock = std::chrono::steady_clock;

// A write the device completed without taking a byte (a serial port whose own time-out
// fired) is tried again after this pause, so it never spins.
constexpr DWORD kEmptyRetryMs = 10;
// Device errors cleared in a row before a write gives up on them.
constexpr int kClearedErrorRetries = 3;

// These errors count as the device being gone. After a failed write, they close the port when no
// reader is running.
bool IsGoneError(DWORD error) {
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
           error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED ||
           error == ERROR_DEV_NOT_EXIST || error == ERROR_FILE_NOT_FOUND;
}

}  // namespace


AsyncFileIOBase_win::~AsyncFileIOBase_win() {
    StopThreads();
    device_.Close();
}

// For example, "COM3" becomes "\\.\COM3", and a name that already carries the prefix is kept as it
// is. A null or empty name gives an empty path, which OpenDevice refuses.
std::string AsyncFileIOBase_win::DevicePathFor(const char* name) {
    if (!name || !*name) return {};
    static const char kDevicePrefix[] = "\\\\.\\";
    const std::string text(name);
    if (text.compare(0, sizeof kDevicePrefix - 1, kDevicePrefix) == 0) return text;
    return kDevicePrefix + text;
}

bool AsyncFileIOBase_win::IsOpen() { return device_.IsValid(); }

void AsyncFileIOBase_win::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void AsyncFileIOBase_win::InterruptRead() { device_.Interrupt(); }

// The base flag goes up first, then the device's cancel event ends a wait already in progress.
void AsyncFileIOBase_win::Cancel() {
    VKThreadIO::Cancel();
    device_.WakeCancelled();
}

// By default no device error is cleared, so an aborted write is not retried.
bool AsyncFileIOBase_win::ClearDeviceError(HANDLE) { return false; }

// A line longer than the buffer is cut short by vsnprintf. It goes to the debugger output and the
// error log.
void AsyncFileIOBase_win::Diagnose(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    ::OutputDebugStringA(line);
    DiagnosticLog::Write(DiagnosticLog::Stream::Error, "%s", line);
}

DWORD AsyncFileIOBase_win::MillisecondsLeft(std::chrono::steady_clock::time_point end) {
    return SharedDeviceHandle::MillisecondsUntil(end);
}

// (0, true) gives INFINITE, while (0, false) gives 0, a wait that does not block. Only a value
// equal to INFINITE passes through as INFINITE.
DWORD AsyncFileIOBase_win::WaitLimit(unsigned milliseconds, bool zeroMeansForever) {
    if (milliseconds == 0 && zeroMeansForever) return INFINITE;
    if (milliseconds >= INFINITE) return INFINITE;
    return static_cast<DWORD>(milliseconds);
}

bool AsyncFileIOBase_win::OpenDevice(const std::string& path, const char* kind,
                                     const char* listCall) {
    // An open port is closed first, so each call starts from one device.
    if (IsOpen()) Close();
    if (path.empty()) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, std::string("cannot open the ") + kind + ": no name");
        return false;
    }
    // No sharing: the device is this port's alone, a second open is refused as busy.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    // The list call's name goes into the failure text, for the reason built from the open error.
    if (handle == INVALID_HANDLE_VALUE) {
        const FailureMeaning meaning = FailureReasons::DeviceOpen(
            kind, path, static_cast<int>(::GetLastError()), listCall);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    if (!device_.Adopt(handle)) {
        const DWORD failure = ::GetLastError();
        KeepSystemError("open " + path + ": wake-up events", failure);
        return false;
    }
    error_.Clear();
    return true;
}

void AsyncFileIOBase_win::ReleaseDevice() { device_.Close(); }

void AsyncFileIOBase_win::Close() {
    // The cancel flag goes up before the device starts closing, so the reader takes the wake
    // for a stop and not for a failure.
    RequestReaderStop();
    device_.BeginClose();
    StopReader();
    device_.FinishClose();
}

// The port is closed here only when no reader is running.
void AsyncFileIOBase_win::NoteWriteFailure(DWORD error) {
    Diagnose("Write failed on error %d\r\n", static_cast<int>(error));
    KeepSystemError("write", error);
    if (IsGoneError(error) && !ReaderRunning()) SafeClose();
}

// The default ignores the length. A derived port may scale it.
unsigned AsyncFileIOBase_win::PromptWriteMs(int) const { return kPromptWriteMs; }

int AsyncFileIOBase_win::WriteRaw(const unsigned char* bytes, int length, unsigned requestedMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    // A write here completes once the device took the bytes, not once they were queued:
    // "at once" has to leave the device the time of one transfer.
    const unsigned timeoutMs = requestedMs == 0 ? PromptWriteMs(length) : requestedMs;
    DWORD failure = 0;
    int written = 0;
    {
        SharedDeviceHandle::Use use(device_);
        if (!use) return -1;
        // A zero-length write returns 0 only while the port is open. When closed it returns -1
        // just above.
        if (length == 0) return 0;
        OverlappedOperation operation;
        if (!operation.Valid()) {
            const DWORD eventError = ::GetLastError();
            KeepSystemError("write: no event", eventError);
            return -1;
        }
        const DWORD limit = WaitLimit(timeoutMs, false);
        const Clock::time_point end =
            Clock::now() + std::chrono::milliseconds(limit == INFINITE ? 0 : limit);
        // The watch is taken once, so a cancel raised during any chunk ends the whole write.
        const CancelWatch watch = OperationCancelWatch();
        const auto timedOut = [&] {
            Diagnose("Write canceled on timeout %d. Writted bytes %d.\r\n",
                     static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX)), written);
            const FailureMeaning meaning =
                FailureReasons::WriteIncomplete("the device", written, length, timeoutMs, nullptr);
            error_.Set(meaning.code, meaning.reason);
            return written;
        };
        int clearedErrors = 0;
        // A write the device aborted (a serial line error under fAbortOnError) goes on once
        // the error is cleared, a few times in a row at most.
        const auto clearedDeviceError = [&](DWORD error) {
            if (error != ERROR_OPERATION_ABORTED || clearedErrors >= kClearedErrorRetries ||
                !ClearDeviceError(use.Handle()))
                return false;
            ++clearedErrors;
            return true;
        };
        while (written < length) {
            operation.Reset();
            // Each pass issues every byte still unwritten.
            const DWORD chunk = static_cast<DWORD>(length - written);
            if (!::WriteFile(use.Handle(), bytes + written, chunk, nullptr, &operation.record)) {
                const DWORD error = ::GetLastError();
                if (error != ERROR_IO_PENDING) {
                    if (clearedDeviceError(error)) continue;
                    failure = error;
                    break;
                }
            }
            const DWORD wait = limit == INFINITE ? INFINITE : MillisecondsLeft(end);
            const auto woke = device_.WaitFor(operation.record.hEvent, wait, nullptr, watch);
            if (woke == SharedDeviceHandle::WaitResult::Failed) {
                const DWORD waitError = ::GetLastError();
                // A zero error code is replaced, so failure is non-zero and the loop ends after
                // the bytes are counted.
                failure = waitError != 0 ? waitError : ERROR_GEN_FAILURE;
            }
            DWORD done = 0;
            DWORD error = 0;
            // The flag tells Complete the wait did not end Ready, so the operation is ended and
            // its count collected before the record goes out of scope.
            const bool ok = operation.Complete(
                use.Handle(), woke != SharedDeviceHandle::WaitResult::Ready, &done, &error);
            written += static_cast<int>(std::min<DWORD>(done, chunk));
            // A write that finished in full returns its count even if the wait also timed out or
            // was cancelled.
            if (written >= length) return written;
            switch (woke) {
            case SharedDeviceHandle::WaitResult::Ready:
                break;
            case SharedDeviceHandle::WaitResult::TimedOut:
                return timedOut();
            case SharedDeviceHandle::WaitResult::Interrupted:
                // A cancelled write returns the partial count without setting an error.
                return written;  // cancelled
            case SharedDeviceHandle::WaitResult::Closing:
                Diagnose("Write exit on closed\r\n");
                return written > 0 ? written : -1;
            case SharedDeviceHandle::WaitResult::Failed:
                break;
            }
            if (failure != 0) break;
            if (!ok) {
                if (clearedDeviceError(error)) continue;
                failure = error;
                break;
            }
            // A good chunk resets the count, so the retry limit applies only to errors cleared in
            // a row.
            clearedErrors = 0;
            if (done == 0) {
                // The device's own time-out ended the write empty: pause on the wake-up
                // events before trying again, within what is left.
                const DWORD left = limit == INFINITE ? kEmptyRetryMs : MillisecondsLeft(end);
                const auto paused =
                    device_.WaitFor(nullptr, std::min(left, kEmptyRetryMs), nullptr, watch);
                if (paused == SharedDeviceHandle::WaitResult::Interrupted) return written;
                if (paused == SharedDeviceHandle::WaitResult::Closing) {
                    Diagnose("Write exit on closed\r\n");
                    return written > 0 ? written : -1;
                }
                // An empty completion with no time left reports the write as incomplete.
                if (limit != INFINITE && MillisecondsLeft(end) == 0) return timedOut();
            }
        }
        if (failure == 0) return written;
    }
    // Outside the use: closing a port whose device is gone waits for every use to end.
    NoteWriteFailure(failure);
    // A failed write that moved some bytes still returns their count.
    return written > 0 ? written : -1;
}

void AsyncFileIOBase_win::KeepSystemError(const std::string& what, DWORD error) {
    const FailureMeaning meaning = FailureReasons::OfSystemError(error);
    error_.Set(meaning.code, what + ": " + meaning.reason);
}

// The code is kept for LastReadError, which UsbPrinterReadRaw sorts by.
int AsyncFileIOBase_win::FailRead(DWORD error) {
    lastReadError_.store(error);
    Diagnose("Read failed on error %d\r\n", static_cast<int>(error));
    KeepSystemError("read", error);
    return -1;
}

// Returns the byte count, 0 when nothing came, -1 on failure, or the kCancelled or kClosed marker.
// ReadRaw turns the markers into its own results.
int AsyncFileIOBase_win::ReadOnce(HANDLE handle, unsigned char* buffer, DWORD length,
                                  DWORD timeoutMs, const std::atomic<bool>* cancel) {
    OverlappedOperation operation;
    if (!operation.Valid()) {
        const DWORD failure = ::GetLastError();
        KeepSystemError("read: no event", failure);
        return -1;
    }
    if (!::ReadFile(handle, buffer, length, nullptr, &operation.record)) {
        const DWORD error = ::GetLastError();
        // Aborted by the device (a serial line error, a purge): nothing came this time.
        if (error == ERROR_OPERATION_ABORTED) return 0;
        if (error != ERROR_IO_PENDING) return FailRead(error);
    }
    const auto woke = device_.WaitFor(operation.record.hEvent, timeoutMs, cancel);
    // The error is read at once, before Complete can replace it.
    const DWORD waitError = woke == SharedDeviceHandle::WaitResult::Failed ? ::GetLastError() : 0;
    DWORD done = 0;
    DWORD error = 0;
    const bool ok =
        operation.Complete(handle, woke != SharedDeviceHandle::WaitResult::Ready, &done, &error);
    // Bytes that came while the read was being ended are kept, not dropped.
    if (ok && done > 0) return static_cast<int>(std::min<DWORD>(done, length));
    if (woke == SharedDeviceHandle::WaitResult::Ready && !ok) {
        // Ended by someone else (a purge of the input): nothing came.
        if (error == ERROR_OPERATION_ABORTED) return 0;
        return FailRead(error);
    }
    return EmptyReadWaitOutcome(woke, waitError);
}

int AsyncFileIOBase_win::EmptyReadWaitOutcome(SharedDeviceHandle::WaitResult woke,
                                              DWORD waitError) {
    switch (woke) {
    case SharedDeviceHandle::WaitResult::Ready:
    case SharedDeviceHandle::WaitResult::TimedOut:
        return 0;
    case SharedDeviceHandle::WaitResult::Interrupted:
        return kCancelled;
    case SharedDeviceHandle::WaitResult::Closing:
        return kClosed;
    case SharedDeviceHandle::WaitResult::Failed:
        break;
    }
    KeepSystemError("read: wait", waitError);
    return -1;
}

// Unlike a write, a time-out of 0 here means no limit, because WaitLimit is passed true.
int AsyncFileIOBase_win::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                 const std::atomic<bool>* cancel) {
    if (length < 0 || (length > 0 && !buffer)) return -1;
    SharedDeviceHandle::Use use(device_);
    if (!use) {
        Diagnose("Read exit on closed\r\n");
        return -1;
    }
    if (length == 0) return 0;
    // The stored error is reset, so LastReadError describes only this read.
    lastReadError_.store(0);
    const DWORD limit = WaitLimit(timeoutMs, true);
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(limit == INFINITE ? 0 : limit);
    for (;;) {
        const DWORD left = limit == INFINITE ? INFINITE : MillisecondsLeft(end);
        const int n = ReadOnce(use.Handle(), buffer, static_cast<DWORD>(length), left, cancel);
        // A cancel during the read is an ordinary stop and returns 0.
        if (n > 0 || n == -1) return n;
        if (n == kCancelled) return 0;
        if (n == kClosed) {
            if (cancel && cancel->load()) return 0;  // an ordinary stop, nothing to report
            Diagnose("Read exit on closed\r\n");
            return -1;
        }
        if (limit != INFINITE && MillisecondsLeft(end) == 0) return 0;
        // A read that completed empty (a zero-length packet): pause on the wake-up events so
        // a device that keeps doing so does not make the reader spin.
        const DWORD pauseLeft = limit == INFINITE ? kEmptyRetryMs : MillisecondsLeft(end);
        const auto paused = device_.WaitFor(nullptr, std::min(pauseLeft, kEmptyRetryMs), cancel);
        if (paused == SharedDeviceHandle::WaitResult::Interrupted) return 0;
        if (paused == SharedDeviceHandle::WaitResult::Closing) {
            if (cancel && cancel->load()) return 0;
            Diagnose("Read exit on closed\r\n");
            return -1;
        }
    }
}

// Holds a use and waits without reading, so the reader thread stays put. It returns 0 on a stop,
// including a close while the stop flag is up, and -1 on any other close or a failure.
int AsyncFileIOBase_win::IdleUntilStopped(const std::atomic<bool>* cancel) {
    SharedDeviceHandle::Use use(device_);
    if (!use) return -1;
    for (;;) {
        switch (device_.WaitFor(nullptr, INFINITE, cancel)) {
        case SharedDeviceHandle::WaitResult::Interrupted:
            return 0;
        case SharedDeviceHandle::WaitResult::Closing:
            return cancel && cancel->load() ? 0 : -1;
        case SharedDeviceHandle::WaitResult::Failed:
            return -1;
        default:
            // Any other wake only waits again, unless the stop flag is up.
            if (cancel && cancel->load()) return 0;
            continue;
        }
    }
}

// Waits up to timeoutMs on the wake-up events. Only a close without the stop flag gives -1; every
// other end gives 0, an empty read.
int AsyncFileIOBase_win::PauseRead(DWORD timeoutMs, const std::atomic<bool>* cancel) {
    SharedDeviceHandle::Use use(device_);
    if (!use) return -1;
    const auto woke = device_.WaitFor(nullptr, timeoutMs, cancel);
    if (woke == SharedDeviceHandle::WaitResult::Closing) return cancel && cancel->load() ? 0 : -1;
    return 0;
}

// The path is set under the mutex because NoAnswersReason reads it from another thread. The latch
// and the failure count start over for this device.
void AsyncFileIOBase_win::ForgetUsbPrinterState(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(usbPathMutex_);
        usbPath_ = path;
    }
    cannotTalkBack_.store(false);
    usbReadFailuresInARow_ = 0;
}

std::string AsyncFileIOBase_win::NoAnswersReason() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(usbPathMutex_);
        path = usbPath_;
    }
    return FailureReasons::UsbCannotTalkBack(path).reason;
}

void AsyncFileIOBase_win::NoteCannotTalkBack() {
    error_.Set(VK_ERR_NOT_SUPPORTED, NoAnswersReason());
}

// Sorts a failed read. Unsupported-function errors latch cannotTalkBack_, record the reason and
// idle the reader. A driver time-out pauses 10 ms and returns 0. General, device and CRC errors
// pause and return 0 while the count in a row stays within kUsbReadRetries; the next one in the
// row returns -1.
int AsyncFileIOBase_win::UsbPrinterReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                           const std::atomic<bool>* cancel) {
    if (cannotTalkBack_.load()) return IdleUntilStopped(cancel);
    const int n = AsyncFileIOBase_win::ReadRaw(buffer, length, timeoutMs, cancel);
    if (n >= 0) {
        // Only a read with bytes resets the count; empty reads leave it.
        if (n > 0) usbReadFailuresInARow_ = 0;
        return n;
    }
    switch (LastReadError()) {
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER:
        cannotTalkBack_.store(true);
        NoteCannotTalkBack();
        return IdleUntilStopped(cancel);
    case ERROR_SEM_TIMEOUT:
        // The driver's own read time-out: nothing came. The pause keeps a driver that
        // times out at once from making the reader spin.
        return PauseRead(kEmptyRetryMs, cancel);
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
        if (++usbReadFailuresInARow_ <= kUsbReadRetries)
            return PauseRead(kUsbReadRetryPauseMs, cancel);
        return -1;
    default:
        return -1;
    }
}

int AsyncFileIOBase_win::UsbPrinterRead(unsigned char* buffer, int length, unsigned timeoutMs) {
    // Once the driver is latched as unable to read back, a caller's read fails at once with that
    // reason instead of waiting for an answer that cannot come.
    if (cannotTalkBack_.load() && IsOpen()) {
        NoteCannotTalkBack();
        return -1;
    }
    return VKThreadIO::Read(buffer, length, timeoutMs);
}
