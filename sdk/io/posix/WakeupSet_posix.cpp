/*
 * Prepare makes the three wake-up events once and drains them, so a new descriptor never wakes on
 * signals left from an earlier one. Wait polls the target descriptor together with those events.
 * On each wake it checks them in this order: closing, then the interrupt, then the cancel, then
 * readiness. A stale interrupt or cancel is drained and the wait goes on.
 */
#include "io/posix/WakeupSet_posix.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

bool WakeupSet::Prepare(int* error) {
    // The creates stop at the first failure, so errno is that failure's.
    if (!closing.Create() || !interrupt.Create() || !cancel.Create()) {
        *error = errno;
        return false;
    }
    closing.Drain();
    interrupt.Drain();
    cancel.Drain();
    return true;
}

WakeupSet::Woke WakeupSet::Wait(int fd, short events, int timeoutMs,
                                const std::atomic<bool>* cancelFlag, CancelWatch watch) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so signal retries and drained stale wakes never lengthen the
    // total wait.
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (cancelFlag && cancelFlag->load()) return Woke::Interrupted;
        if (watch.Raised()) return Woke::Interrupted;
        // Unused slots carry -1, which poll() skips.
        pollfd fds[4] = {{fd, events, 0},
                         {closing.Descriptor(), POLLIN, 0},
                         {cancelFlag ? interrupt.Descriptor() : -1, POLLIN, 0},
                         {watch.sequence ? cancel.Descriptor() : -1, POLLIN, 0}};
        int wait = -1;
        if (timeoutMs >= 0) {
            // The remaining time is rounded up: with 0.4 ms left, poll waits 1 ms instead of
            // returning at once and spinning.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = ::poll(fds, 4, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Woke::Failed;
        }
        // Closing is checked first, so a close wins even when the descriptor is also ready.
        if (fds[1].revents) return Woke::Closing;
        if (cancelFlag && fds[2].revents) {
            if (cancelFlag->load()) return Woke::Interrupted;
            interrupt.Drain();  // left over from an earlier stop; keep waiting
            continue;
        }
        if (watch.sequence && fds[3].revents) {
            if (watch.Raised()) return Woke::Interrupted;
            // Left over from a cancel before this operation. Writes on one descriptor are
            // serialised, so no other watcher misses it.
            cancel.Drain();
            continue;
        }
        if (fds[0].revents) return Woke::Ready;
        // With timeoutMs 0, wait is 0, poll returns 0 and the deadline has passed, so the result
        // is TimedOut at once.
        if (ready == 0 && timeoutMs >= 0 && Clock::now() >= end) return Woke::TimedOut;
    }
}
