#include "VirtualPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

VirtualPrinter::VirtualPrinter() = default;

VirtualPrinter::~VirtualPrinter() { Stop(); }

void VirtualPrinter::Fail(const std::string& what, int error) {
    error_ = what + ": " + std::strerror(error);
}

std::string VirtualPrinter::LastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

unsigned short VirtualPrinter::Port() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

unsigned short VirtualPrinter::ListenTcp(unsigned short port) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
        error_ = "already serving";
        return 0;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        Fail("socket", errno);
        return 0;
    }
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        Fail("listen on 127.0.0.1:" + std::to_string(port), errno);
        CloseDescriptor(listenFd_);
        return 0;
    }
    port_ = ntohs(address.sin_port);
    isTerminal_ = false;
    if (!StartWorker()) {
        CloseDescriptor(listenFd_);
        return 0;
    }
    return port_;
}

std::string VirtualPrinter::OpenPseudoTerminal() {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
        error_ = "already serving";
        return std::string();
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, path, sizeof path) != 0) {
        Fail("pseudo-terminal", errno);
        CloseDescriptor(master);
        return std::string();
    }
    ptySlaveFd_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (ptySlaveFd_ < 0 || ::tcgetattr(ptySlaveFd_, &raw) != 0) {
        Fail(std::string("open ") + path, errno);
        CloseDescriptor(master);
        CloseDescriptor(ptySlaveFd_);
        return std::string();
    }
    // Raw, so every byte passes unchanged in both directions, like a printer's serial line.
    ::cfmakeraw(&raw);
    ::tcsetattr(ptySlaveFd_, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    connectionFd_ = master;
    isTerminal_ = true;
    ++accepted_;
    Notify(StreamEvent::Kind::Connected);
    if (!StartWorker()) {
        CloseDescriptor(connectionFd_);
        CloseDescriptor(ptySlaveFd_);
        return std::string();
    }
    return path;
}

bool VirtualPrinter::StartWorker() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        Fail("eventfd", errno);
        return false;
    }
    stop_ = false;
    running_ = true;
    worker_ = std::thread(&VirtualPrinter::Serve, this);
    return true;
}

void VirtualPrinter::Stop() {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return;
        stop_ = true;
    }
    Wake();
    worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    CloseDescriptor(connectionFd_);
    CloseDescriptor(ptySlaveFd_);
    CloseDescriptor(listenFd_);
    CloseDescriptor(wakeFd_);
    delayed_.clear();
    outbox_.clear();
    events_.clear();
    scanner_.Reset();
    running_ = false;
    changed_.notify_all();
}

void VirtualPrinter::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void VirtualPrinter::Serve() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (!events_.empty()) {
            std::vector<StreamEvent> events;
            events.swap(events_);
            const StreamObserver observer = observer_;
            lock.unlock();
            if (observer)
                for (const StreamEvent& event : events) observer(event);
            lock.lock();
            continue;  // the observer may have changed what to watch
        }
        const Clock::time_point now = Clock::now();
        while (!delayed_.empty() && delayed_.front().due <= now) {
            outbox_.insert(outbox_.end(), delayed_.front().bytes.begin(),
                           delayed_.front().bytes.end());
            delayed_.pop_front();
        }
        if (connectionFd_ >= 0 && dropArmed_ && dropRemaining_ == 0) {
            dropArmed_ = false;
            EndConnection(dropReset_);
        }
        if (connectionFd_ >= 0 && !outbox_.empty()) FlushOutbox();

        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
        if (connectionFd_ >= 0) {
            fds[1].fd = connectionFd_;
            fds[1].events = static_cast<short>((reading_ ? POLLIN : 0) |
                                               (outbox_.empty() ? 0 : POLLOUT));
            // A second client is not taken now, but it is told of once.
            if (listenFd_ >= 0 && !waitingNoted_) {
                fds[2].fd = listenFd_;
                fds[2].events = POLLIN;
            }
        } else if (listenFd_ >= 0) {
            fds[1].fd = listenFd_;
            fds[1].events = POLLIN;
        }
        int timeoutMs = -1;
        if (!delayed_.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                delayed_.front().due - Clock::now());
            timeoutMs = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        const bool listening = connectionFd_ < 0;
        lock.unlock();
        const int ready = ::poll(fds, 3, timeoutMs);
        lock.lock();
        if (stop_) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            Fail("poll", errno);
            break;
        }
        if (fds[0].revents) {
            std::uint64_t value;
            while (::read(wakeFd_, &value, sizeof value) < 0 && errno == EINTR) {
            }
        }
        if (fds[2].revents && !waitingNoted_) {
            waitingNoted_ = true;
            Notify(StreamEvent::Kind::ClientWaiting);
        }
        if (!fds[1].revents) continue;
        if (listening) {
            AcceptConnection();
        } else if (connectionFd_ >= 0) {
            if (fds[1].revents & POLLOUT) FlushOutbox();
            if (connectionFd_ >= 0 && reading_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                ReadConnection();
            } else if (connectionFd_ >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
                EndConnection(false);  // gone while not reading
            }
        }
    }
}

void VirtualPrinter::AcceptConnection() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // the client gave up meanwhile
    connectionFd_ = fd;
    ++accepted_;
    Notify(StreamEvent::Kind::Connected);
    changed_.notify_all();
}

