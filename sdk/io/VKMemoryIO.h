// A port that writes into a fixed-size heap buffer; used to assemble or capture command bytes.
#ifndef VK_IO_VKMEMORYIO_H
#define VK_IO_VKMEMORYIO_H

#include <mutex>

#include "io/VKIO.h"

class VKMemoryIO : public virtual VKIO {
public:
    VKMemoryIO() = default;
    ~VKMemoryIO() override;

    bool Open(const char* sizeText) override;  // decimal capacity; below 1 fails
    bool IsOpen() override;
    bool IsReadable() override;
    void Close() override;
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;

    // size 0 only reports whether a buffer exists; otherwise replaces the buffer.
    virtual bool Allocate(int size);
    virtual unsigned char* GetBuffer();
    virtual int GetLength();  // bytes written so far
    virtual void Reset();     // write position back to 0

private:
    std::mutex mutex_;
    int capacity_ = 0;
    unsigned char* buffer_ = nullptr;
    int position_ = 0;
};

#endif
