/*
 * Implements SharedDeviceHandle. A mutex guards the handle, a closing flag and a count of live Use
 * objects, while three manual-reset events let BeginClose, Interrupt and WakeCancelled wake any
 * WaitFor. A call holds a Use while it touches the handle. BeginClose refuses new uses and signals
 * the close event, and FinishClose waits on the condition variable for the last Use before it
 * closes the handle.
 */
#include "io/win/SharedDeviceHandle_win.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

// The device handle is closed first and the events only after it.
SharedDeviceHandle::~SharedDeviceHandle() {
    Close();
    for (HANDLE* event : {&closeEvent_, &interruptEvent_, &cancelEvent_}) {
        if (*event) ::CloseHandle(*event);
        *event = nullptr;
    }
}

// Needs mutex_ held. Events already made are kept, so a failure leaves the earlier ones in place
// and GetLastError tells why.
bool SharedDeviceHandle::CreateEventsLocked() {
    for (HANDLE* event : {&closeEvent_, &interruptEvent_, &cancelEvent_}) {
        if (!*event) *event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event) return false;
    }
    return true;
}

bool SharedDeviceHandle::Adopt(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A handle is still held, even one being closed: the new one is closed and the error set to
    // ERROR_ALREADY_EXISTS.
    if (handle_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (!CreateEventsLocked()) {
        const DWORD failure = ::GetLastError();
        ::CloseHandle(handle);
        ::SetLastError(failure);
        return false;
    }
    ::ResetEvent(closeEvent_);
    ::ResetEvent(interruptEvent_);
    ::ResetEvent(cancelEvent_);
    // The events were reset just above, so no close or wake-up meant for the previous handle ends
    // the first wait on this one.
    handle_ = handle;
    closing_ = false;
    return true;
}

bool SharedDeviceHandle::IsValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_ != INVALID_HANDLE_VALUE && !closing_;
}

void SharedDeviceHandle::BeginClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle_ == INVALID_HANDLE_VALUE || closing_) return;
    closing_ = true;
    ::SetEvent(closeEvent_);
}

void SharedDeviceHandle::FinishClose() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (handle_ == INVALID_HANDLE_VALUE || !closing_) return;
    // Rechecked under the lock on every Use release and on a finished close, so a second
    // concurrent FinishClose does not block once the first has closed the handle.
    unused_.wait(lock, [this] { return users_ == 0 || handle_ == INVALID_HANDLE_VALUE; });
    if (handle_ == INVALID_HANDLE_VALUE) return;  // another closer finished meanwhile
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    closing_ = false;
    unused_.notify_all();  // a second closer waiting above returns too
}

void SharedDeviceHandle::Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (interruptEvent_) ::SetEvent(interruptEvent_);
}

void SharedDeviceHandle::WakeCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelEvent_) ::SetEvent(cancelEvent_);
}

SharedDeviceHandle::WaitResult SharedDeviceHandle::WaitFor(HANDLE ioEvent, DWORD timeoutMs,
                                                           const std::atomic<bool>* cancel,
                                                           CancelWatch watch) {
    // For INFINITE the end is set to now but never read, since wait stays INFINITE.
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (;;) {
        if (cancel && cancel->load()) return WaitResult::Interrupted;
        if (watch.Raised()) return WaitResult::Interrupted;
        // The close event comes first: WaitForMultipleObjects reports the lowest index.
        HANDLE events[4];
        DWORD count = 0;
        events[count++] = closeEvent_;
        const DWORD interruptIndex = cancel ? count++ : MAXDWORD;
        if (cancel) events[interruptIndex] = interruptEvent_;
        const DWORD cancelIndex = watch.sequence ? count++ : MAXDWORD;
        if (watch.sequence) events[cancelIndex] = cancelEvent_;
        // With a null ioEvent only wake-up events are in the array, so Ready cannot be returned.
        const DWORD ioIndex = ioEvent ? count++ : MAXDWORD;
        if (ioEvent) events[ioIndex] = ioEvent;

        const DWORD wait =
            timeoutMs == INFINITE ? INFINITE : MillisecondsUntil(end);
        const DWORD woke = ::WaitForMultipleObjects(count, events, FALSE, wait);
        // A timeout ends the wait at once, without checking the clock again.
        if (woke == WAIT_TIMEOUT) return WaitResult::TimedOut;
        if (woke == WAIT_FAILED || woke >= WAIT_OBJECT_0 + count) return WaitResult::Failed;
        const DWORD index = woke - WAIT_OBJECT_0;
        // Index 0 is always closeEvent_.
        if (index == 0) return WaitResult::Closing;
        if (index == interruptIndex) {
            if (cancel->load()) return WaitResult::Interrupted;
            // Left over from an earlier stop; the flag is checked again above, so a stop
            // that comes between the check and the reset is not lost.
            ::ResetEvent(interruptEvent_);
            continue;
        }
        if (index == cancelIndex) {
            if (watch.Raised()) return WaitResult::Interrupted;
            // Left over from a cancel before this operation began.
            ::ResetEvent(cancelEvent_);
            continue;
        }
        return WaitResult::Ready;
    }
}

// Counts itself as a user only when it got the handle, and it is refused while closing, so
// FinishClose's wait can end.
SharedDeviceHandle::Use::Use(SharedDeviceHandle& owner)
    : owner_(owner), handle_(INVALID_HANDLE_VALUE) {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (owner_.handle_ != INVALID_HANDLE_VALUE && !owner_.closing_) {
        handle_ = owner_.handle_;
        ++owner_.users_;
    }
}

SharedDeviceHandle::Use::~Use() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    // Only a Use that got the handle decrements; the last one wakes FinishClose.
    if (--owner_.users_ == 0) owner_.unused_.notify_all();
}

DWORD SharedDeviceHandle::MillisecondsUntil(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return 0;
    // Capped below INFINITE so a long deadline is never read as no limit; 0.4 ms left rounds up to
    // 1.
    return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}
