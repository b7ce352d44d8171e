// A device handle shared by a reader, writers and a closer. Every wait for an operation on
// it also watches the wake-up events, so closing wakes every waiter at once; the handle is
// closed only when no call uses it any more, so a late call never touches a handle value the
// system has handed out again.
//
//   SharedDeviceHandle::Use use(device);   // refused (false) when closed or closing
//   if (!use) return -1;
//   ... ReadFile(use.Handle(), ...) ... device.WaitFor(overlapped.hEvent, ms, cancel)
#ifndef VK_IO_SHAREDDEVICEHANDLE_WIN_H
#define VK_IO_SHAREDDEVICEHANDLE_WIN_H

// Only the base types: windows.h would bring winuser.h, whose A/W macros (DrawText ...)
// would rename the SDK's own methods in every file that includes this header.
#include <windef.h>
#include <winbase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "io/CancelWatch.h"

class SharedDeviceHandle {
public:
    enum class WaitResult {
        Ready,        // the I/O event is signalled
        TimedOut,
        Interrupted,  // the cancel flag or the cancel watch was raised
        Closing,      // BeginClose was called
        Failed,       // the wait itself failed (GetLastError says why)
    };

    using CancelWatch = ::CancelWatch;

    SharedDeviceHandle() = default;
    ~SharedDeviceHandle();  // closes a handle left open and the events

    SharedDeviceHandle(const SharedDeviceHandle&) = delete;
    SharedDeviceHandle& operator=(const SharedDeviceHandle&) = delete;

    // Takes ownership of a freshly opened handle (making the wake-up events on first use).
    // Fails, closing the handle, while another one is held or when no event can be made;
    // GetLastError then says why.
    bool Adopt(HANDLE handle);
    bool IsValid();  // holds a handle that is not being closed

    // Refuses new uses and wakes every wait at once. Never blocks.
    void BeginClose();
    // Waits until no call uses the handle, then closes it. Blocks only while a call that was
    // woken by BeginClose returns.
    void FinishClose();
    void Close() {
        BeginClose();
        FinishClose();
    }

    // Milliseconds from now until end, 0 once it passed; never INFINITE.
    static DWORD MillisecondsUntil(std::chrono::steady_clock::time_point end);

    void Interrupt();      // wakes waits given a cancel flag; call after raising the flag
    void WakeCancelled();  // wakes waits given a cancel watch; call after advancing it

    // Waits until ioEvent is signalled, timeoutMs passes (INFINITE: no limit), the handle
    // starts closing, or the cancel flag / watch is raised (with its wake-up). ioEvent may be
    // null to wait on the wake-up events alone. A use must be held. Blocks.
    WaitResult WaitFor(HANDLE ioEvent, DWORD timeoutMs, const std::atomic<bool>* cancel,
                       CancelWatch watch = {nullptr, 0});

    class Use {
    public:
        explicit Use(SharedDeviceHandle& owner);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
        HANDLE Handle() const { return handle_; }

    private:
        SharedDeviceHandle& owner_;
        HANDLE handle_;
    };

private:
    bool CreateEventsLocked();

    std::mutex mutex_;
    std::condition_variable unused_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;  // guarded by mutex_
    bool closing_ = false;                  // guarded by mutex_
    int users_ = 0;                         // guarded by mutex_
    // Manual-reset; made once, kept until destruction so a late waiter never sees them go.
    HANDLE closeEvent_ = nullptr;
    HANDLE interruptEvent_ = nullptr;
    HANDLE cancelEvent_ = nullptr;
};

#endif
