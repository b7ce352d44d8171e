// Gives printer objects their port: holds a VKIO (not owned) and forwards to it. Every
// operation does nothing, or returns false or -1, while no port is attached.
#ifndef VK_IO_VKIOHOLDER_H
#define VK_IO_VKIOHOLDER_H

#include "io/VKIO.h"

class VKIOHolder {
public:
    VKIOHolder() = default;
    virtual ~VKIOHolder();  // does not touch the port

    VKIOHolder(const VKIOHolder&) = delete;
    VKIOHolder& operator=(const VKIOHolder&) = delete;

    virtual void SetIO(VKIO* port);
    virtual VKIO* GetIO();
    virtual bool Open(const char* name);
    virtual bool OpenA(const char* name);
    virtual bool OpenW(const char16_t* name);
    virtual bool IsOpen();
    virtual void Close();  // the port's once-only close, closed callback included
    virtual void Delay(unsigned milliseconds);
    virtual int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int Read(unsigned char* buffer, int length, unsigned timeoutMs);
    virtual void ClearInput();
    virtual void DiscardInput();
    virtual int Write(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int ReadBytes(unsigned char* buffer, int length, unsigned timeoutMs);
    virtual int ReadUntil(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                          unsigned char terminator);
    virtual int ReadUntilPattern(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                                 const unsigned char* pattern, int patternLength, bool* found);
    virtual int ReadExact(unsigned char* buffer, int length, unsigned timeoutMs);
    virtual int WriteAll(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int QueryByte(const unsigned char* command, int length, unsigned timeoutMs);
    virtual int Query(const unsigned char* command, int commandLength, unsigned char* reply,
                      int replyLength, unsigned timeoutMs);
    virtual void SetReceivedCallback(ReceivedCallback callback, void* user);
    virtual void SetWrittenCallback(WrittenCallback callback, void* user);

protected:
    VKIO* io = nullptr;
};

#endif
