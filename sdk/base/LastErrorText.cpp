#include "base/LastErrorText.h"

#include <atomic>

#include "vkprinter.h"
#include "base/FailureReasons.h"

namespace {

std::atomic<unsigned long long> failuresKept{0};

}  // namespace

unsigned long long LastErrorText::Now() { return failuresKept.load(); }

void LastErrorText::Set(int code, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
    code_ = code;
    errno_ = 0;
    stamp_ = ++failuresKept;
}

void LastErrorText::SetFromErrno(const std::string& what, int error) {
    const FailureMeaning meaning = FailureReasons::OfErrno(error);
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = what + ": " + meaning.reason;
    code_ = meaning.code;
    errno_ = error;
    stamp_ = ++failuresKept;
}

void LastErrorText::Set(const std::string& text) { Set(VK_ERR_IO, text); }

void LastErrorText::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
    code_ = VK_ERR_NONE;
    errno_ = 0;
}

std::string LastErrorText::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

int LastErrorText::Code() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return code_;
}

int LastErrorText::Errno() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errno_;
}

bool LastErrorText::Get(int* code, std::string* text, unsigned long long* stamp) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (code_ == VK_ERR_NONE) return false;
    *code = code_;
    *text = text_;
    if (stamp) *stamp = stamp_;
    return true;
}
