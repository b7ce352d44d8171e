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
#include "io/SpoolerPort.h"

class VKPrnIO_posix : public SpoolerPort {
public:
    static constexpr int kConnectTimeoutMs = 5000;  // also bounds the whole open
    static constexpr int kServerAnswerMs = 5000;    // flush, close, a write with time-out 0
    static constexpr int kCloseCleanupMs = 1000;    // cancelling abandoned jobs at close

    VKPrnIO_posix() = default;
    // Stops the threads and releases a queue left open as Close does, without callbacks.
    ~VKPrnIO_posix() override;

    // Open connects to the CUPS server of the calling thread (CUPS_SERVER, client.conf ...)
    // and makes sure the queue exists and accepts jobs; creates no job. False for a null,
    // empty or unknown queue, a queue that takes no jobs, or a server that cannot be reached
    // or does not answer. Blocks up to kConnectTimeoutMs. Close and Flush may block up to
    // kServerAnswerMs; Close ends a call waiting on the server in another thread first. A
    // write fails when the job is gone or the server did not answer within its time-out
    // (0: kServerAnswerMs).

protected:
    std::unique_lock<std::mutex> LockForCall() override;
    bool OpenQueueLocked() override;
    // Whether the job being written still exists and waits for its document; false with the
    // reason kept when it does not or the server did not say.
    bool JobAliveLocked() override;
    bool StartJobLocked() override;
    bool WriteJobLocked(const unsigned char* bytes, int length) override;
    // Finishes the document: true once the server confirmed it.
    bool FinishJobLocked(bool reportOnThread) override;
    // The ticket's bytes will not print: drop the document and cancel its job (later, when
    // the server does not answer now).
    void DropJobLocked() override;
    void ReleaseLocked(bool reportOnThread) override;
    void BeginWriteLocked(unsigned timeoutMs) override;
    void EndWriteLocked() override;
    bool ReadyForWriteLocked() override;
    void BeginFlushLocked() override;
    void EndFlushLocked() override;

private:
    using Clock = CupsServerConnection::Clock;

    void SetDeadline(Clock::time_point deadline);
    // The control connection, (re)connected within the call's deadline; Ensure keeps the
    // reason when it cannot be had.
    bool ControlReadyLocked();
    // A connection to the server failed without its own reason: says why (errno as fallback).
    void FailUnreachable(const CupsServerConnection& connection, int error);
    bool EnsureControlLocked();
    bool CheckQueueLocked();
    void CancelAbandonedJobsLocked();
    void FailFromServer(const CupsServerConnection& connection, const std::string& doing,
                        bool reportOnThread);

    CupsServerConnection document_;  // guarded by mutex_: the streaming document request
    CupsServerConnection control_;   // guarded by mutex_: job checks and cancels
    Clock::time_point deadline_;     // guarded by mutex_: the current call's bound
    std::vector<int> abandonedJobs_; // guarded by mutex_; to cancel when the server answers
};

#endif
