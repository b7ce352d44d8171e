/*
 * Keeps one error record per thread in a function-local thread_local, so each thread reads back
 * only what its own Set calls wrote; SetFromPort goes through Set and then marks the record as the
 * port's.
 */
#include "base/ThreadLastError.h"

#include <utility>

#include "vkprinter.h"

namespace {

struct LastError {
    int code = VK_ERR_NONE;
    std::string text;
    unsigned long sequence = 0;
    bool fromPort = false;
};

LastError& Current() {
    thread_local LastError error;
    return error;
}

}  // namespace

namespace ThreadLastError {

void Set(int code, std::string text) {
    LastError& error = Current();
    error.code = code;
    error.text = std::move(text);
    error.fromPort = false;
    ++error.sequence;
}

void SetFromPort(int code, std::string text) {
    Set(code, std::move(text));
    // Set clears fromPort, so the mark must be raised after it.
    Current().fromPort = true;
}

int Code() { return Current().code; }

const char* Text() { return Current().text.c_str(); }

unsigned long Sequence() { return Current().sequence; }

bool FromPort() { return Current().fromPort; }

}  // namespace ThreadLastError
