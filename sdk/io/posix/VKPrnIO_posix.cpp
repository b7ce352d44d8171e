#include "io/posix/VKPrnIO_posix.h"

#include <cups/cups.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "vkprinter.h"
#include "base/FailureReasons.h"

namespace {

// Why the server cannot be reached: the client library leaves errno at an unrelated value,
// so its socket or address is tried directly, within the call's deadline (a second at most).
// 0 when it takes the connection (the server is there but does not answer); `fallback` when
// it cannot be told.
int SpoolerConnectError(const CupsServerConnection& server, int fallback,
                        std::chrono::steady_clock::time_point deadline) {
    const std::string& host = server.Host();
    if (host.empty()) return fallback;
    if (host[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (host.size() >= sizeof address.sun_path) return ENAMETOOLONG;
        std::memcpy(address.sun_path, host.c_str(), host.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return fallback;
        int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                        ? 0
                        : errno;
        ::close(fd);
        if (error == EAGAIN || error == EINPROGRESS) error = 0;  // a full backlog: it is there
        return error;
    }
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(name.c_str(), std::to_string(server.Port()).c_str(), &hints, &addresses) != 0)
        return fallback;
    const auto end = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    int error = fallback;
    for (const addrinfo* at = addresses; at; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        error = ::connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd wait{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1 ||
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = fallback;
        }
        ::close(fd);
        if (error == 0) break;
    }
    ::freeaddrinfo(addresses);
    return error;
}

using Clock = CupsServerConnection::Clock;

Clock::time_point After(int milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

std::string Seconds(int milliseconds) {
    return std::to_string((milliseconds + 999) / 1000) + " s";
}

// A request on the queue (and one of its jobs, when job is not 0) in the calling user's name.
ipp_t* QueueRequest(ipp_op_t operation, const std::string& queue, int job = 0) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    if (job != 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// A request on a job by its id, in the calling user's name.
ipp_t* JobRequest(ipp_op_t operation, int job) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", job);
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// The job's state as the server tells it; IPP_JSTATE_CANCELED for a job it no longer knows
// (its queue was deleted). 0 when it did not answer.
int JobState(CupsServerConnection& connection, int job) {
    ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job);
    static const char* const kWanted[] = {"job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, kWanted);
    ipp_t* response = connection.Request(request, "/");
    int state = 0;
    if (response) {
        if (ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
            state = IPP_JSTATE_CANCELED;
        } else if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            ipp_attribute_t* attribute = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
            if (attribute) state = ippGetInteger(attribute, 0);
        }
        ippDelete(response);
    }
    return state;
}

const char* StateWords(int state) {
    switch (state) {
    case IPP_JSTATE_CANCELED: return "was cancelled (or its queue deleted)";
    case IPP_JSTATE_ABORTED: return "was aborted by the print server";
    case IPP_JSTATE_COMPLETED: return "has ended already";
    default: return "is in an unexpected state";
    }
}

}  // namespace

VKPrnIO_posix::~VKPrnIO_posix() {
    StopThreads();
    std::unique_lock<std::mutex> lock = LockForCall();
    ReleaseLocked(false);
}

// Aborts every wait in progress, then takes the lock: Close from another thread.
std::unique_lock<std::mutex> VKPrnIO_posix::LockForCall() {
    document_.Abort();
    control_.Abort();
    std::unique_lock<std::mutex> lock(mutex_);
    document_.ClearAbort();
    control_.ClearAbort();
    return lock;
}

void VKPrnIO_posix::SetDeadline(Clock::time_point deadline) {
    deadline_ = deadline;
    document_.SetDeadline(deadline);
    control_.SetDeadline(deadline);
}

void VKPrnIO_posix::FailFromServer(const CupsServerConnection& connection,
                                   const std::string& doing, bool reportOnThread) {
    if (connection.Cancelled()) {
        Fail(VK_ERR_CANCELLED, doing + ": cancelled (Port_Cancel); the ticket will not print",
             reportOnThread);
    } else if (connection.Aborted()) {
        Fail(VK_ERR_CANCELLED, doing + ": the port was closed meanwhile", reportOnThread);
    } else if (connection.GaveUp()) {
        Fail(VK_ERR_TIMED_OUT,
             doing + ": the print spooler (CUPS) at " + connection.Server() +
                 " did not answer in time",
             reportOnThread);
    } else if (connection.SendError() != 0) {
        // A reconnect that failed leaves a stray errno; a server that is there keeps the
        // send's own error (it hung up on the request).
        int why = SpoolerConnectError(connection, connection.SendError(), deadline_);
        if (why == 0) why = connection.SendError();
        const FailureMeaning meaning = FailureReasons::SpoolerConnect(connection.Server(), why);
        Fail(meaning.code, doing + ": " + meaning.reason, reportOnThread);
    } else {
        const FailureMeaning meaning = FailureReasons::OfSpooler(cupsLastError(),
                                                                 cupsLastErrorString());
        Fail(meaning.code, doing + ": " + meaning.reason, reportOnThread);
    }
}

bool VKPrnIO_posix::OpenQueueLocked() {
    SetDeadline(After(kConnectTimeoutMs));
    if (!EnsureControlLocked() || !CheckQueueLocked()) {
        control_.Disconnect();
        return false;
    }
    return true;
}

bool VKPrnIO_posix::ControlReadyLocked() {
    control_.SetDeadline(deadline_);
    if (control_.IsConnected() && !control_.ServerSpoke()) return true;
    return control_.Connect(deadline_);
}

void VKPrnIO_posix::FailUnreachable(const CupsServerConnection& connection, int error) {
    const std::string& server = connection.Server();
    const int why = SpoolerConnectError(connection, error, deadline_);
    if (why == 0) {
        Fail(VK_ERR_TIMED_OUT,
             "the print spooler (CUPS) at " + server +
                 " takes connections but does not answer (is it stopped or overloaded?)",
             false);
        return;
    }
    const FailureMeaning meaning = FailureReasons::SpoolerConnect(server, why);
    Fail(meaning.code, meaning.reason, false);
}

bool VKPrnIO_posix::EnsureControlLocked() {
    if (ControlReadyLocked()) return true;
    const int error = errno;
    if (control_.GaveUp()) {
        FailFromServer(control_, "cannot reach the print spooler (CUPS)", false);
    } else {
        FailUnreachable(control_, error);
    }
    return false;
}

bool VKPrnIO_posix::CheckQueueLocked() {
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue_);
    static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                  nullptr, kWanted);
    ipp_t* response = control_.Request(request, "/");
    const std::string doing = "cannot open CUPS queue '" + queue_ + "'";
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND && !control_.GaveUp() &&
            control_.SendError() == 0) {
            Fail(VK_ERR_QUEUE_UNKNOWN, "CUPS queue '" + queue_ + "' does not exist", false);
        } else {
            FailFromServer(control_, doing, false);
        }
        return false;
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    const bool accepts = !accepting || ippGetBoolean(accepting, 0);
    ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    const char* why = message ? ippGetString(message, 0, nullptr) : nullptr;
    const std::string reason = why && *why ? why : "jobs are rejected";
    ippDelete(response);
    if (!accepts) {
        const FailureMeaning meaning = FailureReasons::Spooler(
            queue_, "", IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, reason.c_str());
        Fail(meaning.code, meaning.reason, false);
        return false;
    }
    return true;
}

