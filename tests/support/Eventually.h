// Test-side waiting for a state that has no event of its own (a ring filling up, a counter
// catching up): checks every few milliseconds until it holds or the time-out passes.
#ifndef VK_TESTS_EVENTUALLY_H
#define VK_TESTS_EVENTUALLY_H

#include <chrono>
#include <thread>

template <typename Condition>
bool Eventually(Condition&& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Sanitizers slow the code under test several times over; timing limits widen with them.
// Plain builds keep some slack too, as the suite runs in parallel on a busy machine.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kTimingSlack = 10;
// Their shadow memory and ASan's quarantine of freed blocks say nothing of the program's own
// use: memory ceilings are checked in plain builds only.
constexpr bool kMemoryCeilingsHold = false;
#else
constexpr int kTimingSlack = 3;
constexpr bool kMemoryCeilingsHold = true;
#endif

#endif
