#include "io/LastErrorText.h"

#include <cstring>

void LastErrorText::SetFromErrno(const std::string& what, int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* reason = strerror_r(error, buffer, sizeof buffer);
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = what + ": " + reason;
    errno_ = error;
}

void LastErrorText::Set(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
    errno_ = 0;
}

void LastErrorText::Clear() { Set(std::string()); }

std::string LastErrorText::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

int LastErrorText::Errno() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errno_;
}
