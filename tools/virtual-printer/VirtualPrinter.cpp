/*
 * Plays a receipt printer on a loopback TCP port or a pseudo-terminal, so a sender can be tested
 * against answers and failures it controls. ListenTcp or OpenPseudoTerminal starts one worker
 * thread running Serve, and Stop joins it. The worker polls an eventfd, the listening socket and
 * each client, then reads, records and counts bytes and answers the requests each connection's
 * scanner finds. All shared state is guarded by mutex_: setters change it under the lock and then
 * Wake the worker so poll returns and rebuilds its watch set, while changed_ releases the Wait
 * callers after each read, accept or end.
 */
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

// Always leaves -1, so closing twice or closing a descriptor never opened does nothing, and fd >=
// 0 everywhere else means open.
void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

VirtualPrinter::VirtualPrinter() = default;

// Stop returns at once when nothing is serving, so destroying an idle printer only frees its
// members.
VirtualPrinter::~VirtualPrinter() { Stop(); }

// Callers hold mutex_, which also guards error_ for LastError.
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

// Locks lifecycle_ before mutex_, the same order as Stop, so a start cannot overlap a join in
// progress. Returns the bound port, or 0 with error_ set on any failure.
unsigned short VirtualPrinter::ListenTcp(unsigned short port) {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    // A second start would overwrite descriptors the running worker polls.
    if (running_) {
        error_ = "already serving";
        return 0;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        Fail("socket", errno);
        return 0;
    }
    // Lets the port be bound again while connections from an earlier run are still closing.
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (next_.readLimitArmed || ruleStopReading_) {
        // A printer that will stop reading has a printer's small buffer: without this the
        // system's buffer grows while the first bytes are read quickly and may swallow the
        // rest of the job, which then looks taken to the sender. Set before listening, so
        // every connection starts with it.
        const int buffer = kStalledReceiveBuffer;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only loopback clients can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    // getsockname reads back the port actually bound, so asking for port 0 returns the port the
    // system picked.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        Fail("listen on 127.0.0.1:" + std::to_string(port), errno);
        CloseDescriptor(listenFd_);
        return 0;
    }
    port_ = ntohs(address.sin_port);
    // Selects send() with MSG_NOSIGNAL, idle timeouts and reset drops, which apply to sockets
    // only.
    isTerminal_ = false;
    // On failure the listening socket is closed, so nothing is left half-open; StartWorker has set
    // error_.
    if (!StartWorker()) {
        CloseDescriptor(listenFd_);
        return 0;
    }
    return port_;
}

// Returns the slave path a client should open, or an empty string with error_ set; the master side
// becomes the only connection.
std::string VirtualPrinter::OpenPseudoTerminal() {
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
        error_ = "already serving";
        return std::string();
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128] = {};
    // ptsname_r writes the slave path into path; any failing step closes the master.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, path, sizeof path) != 0) {
        Fail("pseudo-terminal", errno);
        CloseDescriptor(master);
        return std::string();
    }
    // The printer keeps its own slave descriptor open so the raw settings stay in place;
    // EndConnection closes it to look unplugged.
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
    isTerminal_ = true;
    // The master gets a connection number and the pending one-off settings from next_, like an
    // accepted client.
    Adopt(master);
    if (!StartWorker()) {
        // Undoes Adopt and closes the slave, so a later call can start afresh.
        for (auto& connection : connections_) CloseDescriptor(connection->fd);
        connections_.clear();
        CloseDescriptor(ptySlaveFd_);
        return std::string();
    }
    return path;
}

// Called with mutex_ held, so the new thread's first lock in Serve waits until the caller returns.
// Clearing stop_ lets a stopped printer serve again.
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

// Sets stop_ under the lock, then wakes and joins without it, because the worker must take mutex_
// after poll to see stop_ and exit.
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
    for (auto& connection : connections_) CloseDescriptor(connection->fd);
    connections_.clear();
    CloseDescriptor(ptySlaveFd_);
    CloseDescriptor(listenFd_);
    CloseDescriptor(wakeFd_);
    // Observer events not yet delivered are discarded.
    events_.clear();
    running_ = false;
    // Lets Wait callers re-check their counts now that serving has ended.
    changed_.notify_all();
}

