// Spooler port on a Windows print queue. A ticket's first byte starts the job's one raw
// document ("PrinterIO"); later writes stream into it; Flush ends it (the job prints); Close
// ends the last one. No document starts before a ticket's first byte, so an idle port never
// leaves an empty job in the queue.
//
// A write the spooler refuses drops the ticket's document (its job is deleted), and every
// later write of the same ticket fails too, until the next Flush, so no ticket prints with a
// piece missing.
//
// Calls may come from any thread; they are serialised. The spooler's calls take no time-out:
// a write waits as long as the spooler takes (writing to the spool file, normally at once).
#ifndef VK_IO_VKPRNIO_WIN_H
#define VK_IO_VKPRNIO_WIN_H

// Only the base types: windows.h would bring winuser.h, whose A/W macros (DrawText ...)
// would rename the SDK's own methods in every file that includes this header.
#include <windef.h>
#include <winbase.h>

#include <atomic>
#include <mutex>
#include <string>

#include "base/LastErrorText.h"
#include "io/VKPrnIO.h"

class VKPrnIO_win : public VKPrnIO {
public:
    static constexpr const char* kRawDataType = "RAW";

    VKPrnIO_win() = default;
    // Stops the threads and releases a queue left open as Close does, without callbacks.
    ~VKPrnIO_win() override;

    // Opens the queue and makes sure its print processor takes raw documents (when the
    // spooler says; a queue it cannot tell about is opened all the same); creates no job.
    // False, with the reason kept, for a null, empty or unknown queue, one the user may not
    // print to, or one that takes no raw documents.
    bool Open(const char* queue) override;
    bool IsOpen() override;  // never blocks
    // Ends a document that got bytes and closes the queue. A failure is recorded for the
    // calling thread.
    void Close() override;
    // Ends the ticket's document (the job prints) and ends a ticket that failed. A failure is
    // recorded for the calling thread.
    void Flush() override;
    // Every byte into the ticket's document, starting it on the first byte: the length, or
    // -1 when the port is not open, the spooler refused, or an earlier write of this ticket
    // failed. The time-out is not used (see above).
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

    // Whether a print processor's data types (DATATYPES_INFO_1A names) include RAW.
    static bool ListsRawDataType(const char* const* names, DWORD count);

private:
    // False (with the reason kept) only when the spooler says the queue takes no raw
    // documents.
    bool CheckRawLocked();
    bool StartDocumentLocked();
    // Drops the ticket's document (the job is deleted) and fails its remaining writes.
    void AbandonTicketLocked();
    // Ends the document in progress: false (reason kept) when the spooler refused.
    bool EndDocumentLocked(bool reportOnThread);
    void ReleaseLocked(bool reportOnThread);
    void Fail(int code, const std::string& text, bool reportOnThread);
    void FailFromSpooler(const char* doing, DWORD error, bool reportOnThread);

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    HANDLE printer_ = nullptr;   // guarded by mutex_
    std::string queue_;          // guarded by mutex_
    DWORD jobId_ = 0;            // guarded by mutex_; 0: no document in progress
    bool ticketFailed_ = false;  // guarded by mutex_; writes fail until the next flush
    LastErrorText error_;
};

#endif
