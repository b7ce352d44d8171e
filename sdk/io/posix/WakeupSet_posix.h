// The wake-up events every wait of a shared descriptor watches beside it (its close, the
// reader's stop, the operation's cancel watch), and that wait in poll(): OsSocket and
// OsDevice wait the same way.
#ifndef VK_IO_WAKEUPSET_POSIX_H
#define VK_IO_WAKEUPSET_POSIX_H

#include <atomic>

#include "io/CancelWatch.h"
#include "io/posix/WakeupEvent_posix.h"

struct WakeupSet {
    enum class Woke { Ready, TimedOut, Interrupted, Closing, Failed };
    // Whether an owner's own result enum lists the same results in the same order.
    template <typename Result>
    static constexpr bool SameOrder() {
        return static_cast<int>(Result::Ready) == static_cast<int>(Woke::Ready) &&
               static_cast<int>(Result::TimedOut) == static_cast<int>(Woke::TimedOut) &&
               static_cast<int>(Result::Interrupted) == static_cast<int>(Woke::Interrupted) &&
               static_cast<int>(Result::Closing) == static_cast<int>(Woke::Closing) &&
               static_cast<int>(Result::Failed) == static_cast<int>(Woke::Failed);
    }

    WakeupEvent closing;
    WakeupEvent interrupt;
    WakeupEvent cancel;

    // Makes the events (once) and clears what an earlier descriptor left; errno on failure.
    bool Prepare(int* error);
    // Waits until fd (-1: none) is ready for `events`, timeoutMs passes (negative: no
    // limit), closing is signalled, the cancel flag is raised with interrupt signalled, or
    // the watch is raised. Failed leaves poll's errno.
    Woke Wait(int fd, short events, int timeoutMs, const std::atomic<bool>* cancelFlag,
              CancelWatch watch);
};

#endif
