// One connection of our own to the CUPS server, every wait on it bounded twice: by the
// deadline the current call sets, and by Abort from any other thread, which ends a wait
// within kPollMs. libcups on its own waits as long as the server keeps the socket open, and
// its request calls add waits of their own (a second for "100 Continue", reconnects of up to
// 30 s, destination lookups on a hidden connection): requests go through Request and
// StartRequest instead, which wait only where the deadline and Abort reach.
#ifndef VK_IO_CUPSSERVERCONNECTION_H
#define VK_IO_CUPSSERVERCONNECTION_H

#include <atomic>
#include <chrono>
#include <string>

#include "io/CancelWatch.h"

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

class CupsServerConnection {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPollMs = 200;

    CupsServerConnection() = default;
    ~CupsServerConnection();
    CupsServerConnection(const CupsServerConnection&) = delete;
    CupsServerConnection& operator=(const CupsServerConnection&) = delete;

    // Connects (again) to the server the calling thread's libcups names (CUPS_SERVER,
    // client.conf ...), giving up at the deadline or on Abort; false with errno set. Sets the
    // deadline for the requests that follow.
    bool Connect(Clock::time_point deadline);
    bool IsConnected() const { return http_ != nullptr; }
    // Drops the connection; the server ends a request it was receiving on it.
    void Disconnect();

    // Sends the request (taking it) and reads the answer: the answer, or null with the
    // reason in GaveUp, SendError or cupsLastError. Nothing is sent once the deadline passed.
    ipp_t* Request(ipp_t* request, const std::string& resource);
    // Sends the request (taking it) of a document whose bytes follow in chunks
    // (cupsWriteRequestData) and whose answer cupsGetResponse reads; waits for no answer.
    bool StartRequest(ipp_t* request, const std::string& resource);

    // Every wait from now on gives up at this instant.
    void SetDeadline(Clock::time_point deadline);
    // Any thread: ends the wait in progress and every later one until ClearAbort.
    void Abort();
    void ClearAbort();
    // The calling thread's operation ends its waits once this watch is raised (Port_Cancel);
    // {nullptr, 0} for none. Set and read only by the thread that holds the connection.
    void SetCancelWatch(CancelWatch watch) { watch_ = watch; }
    bool Cancelled() const { return watch_.Raised(); }
    // The last wait ended because the deadline passed or Abort came, not by the server.
    bool GaveUp() const { return gaveUp_.load(); }
    bool Aborted() const { return abort_.load(); }
    // The last request could not be sent (errno value), 0 otherwise.
    int SendError() const { return sendError_; }
    // The server sent something, or closed the connection, while it should be listening:
    // it has given up on the request in progress.
    bool ServerSpoke() const;

    http_t* Http() const { return http_; }
    // The server as people write it: the socket path, or host:port.
    const std::string& Server() const { return server_; }
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }

private:
    static int KeepWaiting(http_t* http, void* self);
    // The connection can take a new request: in time, not aborted, and (re)connected when
    // the last exchange left it mid-request, failed or was told to close.
    bool ReadyForRequest();
    bool Send(ipp_t* request, const std::string& resource, std::size_t length);

    http_t* http_ = nullptr;
    std::string host_;
    int port_ = 0;
    std::string server_;
    int sendError_ = 0;
    std::atomic<Clock::rep> deadline_{0};
    std::atomic<bool> abort_{false};
    CancelWatch watch_{nullptr, 0};
    std::atomic<bool> gaveUp_{false};
    std::atomic<int> cancelConnect_{0};
};

#endif
