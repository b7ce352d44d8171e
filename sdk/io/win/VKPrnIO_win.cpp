/*
 * Drives a Windows print queue through the spooler API as the Locked hooks of SpoolerPort; the
 * destructor takes mutex_ before calling one. OpenQueueLocked opens the printer and checks that
 * its print processor lists the RAW data type. StartJobLocked starts one raw document,
 * WriteJobLocked streams bytes into it, and FinishJobLocked or DropJobLocked end or delete it.
 * jobId_ marks a document in progress, and ReleaseLocked ends that document and closes the printer
 * handle.
 */
#include "io/win/VKPrnIO_win.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <new>
#include <vector>

#include "vkprinter.h"
#include "base/FailureReasons.h"

namespace {

// A spooler answer of variable size (GetPrinter, EnumPrintProcessorDatatypes): the first call
// says how much room it needs. Empty when the spooler cannot tell.
template <typename Call>
std::vector<BYTE> AskSpooler(Call call) {
    // The first call passes no buffer only to learn the size; the answer is fetched only when it
    // fails with ERROR_INSUFFICIENT_BUFFER and names a size.
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    if (needed == 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    // This allocation may throw bad_alloc, which CheckRawLocked catches.
    std::vector<BYTE> answer(needed);
    if (!call(answer.data(), needed, &needed)) return {};
    return answer;
}

}  // namespace

VKPrnIO_win::~VKPrnIO_win() {
    // Threads stop before the lock is taken, and the release reports nothing on a thread.
    StopThreads();
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked(false);
}

// The spooler's mapping picks code and reason from the queue name, the doing text and the error;
// Fail keeps both.
void VKPrnIO_win::FailFromSpooler(const char* doing, DWORD error, bool reportOnThread) {
    const FailureMeaning meaning =
        FailureReasons::Spooler(queue_, doing, static_cast<int>(error), nullptr);
    Fail(meaning.code, meaning.reason, reportOnThread);
}

// Compared without case, so "raw" counts too; null names are skipped and a count of 0 gives false.
bool VKPrnIO_win::ListsRawDataType(const char* const* names, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
        if (names[i] && ::lstrcmpiA(names[i], kRawDataType) == 0) return true;
    return false;
}

bool VKPrnIO_win::OpenQueueLocked() {
    // queue_ is copied into a writable zero-terminated buffer, since OpenPrinterA takes a
    // non-const name.
    std::vector<char> name(queue_.begin(), queue_.end());
    name.push_back('\0');
    HANDLE printer = nullptr;
    if (!::OpenPrinterA(name.data(), &printer, nullptr)) {
        FailFromSpooler("cannot open", ::GetLastError(), false);
        return false;
    }
    // Stored before the check, since CheckRawLocked asks GetPrinter through printer_.
    printer_ = printer;
    // A refused queue has its handle closed again, so a failed open keeps no printer.
    if (!CheckRawLocked()) {
        ::ClosePrinter(printer_);
        printer_ = nullptr;
        return false;
    }
    return true;
}

// True whenever the spooler cannot tell: no info, no print processor, no data types, or memory ran
// out; false only when a list is given and lacks RAW.
bool VKPrnIO_win::CheckRawLocked() {
    // Asked of the queue's print processor, so no job is created to find out.
    std::vector<BYTE> info;
    std::vector<BYTE> types;
    DWORD count = 0;
    try {
        info = AskSpooler([this](BYTE* buffer, DWORD size, DWORD* needed) {
            return ::GetPrinterA(printer_, 2, buffer, size, needed) != 0;
        });
        if (info.empty()) return true;
        // The info structure's text pointers point into info, so info must outlive printer and the
        // calls below.
        const auto* printer = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
        if (!printer->pPrintProcessor || !*printer->pPrintProcessor) return true;
        types = AskSpooler([&](BYTE* buffer, DWORD size, DWORD* needed) {
            return ::EnumPrintProcessorDatatypesA(printer->pServerName, printer->pPrintProcessor,
                                                  1, buffer, size, needed, &count) != 0;
        });
        if (types.empty() || count == 0) return true;
        const auto* listed = reinterpret_cast<const DATATYPES_INFO_1A*>(types.data());
        std::vector<const char*> names;
        // The names point into types, which lives until the function returns.
        for (DWORD i = 0; i < count; ++i) names.push_back(listed[i].pName);
        if (ListsRawDataType(names.data(), count)) return true;
        Fail(VK_ERR_QUEUE_NOT_ACCEPTING,
             "print queue '" + queue_ + "' takes no raw documents: its print processor " +
                 printer->pPrintProcessor +
                 " has no RAW data type (choose a print processor that has, such as winprint, "
                 "in the queue's advanced properties)",
             false);
        return false;
    } catch (const std::bad_alloc&) {
        return true;  // the spooler decides at the first write instead
    }
}

bool VKPrnIO_win::StartJobLocked() {
    // The spooler's structure takes non-const texts; it only reads them.
    std::string documentName(kDocumentName);
    std::string dataType(kRawDataType);
    DOC_INFO_1A document{};
    document.pDocName = &documentName[0];
    document.pOutputFile = nullptr;
    document.pDatatype = &dataType[0];
    // The returned job id is 0 on failure.
    const DWORD job = ::StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&document));
    if (job == 0) {
        FailFromSpooler("cannot start a raw document on", ::GetLastError(), false);
        return false;
    }
    // A nonzero jobId_ marks a document in progress for FinishJobLocked and DropJobLocked.
    jobId_ = static_cast<int>(job);
    return true;
}