bool VKPrnIO_posix::StartJobLocked() {
    const Clock::time_point deadline = deadline_;
    // The server closes a connection that stayed idle between tickets.
    if (!document_.IsConnected() || document_.ServerSpoke()) {
        if (!document_.Connect(deadline)) {
            const int error = errno;
            if (document_.GaveUp()) {
                FailFromServer(document_, "cannot reach the print spooler (CUPS)", false);
            } else {
                FailUnreachable(document_, error);
            }
            return false;
        }
    }
    document_.SetDeadline(deadline);
    // Built here rather than by cupsCreateJob, which first looks the queue up (and the
    // default destination) on a connection of libcups's own that waits up to a minute.
    const std::string resource = "/printers/" + queue_;
    ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, queue_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kDocumentName);
    ipp_t* response = document_.Request(request, resource);
    int job = 0;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
        job = id ? ippGetInteger(id, 0) : 0;
    }
    ippDelete(response);
    if (job <= 0) {
        FailFromServer(document_, "cannot create a job on CUPS queue '" + queue_ + "'", false);
        document_.Disconnect();
        // The queue's own state says why best (deleted, rejecting jobs).
        if (!document_.GaveUp() && ControlReadyLocked()) CheckQueueLocked();
        return false;
    }
    jobId_ = job;
    request = QueueRequest(IPP_OP_SEND_DOCUMENT, queue_, job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 kDocumentName);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_RAW);
    ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    if (!document_.StartRequest(request, resource)) {
        FailFromServer(document_, "cannot start a raw document on CUPS queue '" + queue_ + "'",
                       false);
        AbandonTicketLocked(true);
        return false;
    }
    return true;
}

