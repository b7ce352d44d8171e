// A file descriptor shared by a reader, writers and a closer. Every wait for it happens in
// poll() together with wake-up events, so closing wakes every waiter at once and a cancelled
// read ends at once; the descriptor itself is released only when no call uses it any more,
// so a number the system hands out again is never read or written by a late call.
//
//   PolledDescriptor::Use use(descriptor);   // refused (false) when closed or closing
//   if (!use) return -1;
//   ... descriptor.WaitFor(use.Fd(), POLLIN, timeoutMs, cancel) ... read(use.Fd(), ...)
//
// Usable by any descriptor-based transport (sockets, terminals, printer devices).
#ifndef VK_IO_POLLEDDESCRIPTOR_H
#define VK_IO_POLLEDDESCRIPTOR_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "io/CancelWatch.h"

#include "io/posix/WakeupEvent_posix.h"

class PolledDescriptor {
public:
    enum class WaitResult {
        Ready,        // the descriptor is ready for the events asked (or reports an error)
        TimedOut,
        Interrupted,  // the cancel flag was raised (see Interrupt)
        Closing,      // BeginClose was called
        Failed,       // poll itself failed
    };

    PolledDescriptor() = default;
    ~PolledDescriptor();  // releases a descriptor left open

    PolledDescriptor(const PolledDescriptor&) = delete;
    PolledDescriptor& operator=(const PolledDescriptor&) = delete;

    // Takes ownership of a fresh descriptor (making the wake-up events on first use). Fails,
    // closing fd, while another one is held or when the system has no wake-up events to give;
    // errno is then set.
    bool Adopt(int fd);
    bool IsValid();  // holds a descriptor that is not being closed

    // Refuses new uses and wakes every wait at once. Never blocks.
    void BeginClose();
    // Waits until no call uses the descriptor, then closes it. Blocks only while a call that
    // was woken by BeginClose returns.
    void FinishClose();
    // As FinishClose, but first hands the descriptor to lastUse once no other call uses it
    // (the closer's own last words on it, such as a socket's orderly shutdown). New uses are
    // refused meanwhile, and a second closer waits until the descriptor is released.
    void FinishClose(const std::function<void(int fd)>& lastUse);
    void Close() {
        BeginClose();
        FinishClose();
    }

    // Wakes waits that were given a cancel flag; call after raising the flag. Never blocks.
    void Interrupt();

    using CancelWatch = ::CancelWatch;
    // Wakes waits that were given a cancel watch; call after advancing the sequence.
    void WakeCancelled();

    // Waits until fd is ready for `events`, timeoutMs passes (negative: no limit), the
    // descriptor starts closing, or (with a cancel flag) the flag is raised and Interrupt
    // called. Blocks; a use must be held.
    // A raised watch ends the wait as Interrupted too.
    WaitResult WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>* cancel,
                       CancelWatch watch = {nullptr, 0});

    class Use {
    public:
        explicit Use(PolledDescriptor& owner);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return fd_ >= 0; }
        int Fd() const { return fd_; }

    private:
        PolledDescriptor& owner_;
        int fd_;
    };

private:
    std::mutex mutex_;
    std::condition_variable unused_;
    int fd_ = -1;          // guarded by mutex_
    bool closing_ = false;  // guarded by mutex_
    int users_ = 0;         // guarded by mutex_
    WakeupEvent closingEvent_;
    WakeupEvent interruptEvent_;
    WakeupEvent cancelEvent_;
};

#endif
