// Plain sockets on 127.0.0.1 for tests: a blocking TCP client, a free port, and a listener
// that takes no more connections (its accept queue is full), so a connect to it neither
// succeeds nor is refused.
#ifndef VK_TESTS_LOOPBACKSOCKETS_H
#define VK_TESTS_LOOPBACKSOCKETS_H

#include <chrono>
#include <cstdint>
#include <vector>

// A loopback port of the type (SOCK_STREAM, SOCK_DGRAM) that nothing listens on just now.
unsigned short UnusedLoopbackPort(int type);

class RawTcpClient {
public:
    RawTcpClient() = default;
    ~RawTcpClient();
    RawTcpClient(const RawTcpClient&) = delete;
    RawTcpClient& operator=(const RawTcpClient&) = delete;

    bool Connect(unsigned short port);
    bool Send(const std::vector<std::uint8_t>& bytes);
    // Up to `count` bytes, waiting at most `timeout` in all; fewer when it passed. Sets
    // `closed` when the peer ended the connection and `error` to errno on a failure.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout,
                                      bool* closed = nullptr, int* error = nullptr);
    int Fd() const { return fd_; }
    void Close();

private:
    int fd_ = -1;
};

class FullBacklogListener {
public:
    FullBacklogListener();  // Port() is 0 when it could not be set up
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;
    unsigned short Port() const { return port_; }

private:
    int listenFd_ = -1;
    std::vector<int> fillers_;
    unsigned short port_ = 0;
};

#endif