bool VKPrnIO_posix::JobAliveLocked() {
    const std::string ticket =
        "job " + std::to_string(jobId_) + " on CUPS queue '" + queue_ + "'";
    // While a document streams the server says nothing: anything readable means it gave up
    // on the request (its idle time-out, an error) or closed the connection.
    if (document_.ServerSpoke()) {
        Fail(VK_ERR_CONNECTION_CLOSED,
             "the print spooler (CUPS) dropped the document of " + ticket +
                 "; the ticket's bytes are lost",
             false);
        return false;
    }
    if (!ControlReadyLocked()) {
        FailFromServer(control_, "cannot check " + ticket, false);
        return false;
    }
    const int state = JobState(control_, jobId_);
    if (state == 0) {
        FailFromServer(control_, "cannot check " + ticket, false);
        return false;
    }
    if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_HELD ||
        state == IPP_JSTATE_PROCESSING || state == IPP_JSTATE_STOPPED)
        return true;
    Fail(VK_ERR_IO, ticket + " " + StateWords(state) + "; the ticket will not print", false);
    return false;
}

bool VKPrnIO_posix::FinishJobLocked(bool reportOnThread) {
    const int job = jobId_;
    const std::string ticket = "job " + std::to_string(job) + " on CUPS queue '" + queue_ + "'";
    // A job cancelled since the last write would still take its document: ask first. A server
    // that does not answer the question gets the end of the document all the same, as it
    // may only be slow; its outcome is then unknown.
    const Clock::time_point deadline = deadline_;
    SetDeadline(Clock::now() + (deadline - Clock::now()) / 2);
    if (!JobAliveLocked() && !control_.GaveUp()) {
        const std::string reason = error_.Text();
        const int code = error_.Code();
        AbandonTicketLocked();
        Fail(code, reason, reportOnThread);
        return false;
    }
    SetDeadline(deadline);
    // The answer itself decides, not cupsLastError: a wait that gave up leaves that at the
    // status of the last request answered (the job's creation, a success).
    ipp_t* response = cupsGetResponse(document_.Http(), ("/printers/" + queue_).c_str());
    const bool gotAnswer = response != nullptr;
    const bool confirmed = gotAnswer && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(response);
    if (confirmed) {
        jobId_ = 0;
        return true;
    }
    const bool answered =
        !document_.GaveUp() &&
        (gotAnswer || httpGetStatus(document_.Http()) >= HTTP_STATUS_BAD_REQUEST);
    if (answered) {
        // The server refused the document: the ticket definitely does not print.
        FailFromServer(document_, "cannot finish " + ticket, reportOnThread);
        AbandonTicketLocked(true);
        return false;
    }
    // The end of the document may have reached the server, which may print it when it
    // resumes: neither cancel nor resend, say so.
    document_.Disconnect();
    jobId_ = 0;
    Fail(VK_ERR_OUTCOME_UNKNOWN,
         "the print spooler (CUPS) did not confirm " + ticket + " within " +
             Seconds(kServerAnswerMs) +
             ": the ticket may print or not; ask the queue (lpstat -W all -o " + queue_ +
             ") before printing it again",
         reportOnThread);
    return false;
}

