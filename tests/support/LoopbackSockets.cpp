/*
 * Wraps POSIX sockets on the loopback address for tests. UnusedLoopbackPort binds to port 0 so the
 * kernel picks a port, reads it back and closes the socket, so the port is free only at that
 * moment. RawTcpClient owns one descriptor, which Connect replaces. FullBacklogListener fills its
 * own accept queue with connections it never accepts.
 */
#include "LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

unsigned short LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

unsigned short UnusedLoopbackPort(int type) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    unsigned short port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) port = LocalPort(fd);
    close(fd);
    return port;
}

RawTcpClient::~RawTcpClient() { Close(); }

void RawTcpClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool RawTcpClient::Connect(unsigned short port) {
    // Closing first keeps a repeated Connect from leaking the previous descriptor.
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address = Loopback(port);
    return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool RawTcpClient::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process; a partial send advances the offset and loops.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> RawTcpClient::Receive(std::size_t count,
                                                std::chrono::milliseconds timeout, bool* closed,
                                                int* error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
    std::vector<std::uint8_t> bytes;
    if (closed) *closed = false;
    if (error) *error = 0;
    while (bytes.size() < count) {
        // The remaining time is recomputed from one fixed deadline on each pass, so a series of
        // partial reads cannot stretch the total wait past timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{fd_, POLLIN, 0};
        // A poll time-out or an interruption just loops; the deadline check above then ends the
        // loop.
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        std::uint8_t buffer[4096];
        // Asking for no more than is still wanted leaves any later bytes in the socket for the
        // next call; with count 10 and 6 already read, it asks for 4.
        const std::size_t want = std::min(sizeof buffer, count - bytes.size());
        const ssize_t n = recv(fd_, buffer, want, 0);
        if (n == 0) {
            if (closed) *closed = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// Linux drops a SYN while the accept queue is full, so a client's connect then waits (and
// retransmits) instead of failing: a local stand-in for a host that does not answer.
FullBacklogListener::FullBacklogListener() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 0) != 0) {
        return;
    }
    const unsigned short port = LocalPort(listenFd_);
    // A backlog of 0 still queues one connection; fill the queue and then some.
    for (int i = 0; i < 3; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in peer = Loopback(port);
        // The fillers are non-blocking, so connect returns at once and the handshake completes in
        // the background.
        connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        fillers_.push_back(fd);
    }
    // Let the queued handshakes complete before anyone else knocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // port_ is set only after the fillers were started and the wait passed.
    port_ = port;
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : fillers_) close(fd);
    if (listenFd_ >= 0) close(listenFd_);
}