void VKPrnIO_win::DropJobLocked() {
    // Nothing to drop without a document in progress.
    if (jobId_ == 0) return;
    // Deletes the spooled part; ending the document as well leaves nothing half open on a
    // queue that prints directly (where the delete does nothing).
    ::AbortPrinter(printer_);
    ::EndDocPrinter(printer_);
}

bool VKPrnIO_win::FinishJobLocked(bool reportOnThread) {
    if (jobId_ == 0) return true;
    const int job = jobId_;
    // Cleared before EndDocPrinter, so a failed end is not tried again by a later ReleaseLocked.
    jobId_ = 0;
    if (::EndDocPrinter(printer_)) return true;
    const std::string doing = "cannot finish job " + std::to_string(job) + " on";
    FailFromSpooler(doing.c_str(), ::GetLastError(), reportOnThread);
    return false;
}

void VKPrnIO_win::ReleaseLocked(bool reportOnThread) {
    // open_ lets the release run once: a second call, or the destructor after Close, returns here.
    if (!open_.load()) return;
    open_.store(false);
    // A failed end is reported, but the printer is closed regardless.
    FinishJobLocked(reportOnThread);
    ::ClosePrinter(printer_);
    printer_ = nullptr;
    // A ticket refused before this release does not carry over to the next open.
    ticketFailed_ = false;
}

bool VKPrnIO_win::WriteJobLocked(const unsigned char* bytes, int length) {
    int written = 0;
    // Repeats until every byte is taken: length 1000 with 600 taken leaves a chunk of 400 next.
    while (written < length) {
        DWORD taken = 0;
        const DWORD chunk = static_cast<DWORD>(length - written);
        // WritePrinter takes a non-const buffer but only reads it.
        void* from = const_cast<unsigned char*>(bytes + written);
        const bool accepted = ::WritePrinter(printer_, from, chunk, &taken) != 0;
        if (!accepted || taken == 0) {
            // Nothing taken without a failure would only repeat: count it as one.
            const DWORD error = accepted ? ERROR_WRITE_FAULT : ::GetLastError();
            const std::string doing = "cannot write to job " + std::to_string(jobId_) + " on";
            // A failure without an error number is kept as ERROR_WRITE_FAULT.
            FailFromSpooler(doing.c_str(), error != 0 ? error : ERROR_WRITE_FAULT, false);
            return false;
        }
        // The min keeps written from passing length should the spooler report more than the chunk.
        written += static_cast<int>(std::min(taken, chunk));
    }
    return true;
}
