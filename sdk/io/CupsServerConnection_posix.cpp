/*
 * Holds one libcups HTTP connection to the configured print server and bounds every wait on it by
 * a deadline and an abort flag. Connect passes libcups a cancel flag for the connect itself, then
 * installs KeepWaiting as the time-out callback that libcups calls each kPollMs interval. Abort
 * raises both flags, so either stage ends. gaveUp_ records whether a failure came from that abort
 * or from the deadline.
 */
#include "io/CupsServerConnection_posix.h"

#include <cups/cups.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

// httpConnect2 reads the cancel flag through an int pointer, which is sound only if the atomic has
// int's size and needs no lock.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "libcups polls the connect cancel flag as a plain int");

CupsServerConnection::~CupsServerConnection() { Disconnect(); }

bool CupsServerConnection::Connect(Clock::time_point deadline) {
    Disconnect();
    SetDeadline(deadline);
    gaveUp_.store(false);
    if (abort_.load()) {
        gaveUp_.store(true);
        errno = ECANCELED;
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline that has already passed still gives libcups 1 ms, never 0 or a negative wait: 5
    // ms overdue becomes 1.
    const int msec = static_cast<int>(std::max<long long>(left.count(), 1));
    server_ = cupsServer();
    cancelConnect_.store(0);
    http_ = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         msec, reinterpret_cast<int*>(&cancelConnect_));
    if (!http_) {
        // errno is saved first, because the loads and clock reads that follow could overwrite it.
        const int error = errno;
        gaveUp_.store(abort_.load() || Clock::now() >= deadline);
        errno = error ? error : ECONNREFUSED;
        return false;
    }
    httpSetTimeout(http_, kPollMs / 1000.0, &CupsServerConnection::KeepWaiting, this);
    return true;
}

void CupsServerConnection::Disconnect() {
    if (!http_) return;
    httpClose(http_);
    http_ = nullptr;
}

void CupsServerConnection::SetDeadline(Clock::time_point deadline) {
    deadline_.store(deadline.time_since_epoch().count());
    gaveUp_.store(false);
}

void CupsServerConnection::Abort() {
    abort_.store(true);
    cancelConnect_.store(1);
}

void CupsServerConnection::ClearAbort() {
    abort_.store(false);
    cancelConnect_.store(0);
}

bool CupsServerConnection::ServerSpoke() const {
    if (!http_) return true;
    pollfd probe{httpGetFd(http_), POLLIN, 0};
    // A closed descriptor or any poll event counts as the server having spoken. A zero time-out
    // means the poll never blocks.
    return probe.fd < 0 || ::poll(&probe, 1, 0) != 0;
}

int CupsServerConnection::KeepWaiting(http_t*, void* self) {
    auto* connection = static_cast<CupsServerConnection*>(self);
    const Clock::time_point deadline{Clock::duration(connection->deadline_.load())};
    // Returning 1 asks libcups to wait another interval. Returning 0 ends the wait and marks the
    // connection as given up.
    if (!connection->abort_.load() && Clock::now() < deadline) return 1;
    connection->gaveUp_.store(true);
    return 0;
}
