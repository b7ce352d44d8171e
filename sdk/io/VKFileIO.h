// A port that writes into a file: the printer's byte stream captured for inspection. Every
// write goes straight to the system, so a count reported as written is in the file (not in a
// library buffer that may fail later, at close) and a full disk shows in the write's result.
#ifndef VK_IO_VKFILEIO_H
#define VK_IO_VKFILEIO_H

#include <cstdio>
#include <mutex>

#include "base/LastErrorText.h"
#include "io/VKIO.h"

class VKFileIO : public virtual VKIO {
public:
    VKFileIO() = default;
    ~VKFileIO() override;  // releases a stream left open so no descriptor leaks

    bool Open(const char* path) override;  // Create
    bool IsOpen() override;
    bool IsReadable() override;
    std::string NoAnswersReason() override;
    void Close() override;
    void Flush() override;  // flushes the stream to the system
    // The bytes really stored: fewer when the system took only part, -1 when it took none.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;

    virtual bool Create(const char* path);  // created or truncated
    virtual bool CreateA(const char* path);
    virtual bool CreateW(const char16_t* path);
    virtual bool Append(const char* path);  // written after the existing end
    virtual bool AppendA(const char* path);
    virtual bool AppendW(const char16_t* path);

    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

private:
    bool OpenStream(const char* path, const char* mode, int origin);

    // The stream is shared between a writer and a closer on another thread.
    std::mutex mutex_;
    std::FILE* stream_ = nullptr;
    LastErrorText error_;
};

#endif
