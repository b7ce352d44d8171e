#include "io/VKPrnIO_posix.h"

#include <cups/cups.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace {

// Called by libcups when a wait on the server passed the time-out: give up.
int GiveUp(http_t*, void*) { return 0; }

std::string CupsReason() {
    const char* reason = cupsLastErrorString();
    return reason && *reason ? reason : "unknown error";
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
        error_.Set("open: no queue name");
        return false;
    }
    const char* server = cupsServer();
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (!http) {
        error_.SetFromErrno(std::string("connect to the print server ") + server, errno);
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
        error_.Set("create a job on " + queue_ + ": " + CupsReason());
        return false;
    }
    jobId_ = job;
    documentHasData_ = false;
    if (cupsStartDocument(http_, queue_.c_str(), job, kDocumentName, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const std::string reason = CupsReason();
        CancelJobLocked();
        error_.Set("start a raw document on " + queue_ + ": " + reason);
        return false;
    }
    return true;
}

bool VKPrnIO_posix::FinishJobLocked() {
    if (cupsFinishDocument(http_, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const std::string reason = CupsReason();
        CancelJobLocked();  // otherwise it would wait for its document for ever
        error_.Set("finish the document on " + queue_ + ": " + reason);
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
        error_.Set("cancel job " + std::to_string(job) + ": the print server is gone");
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
            error_.Set("write: the print server dropped the document on " + queue_ +
                       "; its bytes are lost");
            return -1;
        }
        // Nothing was lost: the empty document is simply started again.
        if (!StartJobLocked()) return -1;
    }
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes),
                             static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
        const std::string reason = CupsReason();
        CancelJobLocked();
        error_.Set("write to " + queue_ + ": " + reason);
        return -1;
    }
    documentHasData_ = true;
    return length;
}

int VKPrnIO_posix::ReadRaw(unsigned char*, int, unsigned, const std::atomic<bool>*) {
    return -1;
}
