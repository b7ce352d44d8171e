// The abstract port: every transport (file, memory, serial, USB, socket, print queue ...)
// derives from VKIO and replaces a few transport operations; everything that does not depend
// on the transport (callback reporting, deadline-bounded compound reads and writes, the
// command/reply transactions and the once-only close) lives here.
#ifndef VK_IO_VKIO_H
#define VK_IO_VKIO_H

#include <atomic>
#include <mutex>
#include <string>

#include "vkprinter.h"
#include "io/CancelWatch.h"

class VKIO {
public:
    VKIO();
    virtual ~VKIO();  // never closes: closing is always explicit

    VKIO(const VKIO&) = delete;
    VKIO& operator=(const VKIO&) = delete;

    // Transport hooks. Return codes: -1 not open / not permitted / transport failure,
    // -2 writing not supported, -3 reading not supported.
    virtual bool Open(const char* name);
    virtual bool OpenA(const char* name);
    virtual bool OpenW(const char16_t* name);
    virtual bool IsOpen();
    virtual bool IsReadable();
    virtual bool IsWritable();
    // Whether the printer's answers can be read on this port (a print queue, a file, a
    // parallel port or a printer without a way back cannot): the queries send nothing and
    // fail at once where it cannot. Never blocks.
    virtual bool CanReadAnswers();
    // Why CanReadAnswers is false, as a sentence for the last error.
    virtual std::string NoAnswersReason();
    virtual void Close();  // never calls callbacks
    virtual void SafeClose();
    virtual void Delay(unsigned milliseconds);
    virtual void ClearInput();
    virtual void Flush();
    virtual int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int Write(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                        const std::atomic<bool>* cancel);
    virtual int ReadEx(unsigned char* buffer, int length, unsigned timeoutMs,
                       const std::atomic<bool>* cancel);
    virtual int Read(unsigned char* buffer, int length, unsigned timeoutMs);
    virtual int ReadBytes(unsigned char* buffer, int length, unsigned timeoutMs);

    // Compound operations, bounded by deadlines on the monotonic clock: each step waits only
    // for what is left of the time-out. A time-out of 0 makes one pass.
    virtual int ReadUntil(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                          unsigned char terminator);
    virtual int ReadUntilPattern(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                                 const unsigned char* pattern, int patternLength, bool* found);
    virtual int ReadExact(unsigned char* buffer, int length, unsigned timeoutMs);
    virtual int WriteAll(const unsigned char* bytes, int length, unsigned timeoutMs);
    virtual int QueryByte(const unsigned char* command, int length, unsigned timeoutMs);
    virtual int Query(const unsigned char* command, int commandLength, unsigned char* reply,
                      int replyLength, unsigned timeoutMs);
    // A query's first step: false, with VK_ERR_NOT_SUPPORTED and the reason recorded for the
    // calling thread, on an open port that cannot read answers.
    bool AnswersCanBeRead();

    // The reason the port's last operation failed as the transport keeps it (a VK_ERR_* code
    // and a sentence), for a call that finds the port broken by another thread; false when the
    // transport keeps none or nothing failed yet.
    virtual bool KeptFailure(int* code, std::string* text) const;
    // Whether the port's last close (by a caller or because the connection broke) found bytes
    // written that the device never took; the kept failure says how many. Never blocks.
    virtual bool LostBytesAtClose() const;

    virtual void SetReceivedCallback(ReceivedCallback callback, void* user);
    virtual void SetWrittenCallback(WrittenCallback callback, void* user);
    // A port that closed by itself before any closed callback was installed reports that
    // close to the first one installed, at once (on the installing thread) and once.
    virtual void SetClosedCallback(ClosedCallback callback, void* user);

    // WriteRaw under the port's write lock, for callers outside VKIO (the holder).
    int LockedWriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs);

    // Ends the write or query pending on this port (on any thread) without closing it: the
    // compound operations check the cancel sequence each step, and a transport that waits in
    // the system wakes that wait too (override, calling this first). Only operations that
    // began before the call end; later ones run normally. Never blocks.
    virtual void Cancel();

    // Marks the calling thread's operation on a port: the outermost scope takes the cancel
    // sequence, inner steps share it. Cancelled() records VK_ERR_CANCELLED for the thread
    // when a cancel came since.
    class CancelScope {
    public:
        explicit CancelScope(VKIO& port);
        ~CancelScope();
        CancelScope(const CancelScope&) = delete;
        CancelScope& operator=(const CancelScope&) = delete;
        bool Cancelled() const;

    private:
        VKIO& port_;
        const VKIO* previousPort_;
        unsigned previousTaken_;
    };

    // Whether the calling thread is inside one of this port's callbacks (only compared,
    // never dereferenced).
    static bool InCallbackOf(const VKIO* port);

protected:
    // Report helpers for transports and the compound operations; each is a no-op without a
    // callback. Callbacks are stored as atomics so a reader thread may report while another
    // thread installs a new callback.
    void NotifyReceived(const unsigned char* bytes, int count);
    void NotifyWritten(const unsigned char* bytes, int count);

    // The cancel sequence the calling thread's operation on this port began at (now, outside
    // any CancelScope), and whether a cancel came since.
    unsigned CancelTaken() const;
    bool CancelRaised() const { return cancelSequence_.load() != CancelTaken(); }
    // The calling thread's operation's watch, for a transport's wait in the system.
    CancelWatch OperationCancelWatch() const { return {&cancelSequence_, CancelTaken()}; }

private:
    void NotifyClosed(ClosedCallback callback);

    // Held around every write of one call (Write, WriteAll, a query's command), so the
    // bytes of one call stay contiguous when several threads write to one port. Recursive:
    // a written callback may write again on its own thread.
    std::recursive_mutex writeMutex_;
    // A close happened while no closed callback was installed and nobody heard of it yet.
    std::atomic<bool> closeUnreported_{false};

    std::atomic<ReceivedCallback> receivedCallback_;
    std::atomic<WrittenCallback> writtenCallback_;
    std::atomic<ClosedCallback> closedCallback_;
    std::atomic<void*> receivedUser_;
    std::atomic<void*> writtenUser_;
    std::atomic<void*> closedUser_;
    std::atomic<int> closing_;
    std::atomic<unsigned> cancelSequence_{0};
};

#endif
