/*
 * Formats diagnostic lines and sends each one either to the application's hook or to standard
 * output or standard error. The hook's callback and user word are kept together under one mutex,
 * so a line never reaches a callback paired with another hook's user word.
 */
#include "base/DiagnosticLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Hook {
    VKLogCallback callback = nullptr;
    void* user = nullptr;
};

std::mutex hookMutex;
Hook hook;

Hook CurrentHook() {
    std::lock_guard<std::mutex> lock(hookMutex);
    return hook;
}

}  // namespace

namespace DiagnosticLog {

void Write(Stream stream, const char* format, ...) {
    char small[256];
    std::vector<char> large;
    const char* line = small;
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length it needed. A 300-character line fills small with only 255
    // characters, so it is formatted again into a 301-byte buffer using the copied argument list,
    // since the first list is spent.
    if (length >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        line = large.data();
    }
    va_end(again);
    if (length < 0) return;

    // Called outside the lock, so a hook may replace itself.
    const Hook current = CurrentHook();
    if (current.callback) {
        current.callback(line, current.user);
        return;
    }
    std::FILE* file = stream == Stream::Output ? stdout : stderr;
    std::fputs(line, file);
    std::fflush(file);
}

void SetHook(VKLogCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(hookMutex);
    hook.callback = callback;
    hook.user = callback ? user : nullptr;
}

}  // namespace DiagnosticLog
