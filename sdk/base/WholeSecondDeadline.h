// Deadline of the port layer's compound loops: whole seconds of wall-clock time. A time-out
// of 1000 ms allows between one and two seconds; 0 runs until the wall-clock second changes.
#ifndef VK_IO_WHOLESECONDDEADLINE_H
#define VK_IO_WHOLESECONDDEADLINE_H

#include <chrono>
#include <ctime>

class WholeSecondDeadline {
public:
    explicit WholeSecondDeadline(unsigned timeoutMs)
        : start_(std::time(nullptr)),
          limitSeconds_(static_cast<double>((static_cast<unsigned long long>(timeoutMs) + 999) / 1000)) {}

    bool Passed() const { return std::difftime(std::time(nullptr), start_) > limitSeconds_; }

    // The wall-clock instant from which Passed() is true, for event waits that must wake then.
    std::chrono::system_clock::time_point PassesAt() const {
        return std::chrono::system_clock::from_time_t(start_) +
               std::chrono::seconds(static_cast<long long>(limitSeconds_) + 1);
    }

private:
    std::time_t start_;
    double limitSeconds_;
};

#endif
