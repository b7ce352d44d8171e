/*
 * Plays a VKIO port from a queue of scripted read steps and records every write. Only the open
 * flag is guarded by the mutex; the script, configuration and records are plain fields.
 */
#include "ScriptedPort.h"

#include <algorithm>
#include <thread>

bool ScriptedPort::Open(const char*) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    return true;
}

bool ScriptedPort::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

void ScriptedPort::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    ++closeCalls;
}

int ScriptedPort::WriteRaw(const unsigned char* bytes, int length, unsigned) {
    if (!IsOpen()) return -1;
    ++writeCalls;
    writeTimes.push_back(std::chrono::steady_clock::now());
    // The call is counted and timed before the failure code is returned.
    if (writeFailure != 0) return writeFailure;
    // With acceptLimit 3, a 10-byte write stores and returns 3, as a port taking a partial write
    // would.
    int taken = acceptLimit < 0 ? length : std::min(length, acceptLimit);
    written.insert(written.end(), bytes, bytes + taken);
    return taken;
}

int ScriptedPort::ReadRaw(unsigned char* buffer, int length, unsigned,
                          const std::atomic<bool>*) {
    if (!IsOpen()) return -1;
    if (reads.empty()) {
        // Closing here makes the next read return -1, as an unplugged device would.
        if (closeAfterScript) {
            Close();
            return 0;
        }
        std::this_thread::sleep_for(silenceWhenEmpty);
        return 0;
    }
    ReadStep& step = reads.front();
    if (step.failure != 0) {
        int code = step.failure;
        reads.pop_front();
        return code;
    }
    // A silence step waits once, is dropped, and returns 0.
    if (step.bytes.empty()) {
        auto wait = step.wait;
        reads.pop_front();
        std::this_thread::sleep_for(wait);
        return 0;
    }
    // A step larger than the buffer is used over several calls: a 10-byte step read with length 4
    // gives 4, 4 and then 2, and is popped only once empty.
    int n = std::min<int>(length, static_cast<int>(step.bytes.size()));
    std::copy(step.bytes.begin(), step.bytes.begin() + n, buffer);
    step.bytes.erase(step.bytes.begin(), step.bytes.begin() + n);
    if (step.bytes.empty()) reads.pop_front();
    return n;
}
