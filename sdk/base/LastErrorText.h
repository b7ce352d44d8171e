// The reason for the last failure of one object: a VK_ERR_* code and one sentence ("cannot
// connect to 127.0.0.1:9100: connection refused (...)"), kept so the call interface can hand
// it to the thread whose call failed, and diagnostics can say why. Thread-safe.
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
    // Both at once, consistent with each other; false when nothing is kept. *stamp (may be
    // null) tells when it was kept, comparable with Now().
    bool Get(int* code, std::string* text, unsigned long long* stamp = nullptr) const;

    // Rises with every failure kept by any object: a failure kept after a call started has a
    // stamp above Now() taken at its start.
    static unsigned long long Now();

private:
    mutable std::mutex mutex_;
    std::string text_;
    int code_ = 0;
    int errno_ = 0;
    unsigned long long stamp_ = 0;
};

#endif
