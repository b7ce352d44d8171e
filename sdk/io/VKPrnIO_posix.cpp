#include "io/VKPrnIO_posix.h"

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/FailureReasons.h"

namespace {

// Called by libcups when a wait on the server passed the time-out: give up.
int GiveUp(http_t*, void*) { return 0; }

std::string CupsReason() {
    const char* reason = cupsLastErrorString();
    return reason && *reason ? reason : "unknown error";
}

// The reason of the library's last failed request on the queue.
FailureMeaning LastSpoolerFailure(const std::string& queue, const char* doing) {
    return FailureReasons::Spooler(queue, doing, cupsLastError(), cupsLastErrorString());
}

// Why the server cannot be reached: the client library leaves errno at an unrelated value,
// so a local server's socket is tried directly. 0 when the reason cannot be told.
int SpoolerConnectError(const char* server) {
    if (!server || server[0] != '/') return 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(server) >= sizeof address.sun_path) return ENAMETOOLONG;
    std::strcpy(address.sun_path, server);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int error =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Why a job could not be created: the library's own status does not always say (a missing
// queue can leave it at an unrelated internal error), so ask the server about the queue.
FailureMeaning JobRefusal(http_t* http, const std::string& queue) {
    const FailureMeaning refusal = LastSpoolerFailure(queue, "cannot create a job on");
    if (refusal.code == VK_ERR_QUEUE_NOT_ACCEPTING) return refusal;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                  nullptr, kWanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    FailureMeaning meaning = refusal;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        meaning = FailureReasons::Spooler(queue, "", status, nullptr);
    } else if (response) {
        ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        ipp_attribute_t* message =
            ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
        const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
        if (accepting && !ippGetBoolean(accepting, 0))
            meaning = FailureReasons::Spooler(queue, "", IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS,
                                              text && *text ? text : "jobs are rejected");
    }
    ippDelete(response);
    return meaning;
}

}  // namespace

VKPrnIO_posix::~VKPrnIO_posix() {
    StopThreads();
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked();
}

bool VKPrnIO_posix::IsOpen() { return open_.load(); }

int VKPrnIO_posix::CurrentJobId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobId_;
}

bool VKPrnIO_posix::Open(const char* queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked();
    if (!queue || !*queue) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, "cannot open a print queue: the name is empty");
        return false;
    }
    const char* server = cupsServer();
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (!http) {
        const FailureMeaning meaning =
            FailureReasons::SpoolerConnect(server, SpoolerConnectError(server));
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    httpSetTimeout(http, kServerTimeoutSeconds, GiveUp, nullptr);
    http_ = http;
    queue_ = queue;
    if (!StartJobLocked()) {
        httpClose(http_);
        http_ = nullptr;
        return false;
    }
    open_.store(true);
    error_.Clear();
    return true;
}

bool VKPrnIO_posix::StartJobLocked() {
    const int job = cupsCreateJob(http_, queue_.c_str(), kDocumentName, 0, nullptr);
    if (job <= 0) {
        const FailureMeaning meaning = JobRefusal(http_, queue_);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    jobId_ = job;
    documentHasData_ = false;
    if (cupsStartDocument(http_, queue_.c_str(), job, kDocumentName, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const FailureMeaning meaning = LastSpoolerFailure(queue_, "cannot start a document on");
        CancelJobLocked();
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    return true;
}

bool VKPrnIO_posix::FinishJobLocked() {
    if (cupsFinishDocument(http_, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const FailureMeaning meaning = LastSpoolerFailure(queue_, "cannot finish the document on");
        CancelJobLocked();  // otherwise it would wait for its document for ever
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    jobId_ = 0;
    documentHasData_ = false;
    return true;
}

void VKPrnIO_posix::CancelJobLocked() {
    // The connection is in the middle of the document's request: start afresh to cancel.
    const int job = jobId_;
    jobId_ = 0;
    documentHasData_ = false;
    if (job == 0) return;
    if (httpReconnect2(http_, kConnectTimeoutMs, nullptr) != 0) {
        error_.Set(VK_ERR_SPOOLER_NOT_RUNNING,
                   "cannot cancel job " + std::to_string(job) +
                       ": the print spooler (CUPS) does not answer any more");
        return;
    }
    if (cupsCancelJob2(http_, queue_.c_str(), job, 0) > IPP_STATUS_OK_EVENTS_COMPLETE)
        error_.Set("cancel job " + std::to_string(job) + ": " + CupsReason());
}

bool VKPrnIO_posix::ConnectionAliveLocked() {
    // While a document streams the server sends nothing: anything readable means it gave up
    // on the request (its idle time-out) or closed the connection.
    pollfd probe{httpGetFd(http_), POLLIN, 0};
    return probe.fd >= 0 && ::poll(&probe, 1, 0) == 0;
}

void VKPrnIO_posix::ReleaseLocked() {
    if (!http_) return;
    open_.store(false);
    if (jobId_ != 0) {
        if (documentHasData_) {
            FinishJobLocked();
        } else {
            CancelJobLocked();
        }
    }
    httpClose(http_);
    http_ = nullptr;
}

void VKPrnIO_posix::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked();
}

void VKPrnIO_posix::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_.load()) return;
    if (jobId_ != 0) {
        if (!documentHasData_) return;  // never an empty document: it waits for bytes
        FinishJobLocked();
    }
    StartJobLocked();
}

int VKPrnIO_posix::WriteRaw(const unsigned char* bytes, int length, unsigned) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_.load()) return -1;
    if (jobId_ == 0) {
        error_.Set("write: no document on " + queue_ + " (the last flush could not start one)");
        return -1;
    }
    if (length == 0) return 0;
    if (!ConnectionAliveLocked()) {
        const bool lostBytes = documentHasData_;
        CancelJobLocked();
        if (lostBytes) {
            error_.Set(VK_ERR_CONNECTION_CLOSED,
                       "the print spooler (CUPS) dropped the document on queue '" + queue_ +
                           "'; its bytes are lost");
            return -1;
        }
        // Nothing was lost: the empty document is simply started again.
        if (!StartJobLocked()) return -1;
    }
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes),
                             static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
        const FailureMeaning meaning = LastSpoolerFailure(queue_, "cannot write to");
        CancelJobLocked();
        error_.Set(meaning.code, meaning.reason);
        return -1;
    }
    documentHasData_ = true;
    return length;
}

int VKPrnIO_posix::ReadRaw(unsigned char*, int, unsigned, const std::atomic<bool>*) {
    return -1;
}
