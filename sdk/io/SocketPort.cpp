/*
 * Implements the shared socket port over OsSocket: creating the non-blocking socket, setting its
 * options, parsing and printing IPv4 addresses, waiting for readability, and the close that stops
 * the reader before the socket is released. A subclass opens through CreateSocket, then Bind or
 * option calls, then StartReaderOrRelease, and a step that fails before the reader starts ends
 * with ReleaseSocket. Failures are kept in error_ as text with the system's reason. The receive
 * and send time-outs are stored for the subclasses' own waits.
 */
#include "io/SocketPort.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

// The threads stop first, so none of them is still using the socket when it is released.
SocketPort::~SocketPort() {
    StopThreads();
    socket_.Close();
}

bool SocketPort::IsOpen() { return socket_.IsValid(); }

void SocketPort::Close() {
    // The cancel flag goes up before the socket starts closing, so the reader takes the wake
    // for a stop and not for a broken connection.
    RequestReaderStop();
    socket_.BeginClose();
    // BeginClose comes before StopReader so a reader blocked in a wait is woken and can be joined;
    // FinishClose then hands the handle to FinishSending before the release.
    StopReader();
    socket_.FinishClose([this](OsSocket::Handle socket) { FinishSending(socket); });
}

void SocketPort::FinishSending(OsSocket::Handle) {}

void SocketPort::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SocketPort::InterruptRead() { socket_.Interrupt(); }

void SocketPort::Cancel() {
    VKThreadIO::Cancel();
    socket_.WakeCancelled();
}

OsSocket::Descriptor SocketPort::SocketDescriptor() {
    OsSocket::Use use(socket_);
    // The Use guard holds the socket for the length of the call; a closed port yields -1.
    return use ? OsSocket::AsDescriptor(use.Get()) : -1;
}

void SocketPort::KeepSocketError(const std::string& what, int error) {
    OsSocket::KeepError(error_, what, error);
}

bool SocketPort::CreateSocket(OsSocket::Kind kind) {
    if (IsOpen()) Close();
    int failure = 0;
    if (!socket_.Create(kind, &failure)) {
        KeepSocketError("socket", failure);
        return false;
    }
    // The kept error and the lost-at-close flag are reset only once the new socket exists; a
    // failed create keeps its own reason instead.
    error_.Clear();
    lostAtClose_.store(false);
    return true;
}

void SocketPort::ReleaseSocket() { socket_.Close(); }

bool SocketPort::StartReaderOrRelease(const char* what) {
    // The chunk size is set before the reader starts, so its first read already uses it.
    SetChunkSize(kMaxChunk);
    if (!StartReader()) {
        error_.Set(std::string(what) + ": no reader thread could be started");
        ReleaseSocket();
        return false;
    }
    return true;
}

bool SocketPort::WaitUntilReadable(int waitMs, const std::atomic<bool>* cancel,
                                   const char* what, int* result) {
    int failure = 0;
    switch (socket_.WaitFor(OsSocket::Need::Read, waitMs, cancel, {nullptr, 0}, &failure)) {
    case OsSocket::WaitResult::Ready:
        return true;
    case OsSocket::WaitResult::TimedOut:
    // A time-out and an interrupt both end the receive with 0, so the caller sees no data and no
    // new error.
    case OsSocket::WaitResult::Interrupted:
        *result = 0;
        return false;
    case OsSocket::WaitResult::Failed:
        KeepSocketError(std::string(what) + ": wait", failure);
        *result = -1;
        return false;
    // A closing port falls through to -1 without keeping a reason: the port is going away, not
    // failing.
    case OsSocket::WaitResult::Closing:
        break;
    }
    *result = -1;
    return false;
}

int SocketPort::WaitLimit(unsigned milliseconds) {
    // 0 is the no-limit value; anything above INT_MAX would turn negative in the cast, so it maps
    // to no limit too. For example 5000 gives 5000, while 0 and 3000000000 both give -1.
    if (milliseconds == 0 || milliseconds > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(milliseconds);
}

SocketPort::WaitBudget::WaitBudget(int limitMs)
    : limitMs_(limitMs),
      end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs)) {}

