// The reason for the last failure of one object: a VK_ERR_* code and one sentence ("cannot
// connect to 127.0.0.1:9100: connection refused (...)"). Keeping it also fills the error record
// of the thread it happens on, so the call that failed has its reason at once; the object keeps
// it for whoever finds the port broken later from another thread. Thread-safe.
#ifndef VK_IO_LASTERRORTEXT_H
#define VK_IO_LASTERRORTEXT_H

#include <mutex>
#include <string>

class LastErrorText {
public:
    void Set(int code, const std::string& text);
    // "what: <reason>", the code and reason read from errno's meaning (FailureReasons).
    void SetFromErrno(const std::string& what, int error);
    // A failure with no better code than an input/output error.
    void Set(const std::string& text);
    void Clear();

    std::string Text() const;
    int Code() const;   // VK_ERR_NONE after Clear
    int Errno() const;  // 0 when the last failure had none
    // Both at once, consistent with each other; false when nothing is kept.
    bool Get(int* code, std::string* text) const;

private:
    mutable std::mutex mutex_;
    std::string text_;
    int code_ = 0;
    int errno_ = 0;
};

#endif
