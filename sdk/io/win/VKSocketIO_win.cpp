/*
 * Wraps a Winsock IPv4 socket held in an EventedSocket. The constructor starts Winsock and the
 * destructor ends it; CreateSocket makes an overlapped TCP or UDP socket and hands it to socket_.
 * The option setters, Bind and the wait helper reach the socket through EventedSocket::Use and
 * keep failures in error_ with the socket error's reason. Close raises the reader's cancel flag,
 * begins closing the socket, stops the reader and only then finishes the close. Time-outs are kept
 * as milliseconds and turned into limits and end ticks by WaitLimit, EndTickOf and LeftOf.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "io/win/VKSocketIO_win.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"

namespace {

// EventedSocket's handle holds a SOCKET value; this turns it back for Winsock calls.
SOCKET AsSocket(EventedSocket::Handle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

VKSocketIO_win::VKSocketIO_win() {
    WSADATA data{};
    // Each successful WSAStartup needs one WSACleanup, so the flag tells the destructor whether to
    // call it.
    winsockStarted_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!winsockStarted_)
        DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Unable to load Winsock\n");
}

VKSocketIO_win::~VKSocketIO_win() {
    // Threads stop and the socket closes before Winsock is cleaned up, while its calls still work.
    StopThreads();
    socket_.Close();
    if (winsockStarted_) ::WSACleanup();
}

bool VKSocketIO_win::IsOpen() { return socket_.IsValid(); }

void VKSocketIO_win::Close() {
    // The cancel flag goes up before the socket starts closing, so the reader takes the wake
    // for a stop and not for a broken connection.
    RequestReaderStop();
    socket_.BeginClose();
    StopReader();
    // The finishing step gets the socket handle; on this platform FinishSending does nothing with
    // it.
    socket_.FinishClose([this](EventedSocket::Handle socket) { FinishSending(socket); });
}

void VKSocketIO_win::FinishSending(std::uintptr_t) {}

void VKSocketIO_win::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void VKSocketIO_win::InterruptRead() { socket_.Interrupt(); }

void VKSocketIO_win::Cancel() {
    // The base's flag goes up first, then the socket is woken so a waiting reader sees it.
    VKThreadIO::Cancel();
    socket_.WakeCancelled();
}

std::intptr_t VKSocketIO_win::SocketDescriptor() {
    EventedSocket::Use use(socket_);
    // -1 when no socket is held.
    return use ? static_cast<std::intptr_t>(use.Socket()) : -1;
}

void VKSocketIO_win::KeepSocketError(const std::string& what, int error) {
    const FailureMeaning meaning = FailureReasons::OfSocketError(error);
    error_.Set(meaning.code, what + ": " + meaning.reason);
}

bool VKSocketIO_win::CreateSocket(int type) {
    // Any open socket is closed first; only SOCK_STREAM gets TCP, every other type is given UDP.
    if (IsOpen()) Close();
    const int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    const SOCKET made = ::WSASocketW(AF_INET, type, protocol, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET) {
        KeepSocketError("socket", ::WSAGetLastError());
        return false;
    }
    int failure = 0;
    if (!socket_.Adopt(static_cast<EventedSocket::Handle>(made), &failure)) {
        KeepSocketError("socket", failure);
        return false;
    }
    // Reset only on success, so a new socket starts without the previous failure or lost-at-close
    // mark.
    error_.Clear();
    lostAtClose_.store(false);
    return true;
}

void VKSocketIO_win::ReleaseSocket() { socket_.Close(); }

// The address is taken as already in network order; only the port is converted, so 9100 is stored
// through htons.
void VKSocketIO_win::FillPeer(sockaddr_in* peer, std::uint32_t address, unsigned short port) {
    *peer = sockaddr_in{};
    peer->sin_family = AF_INET;
    peer->sin_addr.s_addr = address;
    peer->sin_port = htons(port);
}

bool VKSocketIO_win::StartReaderOrRelease(const char* what) {
    SetChunkSize(kMaxChunk);
    // On failure the socket is released, so no socket stays open without a reader.
    if (!StartReader()) {
        error_.Set(std::string(what) + ": no reader thread could be started");
        ReleaseSocket();
        return false;
    }
    return true;
}

// True only when readable; a time-out or interruption gives 0, a failure gives -1 with its reason
// kept, and closing gives -1 without a new reason.
bool VKSocketIO_win::WaitUntilReadable(int waitMs, const std::atomic<bool>* cancel,
                                       const char* what, int* result) {
    int failure = 0;
    switch (socket_.WaitFor(EventedSocket::Need::Read, waitMs, cancel, {nullptr, 0}, &failure)) {
    case EventedSocket::WaitResult::Ready:
        return true;
    case EventedSocket::WaitResult::TimedOut:
    case EventedSocket::WaitResult::Interrupted:
        *result = 0;
        return false;
    case EventedSocket::WaitResult::Failed:
        KeepSocketError(std::string(what) + ": wait", failure);
        *result = -1;
        return false;
    case EventedSocket::WaitResult::Closing:
        break;
    }
    *result = -1;
    return false;
}

int VKSocketIO_win::WaitLimit(unsigned milliseconds) {
    // Zero and values above INT_MAX mean no limit (-1); 5000 stays 5000.
    if (milliseconds == 0 || milliseconds > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(milliseconds);
}

std::uint64_t VKSocketIO_win::EndTickOf(int limitMs) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    // A negative limit adds nothing, so EndTickOf(0) is the current tick.
    return static_cast<std::uint64_t>(now) + static_cast<std::uint64_t>(limitMs < 0 ? 0 : limitMs);
}

// -1 for no limit, otherwise what remains and 0 once passed: end 10500 at tick 10200 leaves 300.
int VKSocketIO_win::LeftOf(int limitMs, std::uint64_t endTick) {
    if (limitMs < 0) return -1;
    const std::uint64_t now = EndTickOf(0);
    return endTick > now ? static_cast<int>(endTick - now) : 0;
}

bool VKSocketIO_win::ParseIPv4(const char* text, std::uint32_t* address) {
    // A null or empty text means any local address.
    if (!text || !*text) {
        *address = htonl(INADDR_ANY);
        return true;
    }
    // Four decimal octets and nothing else, as inet_pton takes them: inet_addr would also
    // take "10.1" or octal parts, and cannot tell 255.255.255.255 from a failure.
    unsigned char octets[4];
    const char* at = text;
    for (int part = 0; part < 4; ++part) {
        // Each part after the first must follow a dot.
        if (part > 0 && *at++ != '.') return false;
        unsigned value = 0;
        int digits = 0;
        while (*at >= '0' && *at <= '9') {
            // "01" is refused here, while "0" alone is taken; "256" fails the range check below.
            if (digits > 0 && value == 0) return false;  // a leading zero
            value = value * 10 + static_cast<unsigned>(*at++ - '0');
            if (++digits > 3 || value > 255) return false;
        }
        if (digits == 0) return false;
        octets[part] = static_cast<unsigned char>(value);
    }
    if (*at != '\0') return false;
    std::uint32_t parsed = 0;
    std::memcpy(&parsed, octets, sizeof parsed);  // network order: the first octet first
    *address = parsed;
    return true;
}

std::string VKSocketIO_win::Describe(std::uint32_t address, unsigned short port) {
    unsigned char octets[4];
    // The octets are printed in memory order, which is network order, so the first octet comes
    // first; the longest text, a full address with port 65535, fits in 32.
    std::memcpy(octets, &address, sizeof octets);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", octets[0], octets[1], octets[2],
                  octets[3], static_cast<unsigned>(port));
    return text;
}

bool VKSocketIO_win::SetOption(int level, int name, const void* value, int size,
                               const char* what) {
    // The Use holds the socket for the call; what names the option in any kept error.
    EventedSocket::Use use(socket_);
    if (!use) {
        error_.Set(std::string(what) + ": the socket is not open");
        return false;
    }
    if (::setsockopt(AsSocket(use.Socket()), level, name, static_cast<const char*>(value),
                     size) != 0) {
        KeepSocketError(what, ::WSAGetLastError());
        return false;
    }
    return true;
}

bool VKSocketIO_win::Bind(const char* address, unsigned short port) {
    std::uint32_t parsed = 0;
    if (!ParseIPv4(address, &parsed)) {
        // A null address never gets here, since ParseIPv4 takes it for any address.
        error_.Set(std::string("bind: not an IPv4 address: ") + address);
        return false;
    }
    sockaddr_in local{};
    FillPeer(&local, parsed, port);
    EventedSocket::Use use(socket_);
    if (!use) {
        error_.Set("bind: the socket is not open");
        return false;
    }
    if (::bind(AsSocket(use.Socket()), reinterpret_cast<const sockaddr*>(&local),
               sizeof local) != 0) {
        // The message names the address and port that were asked for.
        KeepSocketError("bind " + Describe(local.sin_addr.s_addr, port), ::WSAGetLastError());
        return false;
    }
    return true;
}

bool VKSocketIO_win::SetLinger(bool on, int seconds) {
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = static_cast<u_short>(seconds);
    return SetOption(SOL_SOCKET, SO_LINGER, &value, sizeof value, "SO_LINGER");
}

bool VKSocketIO_win::SetReuseAddress(bool on) {
    // Windows takes SO_REUSEADDR as a BOOL.
    const BOOL value = on ? TRUE : FALSE;
    return SetOption(SOL_SOCKET, SO_REUSEADDR, &value, sizeof value, "SO_REUSEADDR");
}

bool VKSocketIO_win::SetSendBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes, "SO_SNDBUF");
}

bool VKSocketIO_win::SetReceiveBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes, "SO_RCVBUF");
}

// The socket never blocks in the system, so the option itself has no effect: the value is
// kept for the waits of Send, Recv, SendTo and RecvFrom, and set on the socket so it can be
// read back. Windows takes it as a DWORD of milliseconds.
bool VKSocketIO_win::SetReceiveTimeout(unsigned milliseconds) {
    const DWORD value = milliseconds;
    if (!SetOption(SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value, "SO_RCVTIMEO")) return false;
    // Kept only after the option was set, so a refused value leaves the old wait.
    receiveTimeoutMs_.store(milliseconds);
    return true;
}

bool VKSocketIO_win::SetSendTimeout(unsigned milliseconds) {
    const DWORD value = milliseconds;
    if (!SetOption(SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value, "SO_SNDTIMEO")) return false;
    // As for the receive time-out, the value is kept only once the option was set.
    sendTimeoutMs_.store(milliseconds);
    return true;
}
