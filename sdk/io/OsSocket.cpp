/*
 * Keeps one socket's life as OsDevice keeps a device's: Create installs it, each Use counts a
 * borrower, BeginClose refuses new uses and signals waiters, and FinishClose waits for the last
 * use, lends the socket to lastUse, then closes it.
 */
#include "io/OsSocket.h"

bool OsSocket::Create(Kind kind, int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ != kInvalid) {
        *error = 0;
        return false;
    }
    const Handle made = OpenSocket(kind, error);
    if (made == kInvalid) return false;
    if (!AttachEvents(made, error)) {
        // The socket never reached socket_, so it is closed here and nothing stays open.
        CloseSocket(made);
        return false;
    }
    socket_ = made;
    closing_ = false;
    return true;
}

bool OsSocket::IsValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return socket_ != kInvalid && !closing_;
}

void OsSocket::BeginClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ == kInvalid || closing_) return;
    closing_ = true;
    SignalClosing();
}

void OsSocket::FinishClose(const std::function<void(Handle socket)>& lastUse) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (socket_ == kInvalid || !closing_) return;
    unused_.wait(lock, [this] { return users_ == 0 || socket_ == kInvalid; });
    if (socket_ == kInvalid) return;  // another closer finished meanwhile
    if (lastUse) {
        // Counted as a use, so a second closer waits for it; closing_ keeps new uses out.
        ++users_;
        const Handle socket = socket_;
        // The mutex is dropped so lastUse may block without stalling IsValid or new Use calls,
        // which closing_ refuses anyway.
        lock.unlock();
        lastUse(socket);
        lock.lock();
        --users_;
    }
    // A second closer cannot get here first: it waits while users_ counts lastUse, and this thread
    // holds the lock again.
    CloseSocket(socket_);
    socket_ = kInvalid;
    closing_ = false;
    unused_.notify_all();  // a second closer waiting above returns too
}

const char* OsSocket::OptionName(Option option) {
    switch (option) {
    case Option::Linger: return "SO_LINGER";
    case Option::ReuseAddress: return "SO_REUSEADDR";
    case Option::SendBuffer: return "SO_SNDBUF";
    case Option::ReceiveBuffer: return "SO_RCVBUF";
    case Option::ReceiveTimeout: return "SO_RCVTIMEO";
    case Option::SendTimeout: return "SO_SNDTIMEO";
    case Option::KeepAlive: return "SO_KEEPALIVE";
    // Broadcast falls out of the switch, and the return after it also covers any value outside the
    // enum.
    case Option::Broadcast: break;
    }
    return "SO_BROADCAST";
}

OsSocket::Use::Use(OsSocket& owner) : owner_(owner), socket_(kInvalid) {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (owner_.socket_ != kInvalid && !owner_.closing_) {
        socket_ = owner_.socket_;
        ++owner_.users_;
    }
}

OsSocket::Use::~Use() {
    if (socket_ == kInvalid) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (--owner_.users_ == 0) owner_.unused_.notify_all();
}