void VirtualPrinter::ReadConnection() {
    std::uint8_t buffer[65536];
    std::size_t wanted = sizeof buffer;
    if (readLimitArmed_) wanted = std::min(wanted, readRemaining_);
    const ssize_t n = ::read(connectionFd_, buffer, wanted);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        EndConnection(false);
        return;
    }
    std::size_t taken = static_cast<std::size_t>(n);
    bool drop = false;
    if (dropArmed_) {
        if (taken >= dropRemaining_) {
            taken = dropRemaining_;
            drop = true;
        } else {
            dropRemaining_ -= taken;
        }
    }
    if (recording_) received_.insert(received_.end(), buffer, buffer + taken);
    receivedCount_ += taken;
    Notify(StreamEvent::Kind::Bytes, buffer, taken);
    if (readLimitArmed_) {
        readRemaining_ -= std::min(readRemaining_, taken);
        if (readRemaining_ == 0) {
            readLimitArmed_ = false;
            reading_ = false;
        }
    }
    if (!silent_) {
        scanner_.Feed(buffer, taken,
                      [this](const PrinterRequestScanner::Request& request) { Answer(request); });
    }
    changed_.notify_all();
    if (drop) {
        dropArmed_ = false;
        EndConnection(dropReset_);
        return;
    }
    FlushOutbox();
}

void VirtualPrinter::Answer(const PrinterRequestScanner::Request& request) {
    switch (request.kind) {
    case PrinterRequestScanner::Kind::Status:
        outbox_.push_back(status_[static_cast<std::size_t>(request.statusNumber - 1)]);
        break;
    case PrinterRequestScanner::Kind::BufferState: {
        if (bufferDelay_.count() <= 0) {
            outbox_.push_back(bufferByte_);
            break;
        }
        DelayedReply reply{std::chrono::steady_clock::now() + bufferDelay_, {bufferByte_}};
        auto at = std::upper_bound(
            delayed_.begin(), delayed_.end(), reply.due,
            [](std::chrono::steady_clock::time_point due, const DelayedReply& r) { return due < r.due; });
        delayed_.insert(at, std::move(reply));
        break;
    }
    case PrinterRequestScanner::Kind::PrintResult:
        outbox_.insert(outbox_.end(), {0x37, printResult_, request.index[0], request.index[1],
                                       request.index[2], request.index[3], printTrailer_});
        break;
    }
}

void VirtualPrinter::FlushOutbox() {
    while (!outbox_.empty() && connectionFd_ >= 0) {
        const ssize_t n = isTerminal_
                              ? ::write(connectionFd_, outbox_.data(), outbox_.size())
                              : ::send(connectionFd_, outbox_.data(), outbox_.size(),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outbox_.erase(outbox_.begin(), outbox_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        EndConnection(false);
    }
}

void VirtualPrinter::EndConnection(bool reset) {
    if (connectionFd_ < 0) return;
    if (reset && !isTerminal_) {
        linger abort{};
        abort.l_onoff = 1;
        abort.l_linger = 0;
        ::setsockopt(connectionFd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    CloseDescriptor(connectionFd_);
    CloseDescriptor(ptySlaveFd_);  // a pseudo-terminal drop looks like an unplugged device
    scanner_.Reset();
    delayed_.clear();
    outbox_.clear();
    dropArmed_ = false;  // a drop meant for this connection never hits the next one
    readLimitArmed_ = false;
    waitingNoted_ = false;
    ++ended_;
    Notify(StreamEvent::Kind::Disconnected);
    changed_.notify_all();
}

void VirtualPrinter::Notify(StreamEvent::Kind kind, const std::uint8_t* bytes, std::size_t size) {
    if (!observer_) return;
    StreamEvent event{kind, accepted_, {}};
    if (bytes) event.bytes.assign(bytes, bytes + size);
    events_.push_back(std::move(event));
}

void VirtualPrinter::StopReadingAfter(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readLimitArmed_ = bytes > 0;
        readRemaining_ = bytes;
        reading_ = bytes > 0;
    }
    Wake();
}

void VirtualPrinter::SetStreamObserver(StreamObserver observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void VirtualPrinter::SetStatusBytes(std::array<std::uint8_t, 4> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = bytes;
}

void VirtualPrinter::SetBufferReply(std::uint8_t byte, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    bufferByte_ = byte;
    bufferDelay_ = delay;
}

void VirtualPrinter::SetPrintResult(std::uint8_t result, std::uint8_t trailer) {
    std::lock_guard<std::mutex> lock(mutex_);
    printResult_ = result;
    printTrailer_ = trailer;
}

void VirtualPrinter::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void VirtualPrinter::SetReading(bool reading) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reading_ = reading;
    }
    Wake();  // the worker watches a different set of events now
}

void VirtualPrinter::DropConnectionAfter(std::size_t bytes, bool reset) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropArmed_ = true;
        dropRemaining_ = bytes;
        dropReset_ = reset;
    }
    Wake();
}

bool VirtualPrinter::Transmit(const std::vector<std::uint8_t>& bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connectionFd_ < 0) return false;
        outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
    }
    Wake();  // the worker sends, watching for room as the client reads
    return true;
}

void VirtualPrinter::SetRecording(bool recording) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = recording;
}

std::vector<std::uint8_t> VirtualPrinter::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::uint8_t> VirtualPrinter::ReceivedSince(std::size_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset >= received_.size()) return {};
    return std::vector<std::uint8_t>(received_.begin() + static_cast<std::ptrdiff_t>(offset),
                                     received_.end());
}

std::size_t VirtualPrinter::ReceivedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return receivedCount_;
}

void VirtualPrinter::ClearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    receivedCount_ = 0;
}

bool VirtualPrinter::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return receivedCount_ >= count; });
}

int VirtualPrinter::ConnectionsAccepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

bool VirtualPrinter::WaitForConnectionsAccepted(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

int VirtualPrinter::ConnectionsEnded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
}

bool VirtualPrinter::WaitForConnectionsEnded(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_ >= count; });
}
