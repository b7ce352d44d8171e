#include "io/OsDevice.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "base/LastErrorText.h"
#include "io/win/OverlappedOperation_win.h"

namespace {

using Clock = std::chrono::steady_clock;

HANDLE AsHandle(OsDevice::Handle device) { return reinterpret_cast<HANDLE>(device); }

DWORD MillisecondsUntil(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

OsDevice::Transfer Step(OsDevice::Status status, int count = 0, int error = 0) {
    return {status, count, error, false};
}

}  // namespace

struct OsDevice::Events {
    // Manual-reset; made once, kept until destruction so a late waiter never sees them go.
    HANDLE closing = nullptr;
    HANDLE interrupt = nullptr;
    HANDLE cancel = nullptr;

    ~Events() {
        for (HANDLE event : {closing, interrupt, cancel})
            if (event) ::CloseHandle(event);
    }

    // Waits until ioEvent (null: none) is signalled, timeoutMs passes (negative: no limit),
    // the device starts closing, or the cancel flag / watch is raised with its wake-up.
    WaitResult Wait(HANDLE ioEvent, int timeoutMs, const std::atomic<bool>* cancelFlag,
                    CancelWatch watch) {
        const Clock::time_point end =
            Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            if (cancelFlag && cancelFlag->load()) return WaitResult::Interrupted;
            if (watch.Raised()) return WaitResult::Interrupted;
            // The close event comes first: WaitForMultipleObjects reports the lowest index.
            HANDLE events[4];
            DWORD count = 0;
            events[count++] = closing;
            const DWORD interruptIndex = cancelFlag ? count++ : MAXDWORD;
            if (cancelFlag) events[interruptIndex] = interrupt;
            const DWORD cancelIndex = watch.sequence ? count++ : MAXDWORD;
            if (watch.sequence) events[cancelIndex] = cancel;
            if (ioEvent) events[count++] = ioEvent;

            const DWORD wait = timeoutMs < 0 ? INFINITE : MillisecondsUntil(end);
            const DWORD woke = ::WaitForMultipleObjects(count, events, FALSE, wait);
            if (woke == WAIT_TIMEOUT) return WaitResult::TimedOut;
            if (woke == WAIT_FAILED || woke >= WAIT_OBJECT_0 + count) return WaitResult::Failed;
            const DWORD index = woke - WAIT_OBJECT_0;
            if (index == 0) return WaitResult::Closing;
            if (index == interruptIndex) {
                if (cancelFlag->load()) return WaitResult::Interrupted;
                // Left over from an earlier stop; the flag is checked again above, so a stop
                // that comes between the check and the reset is not lost.
                ::ResetEvent(interrupt);
                continue;
            }
            if (index == cancelIndex) {
                if (watch.Raised()) return WaitResult::Interrupted;
                ::ResetEvent(cancel);  // left over from a cancel before this operation began
                continue;
            }
            return WaitResult::Ready;
        }
    }

    // One overlapped operation, already started (or failed to start: `startError`), waited
    // for up to waitMs and, unless it completed, cancelled; then asked what it moved.
    Transfer Finish(HANDLE device, OverlappedOperation& operation, DWORD startError,
                    DWORD length, int waitMs, const std::atomic<bool>* cancelFlag,
                    CancelWatch watch) {
        if (startError != 0 && startError != ERROR_IO_PENDING) {
            // Aborted by the device (a serial line error, a purge): nothing moved this time.
            return Step(Status::Failed, 0, static_cast<int>(startError));
        }
        const WaitResult woke = Wait(operation.record.hEvent, waitMs, cancelFlag, watch);
        const DWORD waitError = woke == WaitResult::Failed ? ::GetLastError() : 0;
        DWORD done = 0;
        DWORD error = 0;
        const bool ok = operation.Complete(device, woke != WaitResult::Ready, &done, &error);
        const int count = static_cast<int>(std::min(done, length));
        switch (woke) {
        case WaitResult::Ready:
            if (!ok) return Step(Status::Failed, count, static_cast<int>(error));
            return Step(count > 0 ? Status::Done : Status::Empty, count);
        case WaitResult::TimedOut: return Step(Status::TimedOut, count);
        case WaitResult::Interrupted: return Step(Status::Interrupted, count);
        case WaitResult::Closing: return Step(Status::Closing, count);
        case WaitResult::Failed: break;
        }
        return Step(Status::WaitFailed, count,
                    static_cast<int>(waitError ? waitError : ERROR_GEN_FAILURE));
    }
};

OsDevice::OsDevice() = default;

OsDevice::~OsDevice() { Close(); }

OsDevice::Handle OsDevice::OpenSystem(const std::string& path, const char* kind,
                                      const char* listCall, FailureMeaning* why) {
    // No sharing: the device is this port's alone, a second open is refused as busy.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *why = FailureReasons::DeviceOpen(kind, path, static_cast<int>(::GetLastError()),
                                          listCall);
        return kInvalid;
    }
    return reinterpret_cast<Handle>(handle);
}

