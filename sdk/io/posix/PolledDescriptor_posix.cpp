/*
 * Owns one descriptor plus three event objects, closing, interrupt and cancel, that let other
 * threads end a poll wait. Adopt takes the descriptor, and Use objects count under mutex_ the
 * threads working with it. Closing takes two steps. BeginClose sets closing_ and signals the
 * closing event, so waits return Closing and new Uses get no descriptor. FinishClose then waits
 * for users_ to reach zero, optionally runs a last use, closes the descriptor and leaves the
 * object ready to Adopt again.
 */
#include "io/posix/PolledDescriptor_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

PolledDescriptor::~PolledDescriptor() { Close(); }

bool PolledDescriptor::Adopt(int fd) {
    if (fd < 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd);
        errno = EISCONN;
        return false;
    }
    if (!closingEvent_.Create() || !interruptEvent_.Create() || !cancelEvent_.Create()) {
        // Saved before close can overwrite errno.
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return false;
    }
    // Signals left over from the previous descriptor would otherwise end the first wait at once.
    closingEvent_.Drain();
    interruptEvent_.Drain();
    cancelEvent_.Drain();
    fd_ = fd;
    closing_ = false;
    return true;
}

bool PolledDescriptor::IsValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0 && !closing_;
}

void PolledDescriptor::BeginClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || closing_) return;
    closing_ = true;
    closingEvent_.Signal();
}

void PolledDescriptor::FinishClose() { FinishClose(nullptr); }

void PolledDescriptor::FinishClose(const std::function<void(int fd)>& lastUse) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fd_ < 0 || !closing_) return;
    // Wakes when the last Use ends or when another closer has already finished.
    unused_.wait(lock, [this] { return users_ == 0 || fd_ < 0; });
    if (fd_ < 0) return;  // another closer finished meanwhile
    if (lastUse) {
        // Counted as a use, so a second closer waits for it; closing_ keeps new uses out.
        ++users_;
        const int fd = fd_;
        lock.unlock();
        lastUse(fd);
        lock.lock();
        --users_;
    }
    ::close(fd_);
    fd_ = -1;
    // Back to the empty state, so Adopt can take a new descriptor.
    closing_ = false;
    unused_.notify_all();  // a second closer waiting above returns too
}

void PolledDescriptor::Interrupt() { interruptEvent_.Signal(); }

void PolledDescriptor::WakeCancelled() { cancelEvent_.Signal(); }

PolledDescriptor::WaitResult PolledDescriptor::WaitFor(int fd, short events, int timeoutMs,
                                                       const std::atomic<bool>* cancel,
                                                       CancelWatch watch) {
    using Clock = std::chrono::steady_clock;
    // A negative timeout means waiting without limit; end is then never consulted.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // Checked before polling, so a stop raised before the wait began is not missed.
        if (cancel && cancel->load()) return WaitResult::Interrupted;
        if (watch.Raised()) return WaitResult::Interrupted;
        // Unused slots carry -1, which poll() skips.
        pollfd fds[4] = {{fd, events, 0},
                         {closingEvent_.Descriptor(), POLLIN, 0},
                         {cancel ? interruptEvent_.Descriptor() : -1, POLLIN, 0},
                         {watch.sequence ? cancelEvent_.Descriptor() : -1, POLLIN, 0}};
        const nfds_t count = 4;
        int wait = -1;
        if (timeoutMs >= 0) {
            // Rounds up so a wait never ends early; for example, 0.3 ms left polls for 1 ms.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = ::poll(fds, count, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        // Closing is checked first and wins over data that became ready at the same time.
        if (fds[1].revents) return WaitResult::Closing;
        if (cancel && fds[2].revents) {
            if (cancel->load()) return WaitResult::Interrupted;
            interruptEvent_.Drain();  // left over from an earlier stop; keep waiting
            continue;
        }
        if (watch.sequence && fds[3].revents) {
            if (watch.Raised()) return WaitResult::Interrupted;
            // Left over from a cancel before this operation. Writes on one descriptor are
            // serialised, so no other watcher misses it.
            cancelEvent_.Drain();
            continue;
        }
        if (fds[0].revents) return WaitResult::Ready;
        // A zero poll that returns before end is polled again rather than reported.
        if (ready == 0 && timeoutMs >= 0 && Clock::now() >= end) return WaitResult::TimedOut;
    }
}

// A Use taken while closing keeps fd_ at -1 and is not counted.
PolledDescriptor::Use::Use(PolledDescriptor& owner) : owner_(owner), fd_(-1) {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (owner_.fd_ >= 0 && !owner_.closing_) {
        fd_ = owner_.fd_;
        ++owner_.users_;
    }
}

PolledDescriptor::Use::~Use() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    // The last Use to end wakes FinishClose.
    if (--owner_.users_ == 0) owner_.unused_.notify_all();
}
