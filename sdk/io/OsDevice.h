// A character device (serial, parallel, USB printer) shared by a reader, writers and a
// closer, over the system's own waits (poll beside eventfd wake-ups on Linux, overlapped
// operations beside events on Windows). Every wait also watches the close, the reader's stop
// and the operation's cancel watch, so closing wakes every waiter at once; the device itself
// is released only when no call uses it any more, so a value the system hands out again is
// never touched by a late call.
//
//   OsDevice::Use use(device);   // refused (false) when closed or closing
//   if (!use) return -1;
//   const OsDevice::Transfer step = device.Write(use.Get(), bytes, length, waitMs, watch);
//
// One Write or Read is one step of a transfer: it takes what the device takes (or gives)
// within waitMs and says how it ended. A step cut short by its wait reports the bytes that
// moved before it ended: poll only writes what the device takes, and a Windows operation
// still running is cancelled and asked what it transferred. The port logic above it
// (DevicePort) is written once; the system calls live in io/posix/OsDevice_posix.cpp and
// io/win/OsDevice_win.cpp. The header names no system header.
#ifndef VK_IO_OSDEVICE_H
#define VK_IO_OSDEVICE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/FailureReasons.h"
#include "io/CancelWatch.h"

class LastErrorText;

class OsDevice {
public:
    using Handle = std::uintptr_t;  // a descriptor or a HANDLE
    static constexpr Handle kInvalid = ~static_cast<Handle>(0);
#ifdef _WIN32
    using Descriptor = std::intptr_t;
#else
    using Descriptor = int;
#endif

    enum class WaitResult {
        Ready,        // the awaited object is signalled or readable
        TimedOut,
        Interrupted,  // the cancel flag or the cancel watch was raised
        Closing,      // BeginClose was called
        Failed,       // the wait itself failed (*error holds the system's code)
    };
    // How one step of a transfer ended; `count` bytes moved in any case.
    enum class Status {
        Done,         // count > 0 bytes moved
        Empty,        // the device seemed ready but moved nothing: pause, then try again
        TimedOut,     // waitMs passed
        Interrupted,  // cancelled (the flag or the watch)
        Closing,      // the device started closing
        Failed,       // the device refused the transfer: `error`, `hungUp` when it hung up
        EndOfInput,   // a read saw the far end hang up (`error` says how)
        WaitFailed,   // the wait itself failed: `error`
    };
    struct Transfer {
        Status status;
        int count;
        int error;
        bool hungUp;
    };
    // What a failed read of a USB printer means, under its driver's quirks.
    enum class UsbReadFailure {
        CannotTalkBack,  // no IN endpoint: the printer never answers
        DriverTimedOut,  // the driver's own read time-out: nothing came
        Transient,       // a failed transfer the driver expects to be read again
        Fatal,
    };

    OsDevice();
    ~OsDevice();  // releases a device left open

    OsDevice(const OsDevice&) = delete;
    OsDevice& operator=(const OsDevice&) = delete;

    // Opens the device read-write for this port alone (non-blocking or overlapped). False,
    // with *why filled, for a missing, forbidden, busy device or one that is no device;
    // nothing stays open then. kind and listCall name the device and the call that lists
    // such devices, for the reason. Never blocks.
    bool Open(const std::string& path, const char* kind, const char* listCall,
              FailureMeaning* why);
    bool IsValid();  // holds a device that is not being closed

    // Refuses new uses and wakes every wait at once. Never blocks.
    void BeginClose();
    // Waits until no call uses the device, then releases it.
    void FinishClose();
    void Close() {
        BeginClose();
        FinishClose();
    }

    void Interrupt();      // wakes waits given a cancel flag; call after raising the flag
    void WakeCancelled();  // wakes waits given a cancel watch; call after advancing it

    // One step of a transfer on a held use, waiting up to waitMs (negative: no limit, 0: only
    // what moves at once). Blocks.
    Transfer Write(Handle device, const unsigned char* bytes, int length, int waitMs,
                   CancelWatch watch);
    Transfer Read(Handle device, unsigned char* buffer, int length, int waitMs,
                  const std::atomic<bool>* cancel);
    // Waits on the wake-up events alone: Ready is never reported, TimedOut after timeoutMs.
    WaitResult Pause(int timeoutMs, const std::atomic<bool>* cancel,
                     CancelWatch watch = {nullptr, 0});
    // Waits for a system object beside the wake-up events: an event handle to be signalled
    // on Windows, a descriptor to become readable on Linux. A use must be held. Blocks.
    WaitResult WaitForObject(Handle object, int timeoutMs, const std::atomic<bool>* cancel,
                             int* error);
    // Waits, bounded, until the device has taken every byte written; false when the bound
    // passed first. Windows writes complete only once taken, so there it is true at once.
    bool WaitDrained(Handle device, int timeoutMs);
    // Whether a write completes only once the device took the bytes (Windows), so one that
    // is to take only what goes at once needs a moment before it is cancelled.
    static const bool kWritesCompleteWhenTaken;

    // Whether a write error means the device is gone (a port no reader watches closes).
    static bool IsGoneError(int error);
    // Whether a write error is an abort the device's own error state caused (a serial line
    // error on Windows), which clearing that state may undo.
    static bool IsAbortedByDevice(int error);
    static UsbReadFailure ClassifyUsbRead(int error);
    // Keeps "what: <reason>" for a system code in `kept`; the code and reason alone.
    static void KeepError(LastErrorText& kept, const std::string& what, int error);
    static FailureMeaning ErrorMeaning(int error);
    // A port name as a device path ("ttyUSB0" is /dev/ttyUSB0, "COM10" is \\.\COM10); a path
    // given whole is used as it is. Empty for a null or empty name.
    static std::string PathFor(const char* name);
    // One diagnostic line to the system's debugger, where it has one.
    static void TellDebugger(const char* line);
    static Descriptor AsDescriptor(Handle device);

    class Use {
    public:
        explicit Use(OsDevice& owner);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return device_ != kInvalid; }
        Handle Get() const { return device_; }

    private:
        OsDevice& owner_;
        Handle device_;
    };

private:
    struct Events;  // the system's wake-ups, made on the first open and kept for life

    // The system parts; called under mutex_.
    Handle OpenSystem(const std::string& path, const char* kind, const char* listCall,
                      FailureMeaning* why);
    bool AttachEvents(int* error);
    void SignalClosing();
    static void Release(Handle device);

    std::mutex mutex_;
    std::condition_variable unused_;
    Handle device_ = kInvalid;  // guarded by mutex_
    bool closing_ = false;      // guarded by mutex_
    int users_ = 0;             // guarded by mutex_
    std::unique_ptr<Events> events_;
};

#endif