// Adds to the eventfd counter so a poll in progress returns. A failed write other than EINTR is
// ignored; a counter that cannot grow already has a wake pending.
void VirtualPrinter::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// The newest open connection: closed ones keep fd -1 in the list until Serve erases them.
VirtualPrinter::Connection* VirtualPrinter::Current() {
    for (auto at = connections_.rbegin(); at != connections_.rend(); ++at)
        if ((*at)->fd >= 0) return at->get();
    return nullptr;
}

// Called with mutex_ held. next_ holds settings made while no client was open: the one-off drop
// and read limit are copied then disarmed, while reading is copied and kept. Rules then override
// for every connection; with ruleStopReadingAfter_ 0 the client is never read at all, with 100 it
// is read until 100 bytes.
VirtualPrinter::Connection& VirtualPrinter::Adopt(int fd) {
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->number = ++accepted_;
    connection->reading = next_.reading;
    // One-off settings made while no client was open belong to this client alone.
    connection->dropArmed = next_.dropArmed;
    connection->dropReset = next_.dropReset;
    connection->dropRemaining = next_.dropRemaining;
    connection->readLimitArmed = next_.readLimitArmed;
    connection->readRemaining = next_.readRemaining;
    next_.dropArmed = next_.readLimitArmed = false;
    if (ruleDrop_) {
        connection->dropArmed = true;
        connection->dropReset = false;
        connection->dropRemaining = ruleDropAfter_;
    }
    if (ruleStopReading_) {
        connection->readLimitArmed = ruleStopReadingAfter_ > 0;
        connection->readRemaining = ruleStopReadingAfter_;
        connection->reading = ruleStopReadingAfter_ > 0;
    }
    // The idle timeout counts from the moment of connecting until the first byte arrives.
    connection->lastHeard = std::chrono::steady_clock::now();
    connections_.push_back(std::move(connection));
    Notify(StreamEvent::Kind::Connected, connections_.back()->number);
    changed_.notify_all();
    return *connections_.back();
}

