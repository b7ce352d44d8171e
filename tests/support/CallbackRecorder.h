// Collects what a port reports through its received and closed callbacks, from whatever
// thread reports it, and lets a test wait for it.
#ifndef VK_TESTS_CALLBACKRECORDER_H
#define VK_TESTS_CALLBACKRECORDER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CallbackRecorder {
public:
    // Signatures of ReceivedCallback and ClosedCallback; the user word is the recorder.
    static int OnReceived(const unsigned char* bytes, int count, void* user);
    static void OnClosed(void* user);

    bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout);
    bool WaitForClosed(int count, std::chrono::milliseconds timeout);

    std::vector<std::uint8_t> Received();
    std::size_t ReceivedCount();
    int ReceivedCalls();
    int ClosedCalls();
    std::thread::id ClosedOn();  // the thread of the last closed callback

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> received_;
    int receivedCalls_ = 0;
    int closedCalls_ = 0;
    std::thread::id closedOn_;
};

#endif
