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

#include <string>

#include "io/SpoolerPort.h"

class VKPrnIO_win : public SpoolerPort {
public:
    static constexpr const char* kRawDataType = "RAW";

    VKPrnIO_win() = default;
    // Stops the threads and releases a queue left open as Close does, without callbacks.
    ~VKPrnIO_win() override;

    // Open also makes sure the queue's print processor takes raw documents (when the
    // spooler says; a queue it cannot tell about is opened all the same): it fails for an
    // unknown queue, one the user may not print to, or one that takes no raw documents. The
    // time-out of a write is not used (see above).

    // Whether a print processor's data types (DATATYPES_INFO_1A names) include RAW.
    static bool ListsRawDataType(const char* const* names, DWORD count);

protected:
    bool OpenQueueLocked() override;
    bool StartJobLocked() override;
    bool WriteJobLocked(const unsigned char* bytes, int length) override;
    // Ends the document in progress: false (reason kept) when the spooler refused.
    bool FinishJobLocked(bool reportOnThread) override;
    // Drops the ticket's document (the job is deleted).
    void DropJobLocked() override;
    void ReleaseLocked(bool reportOnThread) override;

private:
    // False (with the reason kept) only when the spooler says the queue takes no raw
    // documents.
    bool CheckRawLocked();
    void FailFromSpooler(const char* doing, DWORD error, bool reportOnThread);

    HANDLE printer_ = nullptr;  // guarded by mutex_
};

#endif
