/*
 * Drives one libcups HTTP connection so that connecting, sending and reading each stop at a stored
 * deadline or on Abort. Connect opens the connection and installs KeepWaiting as libcups' timeout
 * callback. libcups calls it during long waits, and it answers from deadline_, abort_ and the
 * cancel watch, recording gaveUp_ when it says stop. Request and StartRequest each clear
 * sendError_ and gaveUp_, then go through ReadyForRequest, which reuses the connection or connects
 * afresh, then through Send, which writes the headers and IPP body. Only Request reads the answer.
 * Both take the request and delete it.
 */
#include "io/posix/CupsServerConnection_posix.h"

#include <cups/cups.h>
#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>

// The address of cancelConnect_ goes to httpConnect2 as an int pointer, which holds only when the
// atomic has an int's layout and needs no lock.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "libcups polls the connect cancel flag as a plain int");

CupsServerConnection::~CupsServerConnection() { Disconnect(); }

bool CupsServerConnection::Connect(Clock::time_point deadline) {
    // Any earlier connection goes first, so a failed Connect leaves IsConnected false.
    Disconnect();
    SetDeadline(deadline);
    gaveUp_.store(false);
    if (abort_.load() || watch_.Raised() || Clock::now() >= deadline) {
        gaveUp_.store(true);
        // errno tells which limit ended it: ECANCELED for Abort, ETIMEDOUT for a passed deadline
        // or a raised watch.
        errno = abort_.load() ? ECANCELED : ETIMEDOUT;
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast truncates, so a remainder under a millisecond is raised to 1. For example, 0.4 ms
    // left gives 0, then msec 1, and libcups never gets a zero timeout.
    const int msec = static_cast<int>(std::max<long long>(left.count(), 1));
    host_ = cupsServer();
    port_ = ippPort();
    // A host starting with '/' is a local socket path and stands alone; otherwise host "localhost"
    // with port 631 gives "localhost:631".
    server_ = !host_.empty() && host_[0] == '/' ? host_ : host_ + ":" + std::to_string(port_);
    http_ = httpConnect2(host_.c_str(), port_, nullptr, AF_UNSPEC, cupsEncryption(), 1, msec,
                         reinterpret_cast<int*>(&cancelConnect_));
    if (!http_) {
        const int error = errno;
        // Only a failure after Abort or past the deadline counts as giving up; a refusal in time
        // does not.
        gaveUp_.store(abort_.load() || Clock::now() >= deadline);
        // Callers always see a nonzero errno, even when libcups left it at 0.
        errno = error ? error : ECONNREFUSED;
        return false;
    }
    // With a 0.2 s step, Abort or a passed deadline ends any later wait on this connection within
    // that step.
    httpSetTimeout(http_, kPollMs / 1000.0, &CupsServerConnection::KeepWaiting, this);
    return true;
}

void CupsServerConnection::Disconnect() {
    if (!http_) return;
    httpClose(http_);
    http_ = nullptr;
}

bool CupsServerConnection::ReadyForRequest() {
    // Rebuilds the time point from the tick count SetDeadline stored.
    const Clock::time_point deadline{Clock::duration(deadline_.load())};
    if (abort_.load() || watch_.Raised() || Clock::now() >= deadline) {
        gaveUp_.store(true);
        return false;
    }
    if (http_) {
        const http_status_t status = httpGetStatus(http_);
        const char* connection = httpGetField(http_, HTTP_FIELD_CONNECTION);
        // After an error libcups would reconnect by itself for up to 30 s, beyond our reach;
        // a 401 keeps the connection, which carries the credentials libcups has just made.
        const bool reusable =
            httpGetFd(http_) >= 0 && httpGetState(http_) == HTTP_STATE_WAITING &&
            status != HTTP_STATUS_ERROR &&
            (status < HTTP_STATUS_BAD_REQUEST || status == HTTP_STATUS_UNAUTHORIZED) &&
            !(connection && strcasecmp(connection, "close") == 0) && !ServerSpoke();
        if (reusable) return true;
    }
    // Otherwise a fresh connection under the same deadline; its errno becomes the send error.
    if (Connect(deadline)) return true;
    sendError_ = errno;
    return false;
}

bool CupsServerConnection::Send(ipp_t* request, const std::string& resource,
                                std::size_t length) {
    // No "Expect: 100-continue": libcups would wait a second for it where nothing reaches.
    httpClearFields(http_);
    httpSetExpect(http_, static_cast<http_status_t>(0));
    httpSetField(http_, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    // Credentials libcups gathered after a 401 are sent with this post.
    const char* auth = httpGetAuthString(http_);
    if (auth && *auth) httpSetField(http_, HTTP_FIELD_AUTHORIZATION, auth);
    // Request passes the full ippLength; StartRequest passes 0, leaving the body to follow in
    // chunks.
    httpSetLength(http_, length);
    // Cleared so a failure that sets no errno can be told apart; EPIPE is reported then.
    errno = 0;
    if (httpPost(http_, resource.c_str()) != 0) {
        // A failure caused by KeepWaiting saying stop is reported through GaveUp, not as a send
        // error.
        if (!gaveUp_.load()) sendError_ = errno ? errno : EPIPE;
        return false;
    }
    // Resets the request's write position so a request sent again after a 401 is written from its
    // start.
    ippSetState(request, IPP_STATE_IDLE);
    // ippWrite returns after each piece; IPP_STATE_DATA means the whole message is out.
    for (;;) {
        const ipp_state_t state = ippWrite(http_, request);
        if (state == IPP_STATE_DATA) return true;
        if (state == IPP_STATE_ERROR) {
            if (!gaveUp_.load()) sendError_ = errno ? errno : EPIPE;
            return false;
        }
    }
}

ipp_t* CupsServerConnection::Request(ipp_t* request, const std::string& resource) {
    sendError_ = 0;
    gaveUp_.store(false);
    ipp_t* response = nullptr;
    // A 401 makes cupsGetResponse fetch credentials; the request then goes once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!ReadyForRequest() || !Send(request, resource, ippLength(request))) break;
        response = cupsGetResponse(http_, resource.c_str());
        // Stops on an answer, on a given-up wait or on any status but 401. A 401 loops so the next
        // send carries the fetched credentials, with at most three sends in all.
        if (response || gaveUp_.load() || httpGetStatus(http_) != HTTP_STATUS_UNAUTHORIZED)
            break;
    }
    // The request is deleted on every path, sent or not.
    ippDelete(request);
    return response;
}

bool CupsServerConnection::StartRequest(ipp_t* request, const std::string& resource) {
    sendError_ = 0;
    gaveUp_.store(false);
    // Length 0 leaves the body open for the document data; the caller reads the answer later.
    const bool sent = ReadyForRequest() && Send(request, resource, 0);
    ippDelete(request);
    return sent;
}

void CupsServerConnection::SetDeadline(Clock::time_point deadline) {
    // Kept as a plain tick count in an atomic so KeepWaiting, called from inside libcups, can read
    // it while another thread sets it.
    deadline_.store(deadline.time_since_epoch().count());
    gaveUp_.store(false);
}

void CupsServerConnection::Abort() {
    abort_.store(true);
    // cancelConnect_ is the flag httpConnect2 watches, so a connect in progress stops as well.
    cancelConnect_.store(1);
}

void CupsServerConnection::ClearAbort() {
    abort_.store(false);
    cancelConnect_.store(0);
}

bool CupsServerConnection::ServerSpoke() const {
    // No connection, no socket or a failing poll all count as spoken, so ReadyForRequest
    // reconnects; otherwise a zero-timeout poll sees any data or hang-up the server sent.
    if (!http_) return true;
    pollfd probe{httpGetFd(http_), POLLIN, 0};
    return probe.fd < 0 || ::poll(&probe, 1, 0) != 0;
}

// Returns 1 to let libcups keep waiting and 0 to make it give up, marking gaveUp_.
int CupsServerConnection::KeepWaiting(http_t*, void* self) {
    auto* connection = static_cast<CupsServerConnection*>(self);
    const Clock::time_point deadline{Clock::duration(connection->deadline_.load())};
    if (!connection->abort_.load() && !connection->watch_.Raised() && Clock::now() < deadline)
        return 1;
    connection->gaveUp_.store(true);
    return 0;
}