// Each pass delivers queued events, moves due replies, ends dropped or idle clients, flushes
// output, erases closed connections, then polls unlocked and handles what is ready.
void VirtualPrinter::Serve() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    while (!stop_) {
        // Events are delivered with the lock released so the observer may call the setters; the
        // copy of observer_ keeps the callback fixed during delivery.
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
        Clock::time_point wakeAt = Clock::time_point::max();
        for (auto& owned : connections_) {
            Connection& connection = *owned;
            // delayed is kept sorted by due time, so taking from the front moves every due reply
            // in order.
            while (connection.fd >= 0 && !connection.delayed.empty() &&
                   connection.delayed.front().due <= now) {
                connection.outbox.insert(connection.outbox.end(), connection.delayed.front().bytes.begin(),
                                         connection.delayed.front().bytes.end());
                connection.delayed.pop_front();
            }
            // A drop armed with nothing left to read, as after DropConnectionAfter(0), ends the
            // client on this pass without waiting for a byte.
            if (connection.fd >= 0 && connection.dropArmed && connection.dropRemaining == 0) {
                connection.dropArmed = false;
                EndConnection(connection, connection.dropReset);
            }
            // The earliest idle deadline becomes the poll timeout: with 2000 ms and 500 ms since
            // the last byte, the worker wakes in 1500 ms.
            if (connection.fd >= 0 && idleTimeout_.count() > 0 && !isTerminal_) {
                if (now - connection.lastHeard >= idleTimeout_)
                    EndConnection(connection, false, true);
                else
                    wakeAt = std::min(wakeAt, connection.lastHeard + idleTimeout_);
            }
            if (connection.fd >= 0 && !connection.outbox.empty()) FlushOutbox(connection);
            if (connection.fd >= 0 && !connection.delayed.empty())
                wakeAt = std::min(wakeAt, connection.delayed.front().due);
        }
        // Erased only after the loop, so the references held inside it stay valid.
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [](const std::unique_ptr<Connection>& c) { return c->fd < 0; }),
                           connections_.end());
        // Connections ended in this pass queued Disconnected events; deliver them before sleeping.
        if (!events_.empty()) continue;

        // Slot 0 is the eventfd and polled[0] is null, so fds[i] always belongs to polled[i]; the
        // listening socket, when watched, is last.
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        polled.assign(1, nullptr);
        for (auto& owned : connections_) {
            // Without POLLIN a stalled printer leaves bytes in the kernel so the sender backs up;
            // POLLOUT only when output is pending, or poll would return at once forever.
            const short events = static_cast<short>((owned->reading ? POLLIN : 0) |
                                                    (owned->outbox.empty() ? 0 : POLLOUT));
            fds.push_back(pollfd{owned->fd, events, 0});
            polled.push_back(owned.get());
        }
        // With no room the listener is watched only until one ClientWaiting is noted, since a
        // pending connection would otherwise keep poll returning immediately; EndConnection clears
        // the note.
        const bool room = static_cast<int>(connections_.size()) < maxClients_;
        // A client beyond the limit is not taken now, but it is told of once.
        const bool watchListen = listenFd_ >= 0 && (room || !waitingNoted_);
        if (watchListen) fds.push_back(pollfd{listenFd_, POLLIN, 0});
        int timeoutMs = -1;
        if (wakeAt != Clock::time_point::max()) {
            // Rounding up keeps poll from waking a millisecond early and spinning; past deadlines
            // clamp to 0 and long ones fit an int.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now());
            timeoutMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
        }
        lock.unlock();
        // Unlocked so setters and Wait callers can run meanwhile; Wake cuts the wait short.
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        lock.lock();
        if (stop_) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            Fail("poll", errno);
            break;
        }
        // Reading the eventfd resets its counter, so the next poll sleeps again.
        if (fds[0].revents) {
            std::uint64_t value;
            while (::read(wakeFd_, &value, sizeof value) < 0 && errno == EINTR) {
            }
        }
        for (std::size_t i = 1; i < polled.size(); ++i) {
            Connection& connection = *polled[i];
            const short revents = fds[i].revents;
            // An earlier step in this pass may already have closed this connection.
            if (!revents || connection.fd < 0) continue;
            if (revents & POLLOUT) FlushOutbox(connection);
            // Reading on hang-up too lets the last bytes in and then read returns 0 and ends the
            // client.
            if (connection.fd >= 0 && connection.reading && (revents & (POLLIN | POLLHUP | POLLERR))) {
                ReadConnection(connection);
            } else if (connection.fd >= 0 && (revents & (POLLHUP | POLLERR | POLLNVAL))) {
                EndConnection(connection, false);  // gone while not reading
            }
        }
        // fds.back() is the listening slot only when watchListen added it.
        if (watchListen && fds.back().revents) {
            if (room) {
                AcceptConnection();
            } else if (!waitingNoted_) {
                waitingNoted_ = true;
                const Connection* current = Current();
                // Carries the current client's number, or the last accepted one when none is open.
                Notify(StreamEvent::Kind::ClientWaiting, current ? current->number : accepted_);
            }
        }
    }
}

void VirtualPrinter::AcceptConnection() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Non-blocking, so a vanished pending client costs nothing.
    if (fd < 0) return;  // the client gave up meanwhile
    Adopt(fd);
}

