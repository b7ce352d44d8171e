// Spooler port on a CUPS queue. A ticket's first byte creates a job named "PrinterIO" and
// starts its one raw document; later writes stream into it; Flush finishes it (the job
// prints); Close finishes the last one. No job exists before a ticket's first byte, so an
// idle port never shows an empty job, and an empty document is never submitted (CUPS would
// reject it and leave the job stuck as incoming).
//
// Every write first asks the server whether the job is still alive: a job cancelled by an
// administrator, a deleted queue, a server that dropped the document or does not answer make
// the write fail at once (-1), and so does every later write of the same ticket, until the
// next Flush, so no ticket prints with a piece missing. A flush the server does not confirm
// has an unknown outcome (the job may still print when the server resumes): it says so with
// VK_ERR_OUTCOME_UNKNOWN and never sends the ticket again.
//
// The port keeps connections of its own to the server chosen when it opened, so calls may
// come from any thread; they are serialised. Every wait on the server is bounded: by the
// write's time-out, by kServerAnswerMs for the other calls, and by Close from another
// thread, which ends a waiting call within CupsServerConnection::kPollMs.
#ifndef VK_IO_VKPRNIO_POSIX_H
#define VK_IO_VKPRNIO_POSIX_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "io/posix/CupsServerConnection_posix.h"
#include "base/LastErrorText.h"
#include "io/VKPrnIO.h"

class VKPrnIO_posix : public VKPrnIO {
public:
    static constexpr int kConnectTimeoutMs = 5000;  // also bounds the whole open
    static constexpr int kServerAnswerMs = 5000;    // flush, close, a write with time-out 0
    static constexpr int kCloseCleanupMs = 1000;    // cancelling abandoned jobs at close

    VKPrnIO_posix() = default;
    // Stops the threads and releases a queue left open as Close does, without callbacks.
    ~VKPrnIO_posix() override;

    // Connects to the CUPS server of the calling thread (CUPS_SERVER, client.conf ...) and
    // makes sure the queue exists and accepts jobs; creates no job. False for a null, empty or
    // unknown queue, a queue that takes no jobs, or a server that cannot be reached or does
    // not answer. Blocks up to kConnectTimeoutMs.
    bool Open(const char* queue) override;
    bool IsOpen() override;  // never blocks
    // Finishes a document that got bytes and disconnects; ends a call waiting on the server
    // in another thread first. May block up to kServerAnswerMs.
    void Close() override;
    // Finishes the ticket's document (the job prints) and ends a ticket that failed. A
    // failure is recorded for the calling thread (VK_ERR_OUTCOME_UNKNOWN when the server did
    // not confirm). May block up to kServerAnswerMs.
    void Flush() override;
    // Every byte into the ticket's document, creating its job on the first byte: the length,
    // or -1 when the port is not open, the job is gone, the server failed or did not answer
    // within the time-out (0: kServerAnswerMs), or an earlier write of this ticket failed.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // -1: a print queue gives nothing back.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    int CurrentJobId();  // the job being written, 0 when none; for diagnostics and tests
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

private:
    using Clock = CupsServerConnection::Clock;

    // Abort every wait in progress, then take the lock: Close from another thread.
    std::unique_lock<std::mutex> LockInterrupting();
    void SetDeadline(Clock::time_point deadline);
    // The control connection, (re)connected within the call's deadline; Ensure keeps the
    // reason when it cannot be had.
    bool ControlReadyLocked();
    // A connection to the server failed without its own reason: says why (errno as fallback).
    void FailUnreachable(const CupsServerConnection& connection, int error);
    bool EnsureControlLocked();
    bool CheckQueueLocked();
    bool StartJobLocked();
    // Whether the job being written still exists and waits for its document; false with the
    // reason kept when it does not or the server did not say.
    bool JobAliveLocked();
    // Finishes the document: true once the server confirmed it.
    bool FinishJobLocked(bool reportOnThread);
    // The ticket's bytes will not print: drop the document, cancel its job (later, when the
    // server does not answer now) and fail the ticket's remaining writes.
    void AbandonTicketLocked();
    void CancelAbandonedJobsLocked();
    void Fail(int code, const std::string& text, bool reportOnThread);
    void FailFromServer(const CupsServerConnection& connection, const std::string& doing,
                        bool reportOnThread);
    void ReleaseLocked(bool reportOnThread);

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    CupsServerConnection document_;  // guarded by mutex_: the streaming document request
    CupsServerConnection control_;   // guarded by mutex_: job checks and cancels
    std::string queue_;              // guarded by mutex_
    Clock::time_point deadline_;     // guarded by mutex_: the current call's bound
    int jobId_ = 0;                  // guarded by mutex_; 0: no document in progress
    bool ticketFailed_ = false;      // guarded by mutex_; writes fail until the next flush
    std::vector<int> abandonedJobs_; // guarded by mutex_; to cancel when the server answers
    LastErrorText error_;
};

#endif
