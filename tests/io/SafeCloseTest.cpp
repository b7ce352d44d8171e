// Closing once, whoever gets there first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ScriptedPort.h"

TEST(SafeClose, ManyThreadsCloseOnceAndFireTheCallbackOnce) {
    // A hundred rounds, with four threads released together by go, widen the window in which the
    // closers race.
    for (int round = 0; round < 100; ++round) {
        ScriptedPort port;
        ASSERT_TRUE(port.Open("x"));
        std::atomic<int> fired(0);
        // The counter is atomic because whichever closer wins runs the callback on its own thread.
        port.SetClosedCallback([](void* user) { ++*static_cast<std::atomic<int>*>(user); }, &fired);
        std::atomic<bool> go(false);
        std::vector<std::thread> closers;
        for (int t = 0; t < 4; ++t) {
            closers.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                port.SafeClose();
            });
        }
        go = true;
        for (auto& t : closers) t.join();
        ASSERT_EQ(port.closeCalls, 1) << "round " << round;
        ASSERT_EQ(fired.load(), 1) << "round " << round;
    }
}

TEST(SafeClose, ClosedPortAndReentrantCloseDoNothing) {
    ScriptedPort port;
    int fired = 0;
    port.SetClosedCallback([](void* user) { ++*static_cast<int*>(user); }, &fired);
    // A port that never opened is neither closed nor reported.
    port.SafeClose();  // never opened
    EXPECT_EQ(port.closeCalls, 0);
    EXPECT_EQ(fired, 0);

    struct Reentry {
        ScriptedPort* port;
        int fired = 0;
    } reentry{&port};
    ASSERT_TRUE(port.Open("x"));
    port.SetClosedCallback(
        [](void* user) {
            auto* r = static_cast<Reentry*>(user);
            ++r->fired;
            // The callback calls SafeClose again while the first close is still in progress; that
            // inner call must neither close nor fire.
            r->port->SafeClose();  // a handler that closes again
        },
        &reentry);
    port.SafeClose();
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(reentry.fired, 1);

    // The callback stays installed across a reopen.
    ASSERT_TRUE(port.Open("x"));
    // A second open and close fires the same callback once more, taking the count to 2.
    port.SafeClose();
    EXPECT_EQ(reentry.fired, 2);
}