// One read per call, at most 64 KiB, or less when a read limit is armed: with readRemaining 10 at
// most 10 bytes are read and the rest stays in the kernel.
void VirtualPrinter::ReadConnection(Connection& connection) {
    std::uint8_t buffer[65536];
    std::size_t wanted = sizeof buffer;
    if (connection.readLimitArmed) wanted = std::min(wanted, connection.readRemaining);
    const ssize_t n = ::read(connection.fd, buffer, wanted);
    // Nothing to read now; 0 means end of stream and any other error ends the client too.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        EndConnection(connection, false);
        return;
    }
    connection.lastHeard = std::chrono::steady_clock::now();
    std::size_t taken = static_cast<std::size_t>(n);
    bool drop = false;
    // Bytes past the drop point in this read are discarded: with dropRemaining 100 and 150 read,
    // 100 count as received and the client ends after they are handled.
    if (connection.dropArmed) {
        if (taken >= connection.dropRemaining) {
            taken = connection.dropRemaining;
            drop = true;
        } else {
            connection.dropRemaining -= taken;
        }
    }
    // At most recordLimit_ bytes are kept per connection, but receivedCount_ counts every taken
    // byte, recorded or not.
    if (recording_ && connection.recorded < recordLimit_) {
        const std::size_t kept = std::min(taken, recordLimit_ - connection.recorded);
        received_.insert(received_.end(), buffer, buffer + kept);
        connection.recorded += kept;
    }
    receivedCount_ += taken;
    Notify(StreamEvent::Kind::Bytes, connection.number, buffer, taken);
    // With one client allowed and no rule, next_ stops reading too, so a reconnecting client finds
    // the printer still stalled.
    if (connection.readLimitArmed) {
        connection.readRemaining -= std::min(connection.readRemaining, taken);
        if (connection.readRemaining == 0) {
            connection.readLimitArmed = false;
            connection.reading = false;
            if (maxClients_ == 1 && !ruleStopReading_) next_.reading = false;
        }
    }
    // Silent printers answer nothing, and the scanner is not fed, so a partial request does not
    // advance.
    if (!silent_) {
        // Answer only fills outbox or delayed; the FlushOutbox below or a later pass sends it.
        connection.scanner.Feed(buffer, taken, [this, &connection](const PrinterRequestScanner::Request& request) {
            Answer(connection, request);
        });
    }
    // Waiters see the new bytes before a drop ends the connection.
    changed_.notify_all();
    if (drop) {
        connection.dropArmed = false;
        EndConnection(connection, connection.dropReset);
        return;
    }
    // Sends answers now where the socket has room; the rest waits for POLLOUT.
    FlushOutbox(connection);
}

void VirtualPrinter::Answer(Connection& connection, const PrinterRequestScanner::Request& request) {
    switch (request.kind) {
    case PrinterRequestScanner::Kind::Status:
        // The scanner only yields status numbers 1 to 4, so the index is 0 to 3.
        connection.outbox.push_back(status_[static_cast<std::size_t>(request.statusNumber - 1)]);
        break;
    case PrinterRequestScanner::Kind::BufferState: {
        if (bufferDelay_.count() <= 0) {
            connection.outbox.push_back(bufferByte_);
            break;
        }
        // Inserted after every reply due no later, keeping due order and first-in order for equal
        // times; Serve sends it once due.
        DelayedReply reply{std::chrono::steady_clock::now() + bufferDelay_, {bufferByte_}};
        auto at = std::upper_bound(
            connection.delayed.begin(), connection.delayed.end(), reply.due,
            [](std::chrono::steady_clock::time_point due, const DelayedReply& r) { return due < r.due; });
        connection.delayed.insert(at, std::move(reply));
        break;
    }
    case PrinterRequestScanner::Kind::PrintResult:
        // Seven bytes: 0x37, the result, the four index bytes as received, low byte first, and the
        // trailer.
        connection.outbox.insert(connection.outbox.end(),
                                 {0x37, printResult_, request.index[0], request.index[1],
                                  request.index[2], request.index[3], printTrailer_});
        break;
    }
}

