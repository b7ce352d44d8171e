// Spooler port on a CUPS queue. Open creates a job named "PrinterIO" and starts its one raw
// document; writes stream into that document; Flush finishes it (the job prints) and starts
// the next job; Close finishes the last one. An empty document is never submitted (CUPS
// would reject it and leave the job stuck as incoming): a flush keeps it for the next bytes
// and a close cancels its job.
//
// The port keeps a connection of its own to the server chosen when it opened, so calls may
// come from any thread; they are serialised. Every wait on the server is bounded
// (kServerTimeoutSeconds), so a stalled server makes a call fail, never hang.
#ifndef VK_IO_VKPRNIO_POSIX_H
#define VK_IO_VKPRNIO_POSIX_H

#include <atomic>
#include <mutex>
#include <string>

#include "io/LastErrorText.h"
#include "io/VKPrnIO.h"

typedef struct _http_s http_t;

class VKPrnIO_posix : public VKPrnIO {
public:
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr double kServerTimeoutSeconds = 30.0;

    VKPrnIO_posix() = default;
    // Stops the threads and releases a queue left open as Close does, without callbacks.
    ~VKPrnIO_posix() override;

    // Connects to the CUPS server of the calling thread (CUPS_SERVER, client.conf ...) and
    // starts the first job on the queue. False for a null, empty or unknown queue, a queue
    // that takes no jobs or an unreachable server. May block up to the time-outs.
    bool Open(const char* queue) override;
    bool IsOpen() override;  // never blocks
    // Finishes the document (or cancels a job that got no bytes) and disconnects. May block
    // up to the server time-out.
    void Close() override;
    // Finishes a document that got bytes and starts the next job; also starts a job when a
    // previous start failed. May block up to the server time-out.
    void Flush() override;
    // Every byte into the current document: the length, or -1 when the port is not open, has
    // no document, or the server failed (the document is then cancelled; the next flush
    // starts a new job). The time-out is not used. May block up to the server time-out.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // -1: a print queue gives nothing back.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    int CurrentJobId();  // the job being written, 0 when none; for diagnostics and tests
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text, unsigned long long* stamp) const override {
        return error_.Get(code, text, stamp);
    }

private:
    bool StartJobLocked();
    bool FinishJobLocked();
    void CancelJobLocked();
    bool ConnectionAliveLocked();
    void ReleaseLocked();

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    http_t* http_ = nullptr;        // guarded by mutex_
    std::string queue_;             // guarded by mutex_
    int jobId_ = 0;                 // guarded by mutex_; 0: no document in progress
    bool documentHasData_ = false;  // guarded by mutex_
    LastErrorText error_;
};

#endif