void VKPrnIO_posix::DropJobLocked() {
    // Dropping the connection ends the document request; the half document never prints.
    document_.Disconnect();
    // A cancelled write still asks the server to cancel the ticket's job, within its deadline.
    control_.SetCancelWatch({nullptr, 0});
    if (jobId_ != 0) abandonedJobs_.push_back(jobId_);
    CancelAbandonedJobsLocked();
}

void VKPrnIO_posix::CancelAbandonedJobsLocked() {
    if (abandonedJobs_.empty() || control_.Aborted() || !ControlReadyLocked()) return;
    while (!abandonedJobs_.empty()) {
        const int job = abandonedJobs_.back();
        ipp_t* response = control_.Request(JobRequest(IPP_OP_CANCEL_JOB, job), "/jobs/");
        ippDelete(response);
        // Any answer settles it (gone already counts as cancelled); none keeps it for the
        // next call.
        if (!response && (control_.GaveUp() || control_.SendError() != 0)) return;
        abandonedJobs_.pop_back();
    }
}

void VKPrnIO_posix::ReleaseLocked(bool reportOnThread) {
    if (!open_.load()) {
        document_.Disconnect();
        control_.Disconnect();
        return;
    }
    open_.store(false);
    SetDeadline(After(kServerAnswerMs));
    if (jobId_ != 0) FinishJobLocked(reportOnThread);
    if (!abandonedJobs_.empty()) {
        SetDeadline(After(kCloseCleanupMs));
        CancelAbandonedJobsLocked();
    }
    abandonedJobs_.clear();
    ticketFailed_ = false;
    document_.Disconnect();
    control_.Disconnect();
}

void VKPrnIO_posix::BeginFlushLocked() { SetDeadline(After(kServerAnswerMs)); }

void VKPrnIO_posix::EndFlushLocked() { CancelAbandonedJobsLocked(); }

void VKPrnIO_posix::BeginWriteLocked(unsigned timeoutMs) {
    // An hour is as good as no limit, and keeps the arithmetic in range.
    const int limit = timeoutMs == 0 ? kServerAnswerMs
                                     : static_cast<int>(std::min<unsigned>(timeoutMs, 3600000u));
    SetDeadline(After(limit));
    // Port_Cancel ends this write's waits as Close does, and gives its ticket up.
    const CancelWatch watch = OperationCancelWatch();
    document_.SetCancelWatch(watch);
    control_.SetCancelWatch(watch);
}

void VKPrnIO_posix::EndWriteLocked() {
    document_.SetCancelWatch({nullptr, 0});
    control_.SetCancelWatch({nullptr, 0});
}

bool VKPrnIO_posix::ReadyForWriteLocked() {
    if (!EnsureControlLocked()) return false;
    CancelAbandonedJobsLocked();
    return true;
}

bool VKPrnIO_posix::WriteJobLocked(const unsigned char* bytes, int length) {
    if (cupsWriteRequestData(document_.Http(), reinterpret_cast<const char*>(bytes),
                             static_cast<size_t>(length)) == HTTP_STATUS_CONTINUE)
        return true;
    FailFromServer(document_,
                   "cannot write to job " + std::to_string(jobId_) + " on CUPS queue '" +
                       queue_ + "'",
                   false);
    return false;
}
