// Base of every port that talks to a device or a socket: a background reader thread reads
// whatever the device sends, reports it at once through the received callback and keeps it
// in a 16384-byte ring from which Read serves callers. When nobody reads, the ring keeps the
// newest bytes and drops the oldest (printers that report status on their own keep talking,
// and the reader must keep noticing hang-ups). When the reader finds the connection
// broken it closes the port on a short-lived close thread, which fires the closed callback.
//
// What a transport implements (and the rules it follows):
//   Open / transport-specific opens   May block (connecting). On success: SetChunkSize, then
//                                     StartReader as the last step.
//   IsOpen, IsReadable                Never block; safe from any thread.
//   ReadRaw(buffer, n, ms, cancel)    Called by the reader thread. Blocks until at least one
//                                     byte came (returns the count), the time-out passed or
//                                     *cancel is raised (returns 0; it must not spin), or the
//                                     connection broke (returns -1: the reader then closes the
//                                     port). A transport whose ReadRaw cannot wait must wait
//                                     on an event itself: the reader calls it again at once.
//   InterruptRead()                   Never blocks. Called right after the cancel flag was
//                                     raised; wakes a ReadRaw that is waiting in the system.
//   WriteRaw                          May block up to its time-out; Close must wake it.
//   Close()                           May block briefly: calls RequestReaderStop, wakes
//                                     every wait of the transport, StopReader (joins the
//                                     reader), and only then releases the device. Never
//                                     calls callbacks. May run on the close thread.
//   destructor                        The most-derived transport's destructor calls
//                                     StopThreads first, so no thread runs a hook of a part
//                                     that is already destroyed; it releases (without
//                                     callbacks) a device left open.
//
// Threads: the reader is the only producer of the ring; callers serialise their Reads (two
// concurrent Reads may split a reply between them). Callbacks run on the reader thread
// (received) and on the close thread (closed). They may close the port (the close does not
// wait for the thread it runs on) but never destroy the object that owns it: whoever owns it
// destroys it from another thread once the callback returned (the handle registry does).
#ifndef VK_IO_VKTHREADIO_H
#define VK_IO_VKTHREADIO_H

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "io/VKIO.h"

class VKThreadIO : public virtual VKIO {
public:
    static constexpr int kRingSize = 16384;  // holds at most kRingSize - 1 bytes
    static constexpr unsigned kMaxChunk = 1024;
    static constexpr unsigned kReaderTimeoutMs = 3600000;

    VKThreadIO();
    ~VKThreadIO() override;

    void ClearInput() override;  // discards every buffered byte
    // Serves bytes from the ring until `length` bytes came, the time-out passed (monotonic;
    // 0: only what is there), the reader ended or the port closed. -1 when the port is not
    // open, not readable or has no reader. Does not call the received callback: the reader
    // reported the bytes already.
    int Read(unsigned char* buffer, int length, unsigned timeoutMs) override;
    // Also wakes a Read waiting for the ring. Transports whose WriteRaw waits in the system
    // wake that wait too.
    void Cancel() override;

    // Starts the reader (stopping a previous one first) and returns once it runs; false when
    // no thread or ring could be had.
    virtual bool StartReader();
    // Raises the cancel flag, wakes the reader and waits until it has ended. On the reader
    // thread itself it only raises the flag: the reader ends when its callback returns.
    virtual void StopReader();
    // 0 gives a chunk of 1 and returns 0; otherwise min(size, 1024), which is returned.
    virtual unsigned SetChunkSize(unsigned size);

    unsigned ChunkSize() const { return chunkSize_.load(); }
    int ReadersStarted() const { return readersStarted_.load(); }
    int ReadersEntered() const { return readersEntered_.load(); }
    int ReadersExited() const { return readersExited_.load(); }
    int ClosersStarted() const { return closersStarted_.load(); }
    int ClosersEntered() const { return closersEntered_.load(); }
    int ClosersExited() const { return closersExited_.load(); }
    bool ReaderRunning() const { return readersStarted_.load() != readersExited_.load(); }
    int BufferedCount();  // bytes waiting in the ring
    // Unread bytes dropped from a full ring to make room for newer ones, since construction.
    unsigned long long DroppedCount();

protected:
    // Hook: wakes a ReadRaw waiting in the system once the cancel flag is raised. Must not
    // block. The default does nothing (for transports whose ReadRaw polls the flag).
    virtual void InterruptRead();

    // Raises the cancel flag and wakes the reader without waiting for it (Close calls this
    // before it wakes its other waits, so the reader never mistakes the close for a failure).
    void RequestReaderStop();
    // Stops the reader and waits for every close thread; the most-derived destructor's first
    // step. Safe to call more than once.
    void StopThreads();

    const std::atomic<bool>& StopRequested() const { return stopReading_; }

private:
    struct CloseThread {
        std::thread thread;
        bool finished = false;
    };

    void ReaderLoop();
    // Stores the bytes, dropping the oldest unread ones when the ring is full. False when the
    // reader was asked to stop.
    bool StoreInRing(const unsigned char* bytes, int count);
    // Ends an overflow episode (a caller took bytes, or the reader ended): says how many bytes
    // were lost. Called without mutex_.
    void ReportOverflowEnd();
    int RingCountLocked() const;
    void StartCloseThread();  // reader thread only
    void CloseRoutine(CloseThread* self);
    void JoinCloseThreads(bool all);

    std::unique_ptr<unsigned char[]> ring_;  // made by the first StartReader, kept after
    int readIndex_ = 0;   // guarded by mutex_
    int writeIndex_ = 0;  // guarded by mutex_

    std::atomic<int> readersStarted_{0};
    std::atomic<int> readersEntered_{0};
    std::atomic<int> readersExited_{0};
    std::atomic<bool> stopReading_{false};
    std::atomic<unsigned> chunkSize_{64};
    std::atomic<int> closersStarted_{0};
    std::atomic<int> closersEntered_{0};
    std::atomic<int> closersExited_{0};

    std::mutex mutex_;                     // ring, thread bookkeeping
    std::condition_variable dataOrEnd_;    // bytes stored, reader ended
    bool overflowing_ = false;             // guarded by mutex_: dropping since the last take
    unsigned long long droppedInEpisode_ = 0;  // guarded by mutex_
    unsigned long long droppedTotal_ = 0;      // guarded by mutex_
    std::condition_variable threadEntered_;
    std::list<CloseThread> closeThreads_;  // guarded by mutex_

    std::mutex lifecycleMutex_;  // serialises starting and joining the reader
    std::thread reader_;         // guarded by lifecycleMutex_
};

#endif
