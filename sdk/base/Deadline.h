// The end of a bounded wait, on the monotonic clock: setting the wall clock neither cuts nor
// stretches it, and it ends at the millisecond asked rather than at a whole second.
#ifndef VK_IO_DEADLINE_H
#define VK_IO_DEADLINE_H

#include <algorithm>
#include <chrono>

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(unsigned timeoutMs)
        : end_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    bool Passed() const { return Clock::now() >= end_; }
    Clock::time_point At() const { return end_; }

    // Milliseconds left, rounded up, never below 1: a wait that passes it on ends after the
    // deadline, never "without limit" for ports that read 0 so.
    unsigned WaitMs() const { return WaitMsUntil(end_); }
    // The same for a wait that should also end at an earlier instant (a repeat's rhythm).
    unsigned WaitMsUntil(Clock::time_point instant) const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(instant, end_) -
                                                                        Clock::now());
        return static_cast<unsigned>(std::max<long long>(left.count(), 1));
    }

private:
    Clock::time_point end_;
};

#endif
