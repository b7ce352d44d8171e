/*
 * Runs the ticket bookkeeping shared by the spooler ports. WriteRaw starts a job on a ticket's
 * first bytes and streams later ones into it. Flush finishes the job and clears the failed mark. A
 * refused step abandons the ticket so that its later writes fail until the next Flush, and the
 * platform hooks do the system's work with mutex_ held.
 */
#include "io/SpoolerPort.h"

#include "vkprinter.h"
#include "base/ThreadLastError.h"

int SpoolerPort::CurrentJobId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobId_;
}

void SpoolerPort::Fail(int code, const std::string& text, bool reportOnThread) {
    error_.Set(code, text);
    if (reportOnThread) ThreadLastError::Set(code, text);
}

void SpoolerPort::AbandonTicketLocked(bool keepReason) {
    // Code and reason are read before DropJobLocked, whose own failure could overwrite them, so
    // keepReason restores the cause of the abandon.
    const std::string reason = error_.Text();
    const int code = error_.Code();
    DropJobLocked();
    jobId_ = 0;
    ticketFailed_ = true;
    if (keepReason) error_.Set(code, reason);
}

bool SpoolerPort::Open(const char* queue) {
    std::unique_lock<std::mutex> lock = LockForCall();
    // A queue still held from an earlier open is released first, without reporting on the calling
    // thread.
    ReleaseLocked(false);
    if (!queue || !*queue) {
        Fail(VK_ERR_INVALID_ARGUMENT, "cannot open a print queue: the name is empty", false);
        return false;
    }
    queue_ = queue;
    if (!OpenQueueLocked()) return false;
    jobId_ = 0;
    ticketFailed_ = false;
    open_.store(true);
    error_.Clear();
    return true;
}

void SpoolerPort::Close() {
    std::unique_lock<std::mutex> lock = LockForCall();
    ReleaseLocked(true);
}

void SpoolerPort::Flush() {
    std::unique_lock<std::mutex> lock = LockForCall();
    if (!open_.load()) return;
    BeginFlushLocked();
    // A failed ticket was reported by its write; the next one starts afresh.
    ticketFailed_ = false;
    if (jobId_ != 0) {
        // Only a ticket that got bytes has a job; a flush of an empty ticket sends nothing to the
        // spooler.
        FinishJobLocked(true);
        ticketFailed_ = false;
    }
    EndFlushLocked();
}

int SpoolerPort::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_.load()) return -1;
    if (ticketFailed_) {
        Fail(error_.Code() != VK_ERR_NONE ? error_.Code() : VK_ERR_IO,
             EarlierWriteFailed(error_.Text()), false);
        return -1;
    }
    // A zero-length write is checked after the failed-ticket test, so it still reports an earlier
    // failure but never starts a job.
    if (length == 0) return 0;
    BeginWriteLocked(timeoutMs);
    // EndWriteLocked runs on every return below, undoing BeginWriteLocked even on failure.
    struct EndWrite {
        SpoolerPort& port;
        ~EndWrite() { port.EndWriteLocked(); }
    } endWrite{*this};
    if (!ReadyForWriteLocked()) {
        if (jobId_ != 0) AbandonTicketLocked();
        // Set even without a job, so later writes of this ticket fail until Flush.
        ticketFailed_ = true;
        return -1;
    }
    if (jobId_ == 0) {
        if (!StartJobLocked()) {
            ticketFailed_ = true;
            return -1;
        }
    } else if (!JobAliveLocked()) {
        AbandonTicketLocked(true);
        return -1;
    }
    if (!WriteJobLocked(bytes, length)) {
        AbandonTicketLocked(true);
        return -1;
    }
    return length;
}
