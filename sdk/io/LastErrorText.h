// The operating system's reason for the last failure of one object ("connect 127.0.0.1:9100:
// Connection refused"), kept so diagnostics and the window can say why. Thread-safe.
#ifndef VK_IO_LASTERRORTEXT_H
#define VK_IO_LASTERRORTEXT_H

#include <mutex>
#include <string>

class LastErrorText {
public:
    // "what: <strerror(error)>"; the errno value is kept beside the text.
    void SetFromErrno(const std::string& what, int error);
    // A failure without an errno of its own.
    void Set(const std::string& text);
    void Clear();

    std::string Text() const;
    int Errno() const;  // 0 when the last failure had none

private:
    mutable std::mutex mutex_;
    std::string text_;
    int errno_ = 0;
};

#endif