// Partial writes remove only the bytes sent; would-block leaves the rest for POLLOUT. The
// pseudo-terminal needs write(), while send() with MSG_NOSIGNAL keeps a gone peer from raising
// SIGPIPE. A 0 return or other error ends the client, which clears outbox and ends the loop.
void VirtualPrinter::FlushOutbox(Connection& connection) {
    while (!connection.outbox.empty() && connection.fd >= 0) {
        const ssize_t n = isTerminal_
                              ? ::write(connection.fd, connection.outbox.data(), connection.outbox.size())
                              : ::send(connection.fd, connection.outbox.data(), connection.outbox.size(),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.outbox.erase(connection.outbox.begin(), connection.outbox.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        EndConnection(connection, false);
    }
}

// Repeated calls do nothing once fd is -1. A reset sets a zero linger, so close sends a reset
// instead of a normal close.
void VirtualPrinter::EndConnection(Connection& connection, bool reset, bool idle) {
    if (connection.fd < 0) return;
    if (reset && !isTerminal_) {
        linger abort{};
        abort.l_onoff = 1;
        abort.l_linger = 0;
        ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    CloseDescriptor(connection.fd);
    if (isTerminal_) CloseDescriptor(ptySlaveFd_);  // a pseudo-terminal drop looks like an unplugged device
    connection.scanner.Reset();
    connection.delayed.clear();
    connection.outbox.clear();
    connection.dropArmed = false;  // a drop meant for this connection never hits the next one
    connection.readLimitArmed = false;
    // A slot is free again, so a client beyond the limit may be noted once more.
    waitingNoted_ = false;
    ++ended_;
    Notify(StreamEvent::Kind::Disconnected, connection.number, nullptr, 0, idle);
    changed_.notify_all();
}

// Called with mutex_ held; without an observer nothing is queued, so earlier events are not
// replayed when one is set later. Serve delivers the queue.
void VirtualPrinter::Notify(StreamEvent::Kind kind, int connection, const std::uint8_t* bytes,
                            std::size_t size, bool idle) {
    if (!observer_) return;
    StreamEvent event{kind, connection, {}};
    event.idle = idle;
    if (bytes) event.bytes.assign(bytes, bytes + size);
    events_.push_back(std::move(event));
}

// Applies to the current client, or to the next one when none is open; 0 stops reading at once.
// With one client allowed, later clients inherit it.
void VirtualPrinter::StopReadingAfter(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Connection* target = Current();
        if (!target) target = &next_;
        target->readLimitArmed = bytes > 0;
        target->readRemaining = bytes;
        target->reading = bytes > 0;
        if (maxClients_ == 1) next_.reading = bytes > 0;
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

// Applies to every open client and to those still to come.
void VirtualPrinter::SetReading(bool reading) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& connection : connections_) connection->reading = reading;
        next_.reading = reading;
    }
    Wake();  // the worker watches a different set of events now
}

// Targets the current client or the next one; 0 bytes drops on the worker's next pass.
void VirtualPrinter::DropConnectionAfter(std::size_t bytes, bool reset) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Connection* target = Current();
        if (!target) target = &next_;
        target->dropArmed = true;
        target->dropRemaining = bytes;
        target->dropReset = reset;
    }
    Wake();
}

// False when no client is open. The bytes are queued, not yet sent, when this returns.
bool VirtualPrinter::Transmit(const std::vector<std::uint8_t>& bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Connection* current = Current();
        // A client whose connect completed may still wait to be taken: take it now, so that
        // a caller who just connected is connected here too.
        if (!current && listenFd_ >= 0 && static_cast<int>(connections_.size()) < maxClients_) {
            AcceptConnection();
            current = Current();
        }
        if (!current) return false;
        current->outbox.insert(current->outbox.end(), bytes.begin(), bytes.end());
    }
    Wake();  // the worker sends, watching for room as the client reads
    return true;
}

void VirtualPrinter::SetRecording(bool recording) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = recording;
}

void VirtualPrinter::SetRecordLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLimit_ = bytes;
}

void VirtualPrinter::SetMaxClients(int clients) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only gates new accepts: lowering it leaves open clients connected.
    maxClients_ = std::clamp(clients, 1, kMaxClients);
}

void VirtualPrinter::SetIdleTimeout(std::chrono::milliseconds timeout) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Negative values become 0, which turns the idle timeout off.
        idleTimeout_ = std::max(timeout, std::chrono::milliseconds(0));
    }
    Wake();
}

// Applied by Adopt to each later connection; open ones keep their settings. A stop-reading rule
// also shrinks the receive buffer at ListenTcp.
void VirtualPrinter::SetConnectionRules(bool drop, std::size_t dropAfter, bool stopReading,
                                        std::size_t stopReadingAfter) {
    std::lock_guard<std::mutex> lock(mutex_);
    ruleDrop_ = drop;
    ruleDropAfter_ = dropAfter;
    ruleStopReading_ = stopReading;
    ruleStopReadingAfter_ = stopReadingAfter;
}

std::vector<std::uint8_t> VirtualPrinter::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// The offset counts recorded bytes since the last ClearReceived; one past the end gives an empty
// vector.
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
    // The per-connection record limit counts afresh from here.
    for (auto& connection : connections_) connection->recorded = 0;
}

// Counts bytes taken, recorded or not; false when the timeout passes first.
bool VirtualPrinter::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return receivedCount_ >= count; });
}

int VirtualPrinter::ConnectionsAccepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

// Accepted counts only grow until the object goes, so waiting for a count already reached returns
// true at once.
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
