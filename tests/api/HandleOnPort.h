// Registers a handle on a port owned by the test (a scripted port), so the call interface
// can be driven against printer answers and write failures that a file cannot give.
#ifndef VK_TESTS_API_HANDLEONPORT_H
#define VK_TESTS_API_HANDLEONPORT_H

#include <set>
#include <vector>

#include "ScriptedPort.h"
#include "api/HandleCall.h"

// Opens port and returns a registered handle attached to it; null if either fails. The port
// must outlive the handle; Port_Close gives the handle up.
inline PrinterHandle* OpenHandleOn(VKIO& port) {
    return OpenHandle([&port](PrinterHandle&) -> VKIO* { return port.Open("test") ? &port : nullptr; });
}

// A scripted port whose listed writes (counted from 1) take nothing, as a write that timed
// out; the others are recorded. Every attempt's time-out is kept, refused or not.
class RefusingPort : public ScriptedPort {
public:
    explicit RefusingPort(std::set<int> refused = {}) : refused_(std::move(refused)) {}
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override {
        ++attempts_;
        timeouts.push_back(timeoutMs);
        if (refused_.count(attempts_)) return 0;
        return ScriptedPort::WriteRaw(bytes, length, timeoutMs);
    }

    std::vector<unsigned> timeouts;

private:
    std::set<int> refused_;
    int attempts_ = 0;
};

#endif