int SocketPort::WaitBudget::LeftMs() const {
    if (limitMs_ < 0) return -1;
    // Rounding up means 0.4 ms left reads as 1, so a wait is not cut short by rounding before the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          end_ - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool SocketPort::ParseIPv4(const char* text, std::uint32_t* address) {
    if (!text || !*text) {
        *address = 0;  // any
        return true;
    }
    unsigned char octets[4];
    const char* at = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *at++ != '.') return false;
        unsigned value = 0;
        int digits = 0;
        while (*at >= '0' && *at <= '9') {
            // Rejects text such as "01"; a lone "0" passes because digits is still 0 when its
            // digit is read.
            if (digits > 0 && value == 0) return false;  // a leading zero
            value = value * 10 + static_cast<unsigned>(*at++ - '0');
            // Checked after each digit, so "256" fails at its third digit and "1234" at its
            // fourth.
            if (++digits > 3 || value > 255) return false;
        }
        if (digits == 0) return false;
        octets[part] = static_cast<unsigned char>(value);
    }
    // Trailing text, such as a fifth octet or a ":port", fails the parse.
    if (*at != '\0') return false;
    std::uint32_t parsed = 0;
    std::memcpy(&parsed, octets, sizeof parsed);  // network order: the first octet first
    *address = parsed;
    return true;
}

std::string SocketPort::Describe(std::uint32_t address, unsigned short port) {
    unsigned char octets[4];
    // The reverse of ParseIPv4's copy: byte 0 is the first octet.
    std::memcpy(octets, &address, sizeof octets);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", octets[0], octets[1], octets[2],
                  octets[3], static_cast<unsigned>(port));
    return text;
}

bool SocketPort::SetOption(OsSocket::Option option, int value, int extra) {
    const char* what = OsSocket::OptionName(option);
    OsSocket::Use use(socket_);
    if (!use) {
        error_.Set(std::string(what) + ": the socket is not open");
        return false;
    }
    if (const int failure = OsSocket::SetOption(use.Get(), option, value, extra)) {
        KeepSocketError(what, failure);
        return false;
    }
    return true;
}

bool SocketPort::Bind(const char* address, unsigned short port) {
    std::uint32_t parsed = 0;
    if (!ParseIPv4(address, &parsed)) {
        // ParseIPv4 accepts a null address as any, so only non-null text reaches this
        // concatenation.
        error_.Set(std::string("bind: not an IPv4 address: ") + address);
        return false;
    }
    OsSocket::Use use(socket_);
    if (!use) {
        error_.Set("bind: the socket is not open");
        return false;
    }
    if (const int failure = OsSocket::Bind(use.Get(), parsed, port)) {
        KeepSocketError("bind " + Describe(parsed, port), failure);
        return false;
    }
    return true;
}

bool SocketPort::SetLinger(bool on, int seconds) {
    return SetOption(OsSocket::Option::Linger, on ? 1 : 0, seconds);
}

bool SocketPort::SetReuseAddress(bool on) {
    return SetOption(OsSocket::Option::ReuseAddress, on ? 1 : 0);
}

bool SocketPort::SetSendBufferSize(int bytes) {
    return SetOption(OsSocket::Option::SendBuffer, bytes);
}

bool SocketPort::SetReceiveBufferSize(int bytes) {
    return SetOption(OsSocket::Option::ReceiveBuffer, bytes);
}

bool SocketPort::SetReceiveTimeout(unsigned milliseconds) {
    // The stored value changes only when the socket accepted the option, so the waits never use a
    // time-out that was refused.
    if (!SetOption(OsSocket::Option::ReceiveTimeout, static_cast<int>(milliseconds))) return false;
    receiveTimeoutMs_.store(milliseconds);
    return true;
}

bool SocketPort::SetSendTimeout(unsigned milliseconds) {
    if (!SetOption(OsSocket::Option::SendTimeout, static_cast<int>(milliseconds))) return false;
    sendTimeoutMs_.store(milliseconds);
    return true;
}
