/*
 * Keeps one object's last failure under a mutex. Each Set also copies the failure into the calling
 * thread's record through ThreadLastError::SetFromPort, after the lock is released, so the
 * object's mutex is not held during that call. Clear resets only the object, not the thread's
 * record.
 */
#include "base/LastErrorText.h"

#include "vkprinter.h"
#include "base/FailureReasons.h"
#include "base/ThreadLastError.h"

void LastErrorText::Set(int code, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        code_ = code;
        errno_ = 0;
    }
    ThreadLastError::SetFromPort(code, text);
}

void LastErrorText::SetFromErrno(const std::string& what, int error) {
    const FailureMeaning meaning = FailureReasons::OfErrno(error);
    std::string text = what + ": " + meaning.reason;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        code_ = meaning.code;
        errno_ = error;
    }
    ThreadLastError::SetFromPort(meaning.code, std::move(text));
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

// Reading both under one lock keeps the code and text from coming from different failures. When
// the code is VK_ERR_NONE, the outputs are left untouched.
bool LastErrorText::Get(int* code, std::string* text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (code_ == VK_ERR_NONE) return false;
    *code = code_;
    *text = text_;
    return true;
}
