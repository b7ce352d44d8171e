/*
 * Implements the socket half shared by the TCP and UDP ports around one PolledDescriptor.
 * CreateSocket makes a non-blocking, close-on-exec IPv4 socket and hands it to the descriptor.
 * Bind and the option setters borrow the descriptor through a PolledDescriptor::Use guard and
 * treat an empty guard as a closed port. Every failure leaves its prefixed reason in error_. Close
 * runs in a fixed order: stop flag, begin close, join the reader, then finish the close with
 * FinishSending. The send and receive time-outs live in atomics that the transport's waits read.
 */
#include "io/posix/VKSocketIO_posix.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

// Threads stop before the socket is released, so no reader is still waiting on the descriptor.
VKSocketIO_posix::~VKSocketIO_posix() {
    StopThreads();
    socket_.Close();
}

bool VKSocketIO_posix::IsOpen() { return socket_.IsValid(); }

void VKSocketIO_posix::Close() {
    // The cancel flag goes up before the socket starts closing, so the reader takes the wake
    // for a stop and not for a broken connection.
    RequestReaderStop();
    socket_.BeginClose();
    // The reader is joined only after BeginClose has woken the waits, so a reader blocked in a
    // poll can return.
    StopReader();
    // FinishSending sees the descriptor last, once no other call holds it, right before it is
    // released.
    socket_.FinishClose([this](int fd) { FinishSending(fd); });
}

// Datagrams have nothing to deliver at close; the TCP client overrides this.
void VKSocketIO_posix::FinishSending(int) {}

void VKSocketIO_posix::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void VKSocketIO_posix::InterruptRead() { socket_.Interrupt(); }

void VKSocketIO_posix::Cancel() {
    VKThreadIO::Cancel();
    // Besides the base cancel, this wakes a send waiting in WaitFor for room.
    socket_.WakeCancelled();
}

int VKSocketIO_posix::SocketDescriptor() {
    PolledDescriptor::Use use(socket_);
    // An empty guard means the port is closed.
    return use ? use.Fd() : -1;
}

bool VKSocketIO_posix::CreateSocket(int type) {
    // Reopening first closes the previous socket, with its reader.
    if (IsOpen()) Close();
    // Any type other than SOCK_STREAM gets the UDP protocol.
    const int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0 || !socket_.Adopt(fd)) {
        // Either failure, creating or adopting, is reported under "socket" with errno.
        error_.SetFromErrno("socket", errno);
        return false;
    }
    error_.Clear();
    // A new socket starts without the loss flag of the previous close.
    lostAtClose_.store(false);
    return true;
}

void VKSocketIO_posix::ReleaseSocket() { socket_.Close(); }

sockaddr_in VKSocketIO_posix::PeerAddress(std::uint32_t address, unsigned short port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return peer;
}

bool VKSocketIO_posix::StartReaderOrRelease(const char* what) {
    SetChunkSize(kMaxChunk);
    if (!StartReader()) {
        error_.Set(std::string(what) + ": no reader thread could be started");
        // Releasing here makes IsOpen read false after a failed start.
        ReleaseSocket();
        return false;
    }
    return true;
}

bool VKSocketIO_posix::WaitUntilReadable(int fd, int waitMs, const std::atomic<bool>* cancel,
                                         const char* what, int* result) {
    switch (socket_.WaitFor(fd, POLLIN, waitMs, cancel)) {
    case PolledDescriptor::WaitResult::Ready:
        return true;
    case PolledDescriptor::WaitResult::TimedOut:
    // A time-out and an interrupt both end the receive with 0 bytes and no error text.
    case PolledDescriptor::WaitResult::Interrupted:
        *result = 0;
        return false;
    case PolledDescriptor::WaitResult::Failed:
        error_.SetFromErrno(std::string(what) + ": poll", errno);
        *result = -1;
        return false;
    // A closing port falls through to -1 and leaves error_ as it is.
    case PolledDescriptor::WaitResult::Closing:
        break;
    }
    *result = -1;
    return false;
}

int VKSocketIO_posix::PollLimit(unsigned milliseconds) {
    // For example, 0 and 4000000000 give -1, poll's "no limit", while 5000 stays 5000.
    if (milliseconds == 0 || milliseconds > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(milliseconds);
}

bool VKSocketIO_posix::ParseIPv4(const char* text, std::uint32_t* address) {
    if (!text || !*text) {
        *address = htonl(INADDR_ANY);
        return true;
    }
    in_addr parsed{};
    // inet_pton returns 1 only for a valid dotted IPv4 address.
    if (inet_pton(AF_INET, text, &parsed) != 1) return false;
    *address = parsed.s_addr;
    return true;
}

std::string VKSocketIO_posix::Describe(std::uint32_t address, unsigned short port) {
    // If inet_ntop fails, the text stays "?".
    char text[INET_ADDRSTRLEN] = "?";
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port);
}

bool VKSocketIO_posix::SetOption(int level, int name, const void* value, unsigned size,
                                 const char* what) {
    PolledDescriptor::Use use(socket_);
    if (!use) {
        error_.Set(std::string(what) + ": the socket is not open");
        return false;
    }
    if (::setsockopt(use.Fd(), level, name, value, size) != 0) {
        error_.SetFromErrno(what, errno);
        return false;
    }
    return true;
}

bool VKSocketIO_posix::Bind(const char* address, unsigned short port) {
    // The port is converted to network order here, and ParseIPv4 fills the address.
    sockaddr_in local = PeerAddress(0, port);
    if (!ParseIPv4(address, &local.sin_addr.s_addr)) {
        // The address is non-null here, because a null one parses as any.
        error_.Set(std::string("bind: not an IPv4 address: ") + address);
        return false;
    }
    PolledDescriptor::Use use(socket_);
    if (!use) {
        error_.Set("bind: the socket is not open");
        return false;
    }
    if (::bind(use.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error_.SetFromErrno("bind " + Describe(local.sin_addr.s_addr, port), errno);
        return false;
    }
    return true;
}

bool VKSocketIO_posix::SetLinger(bool on, int seconds) {
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = static_cast<unsigned short>(seconds);
    return SetOption(SOL_SOCKET, SO_LINGER, &value, sizeof value, "SO_LINGER");
}

bool VKSocketIO_posix::SetReuseAddress(bool on) {
    const int value = on ? 1 : 0;
    return SetOption(SOL_SOCKET, SO_REUSEADDR, &value, sizeof value, "SO_REUSEADDR");
}

bool VKSocketIO_posix::SetSendBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes, "SO_SNDBUF");
}

bool VKSocketIO_posix::SetReceiveBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes, "SO_RCVBUF");
}

namespace {
timeval TimevalOf(unsigned milliseconds) {
    timeval value{};
    // For example, 1500 ms gives tv_sec 1 and tv_usec 500000.
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return value;
}
}  // namespace

// The socket is non-blocking, so the system option itself has no effect: the value is kept
// for the waits of Recv and RecvFrom, and set on the socket so it can be read back.
bool VKSocketIO_posix::SetReceiveTimeout(unsigned milliseconds) {
    const timeval value = TimevalOf(milliseconds);
    if (!SetOption(SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value, "SO_RCVTIMEO")) return false;
    // The value is kept only after the socket took the option.
    receiveTimeoutMs_.store(milliseconds);
    return true;
}

bool VKSocketIO_posix::SetSendTimeout(unsigned milliseconds) {
    const timeval value = TimevalOf(milliseconds);
    if (!SetOption(SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value, "SO_SNDTIMEO")) return false;
    sendTimeoutMs_.store(milliseconds);
    return true;
}
