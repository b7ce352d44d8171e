// The ticket bookkeeping of the spooler ports, written once over the system's spooler (CUPS
// on Linux, winspool on Windows): a ticket's first byte starts its job, later writes stream
// into it, Flush finishes it and Close finishes the last one. A write the spooler refuses
// drops the ticket's job, and every later write of the same ticket fails too, until the next
// Flush, so no ticket prints with a piece missing. Calls may come from any thread; they are
// serialised. The system's steps run with the lock held, through the hooks below.
#ifndef VK_IO_SPOOLERPORT_H
#define VK_IO_SPOOLERPORT_H

#include <atomic>
#include <mutex>
#include <string>

#include "base/LastErrorText.h"
#include "io/VKPrnIO.h"

class SpoolerPort : public VKPrnIO {
public:
    // Opens the queue (see OpenQueueLocked); creates no job. False, with the reason kept, for
    // a null or empty name or a queue the system refuses.
    bool Open(const char* queue) override;
    bool IsOpen() override { return open_.load(); }  // never blocks
    // Finishes a document that got bytes and releases the queue. A failure is recorded for
    // the calling thread.
    void Close() override;
    // Finishes the ticket's document (the job prints) and ends a ticket that failed. A
    // failure is recorded for the calling thread.
    void Flush() override;
    // Every byte into the ticket's document, starting its job on the first byte: the length,
    // or -1 when the port is not open, the spooler refused or did not answer, or an earlier
    // write of this ticket failed.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // -1: a print queue gives nothing back.
    int ReadRaw(unsigned char*, int, unsigned, const std::atomic<bool>*) override { return -1; }

    int CurrentJobId();  // the job being written, 0 when none; for diagnostics and tests
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    // The lock for Open, Close and Flush: a system whose calls wait on a server ends the
    // waits of a call in progress first.
    virtual std::unique_lock<std::mutex> LockForCall() {
        return std::unique_lock<std::mutex>(mutex_);
    }
    // The system's steps, with the lock held. Each failing one keeps its reason.
    virtual bool OpenQueueLocked() = 0;  // queue_ is set
    virtual bool StartJobLocked() = 0;   // sets jobId_
    virtual bool WriteJobLocked(const unsigned char* bytes, int length) = 0;
    virtual bool FinishJobLocked(bool reportOnThread) = 0;  // clears jobId_
    virtual void DropJobLocked() = 0;  // the ticket's job will not print: drop it
    virtual void ReleaseLocked(bool reportOnThread) = 0;
    // Around a write: bound its waits and watch the port's cancel; then undo that.
    virtual void BeginWriteLocked(unsigned /*timeoutMs*/) {}
    virtual void EndWriteLocked() {}
    // Before a ticket's bytes go: the spooler can be reached (and earlier business settled).
    virtual bool ReadyForWriteLocked() { return true; }
    // Whether the job being written still takes its document.
    virtual bool JobAliveLocked() { return true; }
    virtual void BeginFlushLocked() {}
    virtual void EndFlushLocked() {}

    // Drops the ticket's job and fails its remaining writes; keepReason keeps the reason
    // of the failure that made it so.
    void AbandonTicketLocked(bool keepReason = false);
    void Fail(int code, const std::string& text, bool reportOnThread);

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    std::string queue_;          // guarded by mutex_
    int jobId_ = 0;              // guarded by mutex_; 0: no document in progress
    bool ticketFailed_ = false;  // guarded by mutex_; writes fail until the next flush
    LastErrorText error_;
};

#endif
