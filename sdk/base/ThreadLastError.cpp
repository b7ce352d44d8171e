#include "base/ThreadLastError.h"

#include <utility>

#include "vkprinter.h"

namespace {

struct LastError {
    int code = VK_ERR_NONE;
    std::string text;
    unsigned long sequence = 0;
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
    ++error.sequence;
}

int Code() { return Current().code; }

const char* Text() { return Current().text.c_str(); }

unsigned long Sequence() { return Current().sequence; }

}  // namespace ThreadLastError
