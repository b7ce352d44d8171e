// An in-process port for tests: replays scripted reads and accepts, truncates or refuses
// writes, recording every byte it was given.
#ifndef VK_TESTS_SCRIPTEDPORT_H
#define VK_TESTS_SCRIPTEDPORT_H

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "io/VKIO.h"

class ScriptedPort : public virtual VKIO {
public:
    // What one ReadRaw call returns: bytes (possibly none, then the call waits for
    // `wait` before returning 0, as a real port waits for its time-out) or a failure code.
    struct ReadStep {
        std::vector<unsigned char> bytes;
        int failure = 0;
        std::chrono::milliseconds wait{0};
    };

    bool Open(const char*) override;
    bool IsOpen() override;
    bool IsReadable() override { return IsOpen() && readable; }
    bool IsWritable() override { return IsOpen() && writable; }
    void Close() override;
    void ClearInput() override { ++clearInputCalls; }
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    void ScriptRead(std::vector<unsigned char> bytes) { reads.push_back({std::move(bytes), 0, {}}); }
    void ScriptSilence(std::chrono::milliseconds wait) { reads.push_back({{}, 0, wait}); }
    void ScriptReadFailure(int code) { reads.push_back({{}, code, {}}); }

    // Configuration, set before use.
    bool readable = true;
    bool writable = true;
    int acceptLimit = -1;     // bytes accepted per write; -1 accepts all
    int writeFailure = 0;     // non-zero: every write returns this code
    // When the script runs out, a read waits this long and returns 0 (a silent printer).
    std::chrono::milliseconds silenceWhenEmpty{50};
    bool closeAfterScript = false;  // the port closes itself once the script is used up

    std::deque<ReadStep> reads;
    std::vector<unsigned char> written;
    std::vector<std::chrono::steady_clock::time_point> writeTimes;
    int writeCalls = 0;
    int closeCalls = 0;
    int clearInputCalls = 0;

private:
    std::mutex mutex_;
    bool open_ = false;
};

#endif