bool OsDevice::AttachEvents(int* error) {
    if (!events_) events_.reset(new Events);
    for (HANDLE* event : {&events_->closing, &events_->interrupt, &events_->cancel}) {
        if (!*event) *event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event) {
            *error = static_cast<int>(::GetLastError());
            return false;
        }
        ::ResetEvent(*event);
    }
    return true;
}

void OsDevice::SignalClosing() { ::SetEvent(events_->closing); }

void OsDevice::Release(Handle device) { ::CloseHandle(AsHandle(device)); }

void OsDevice::Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_ && events_->interrupt) ::SetEvent(events_->interrupt);
}

void OsDevice::WakeCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_ && events_->cancel) ::SetEvent(events_->cancel);
}

OsDevice::Transfer OsDevice::Write(Handle device, const unsigned char* bytes, int length,
                                   int waitMs, CancelWatch watch) {
    OverlappedOperation operation;
    if (!operation.Valid()) return Step(Status::Failed, 0, static_cast<int>(::GetLastError()));
    DWORD startError = 0;
    if (!::WriteFile(AsHandle(device), bytes, static_cast<DWORD>(length), nullptr,
                     &operation.record))
        startError = ::GetLastError();
    // A write completes only once the device took the bytes: one cut short by its wait is
    // cancelled and reports what it had transferred, as a write of what the device takes at
    // once does on Linux.
    return events_->Finish(AsHandle(device), operation, startError,
                           static_cast<DWORD>(length), waitMs, nullptr, watch);
}

OsDevice::Transfer OsDevice::Read(Handle device, unsigned char* buffer, int length, int waitMs,
                                  const std::atomic<bool>* cancel) {
    OverlappedOperation operation;
    if (!operation.Valid()) return Step(Status::Failed, 0, static_cast<int>(::GetLastError()));
    DWORD startError = 0;
    if (!::ReadFile(AsHandle(device), buffer, static_cast<DWORD>(length), nullptr,
                    &operation.record))
        startError = ::GetLastError();
    // Aborted by the device (a serial line error, a purge of the input): nothing came.
    if (startError == ERROR_OPERATION_ABORTED) return Step(Status::Empty);
    Transfer step = events_->Finish(AsHandle(device), operation, startError,
                                    static_cast<DWORD>(length), waitMs, cancel, {nullptr, 0});
    // Bytes that came while the read was being ended are kept, not dropped.
    if (step.count > 0 && step.status != Status::Failed) step.status = Status::Done;
    if (step.status == Status::Failed && step.count == 0 &&
        step.error == static_cast<int>(ERROR_OPERATION_ABORTED))
        step.status = Status::Empty;
    return step;
}

OsDevice::WaitResult OsDevice::Pause(int timeoutMs, const std::atomic<bool>* cancel,
                                     CancelWatch watch) {
    return events_->Wait(nullptr, timeoutMs, cancel, watch);
}

OsDevice::WaitResult OsDevice::WaitForObject(Handle object, int timeoutMs,
                                             const std::atomic<bool>* cancel, int* error) {
    const WaitResult woke = events_->Wait(AsHandle(object), timeoutMs, cancel, {nullptr, 0});
    if (woke == WaitResult::Failed && error) *error = static_cast<int>(::GetLastError());
    return woke;
}

bool OsDevice::WaitDrained(Handle, int) { return true; }

const bool OsDevice::kWritesCompleteWhenTaken = true;

bool OsDevice::IsGoneError(int code) {
    const DWORD error = static_cast<DWORD>(code);
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
           error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED ||
           error == ERROR_DEV_NOT_EXIST || error == ERROR_FILE_NOT_FOUND;
}

bool OsDevice::IsAbortedByDevice(int error) {
    return static_cast<DWORD>(error) == ERROR_OPERATION_ABORTED;
}

OsDevice::UsbReadFailure OsDevice::ClassifyUsbRead(int error) {
    // The USB printer class driver: a printer without an IN endpoint fails every read as an
    // unsupported request; a stalled or failed transfer may be read again.
    switch (static_cast<DWORD>(error)) {
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER:
        return UsbReadFailure::CannotTalkBack;
    case ERROR_SEM_TIMEOUT:
        return UsbReadFailure::DriverTimedOut;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
        return UsbReadFailure::Transient;
    default:
        return UsbReadFailure::Fatal;
    }
}

void OsDevice::KeepError(LastErrorText& kept, const std::string& what, int error) {
    const FailureMeaning meaning = ErrorMeaning(error);
    kept.Set(meaning.code, what + ": " + meaning.reason);
}

FailureMeaning OsDevice::ErrorMeaning(int error) {
    return FailureReasons::OfSystemError(static_cast<DWORD>(error));
}

std::string OsDevice::PathFor(const char* name) {
    if (!name || !*name) return {};
    static const char kDevicePrefix[] = "\\\\.\\";
    const std::string text(name);
    if (text.compare(0, sizeof kDevicePrefix - 1, kDevicePrefix) == 0) return text;
    return kDevicePrefix + text;
}

void OsDevice::TellDebugger(const char* line) { ::OutputDebugStringA(line); }

OsDevice::Descriptor OsDevice::AsDescriptor(Handle device) {
    return device == kInvalid ? -1 : static_cast<Descriptor>(device);
}
