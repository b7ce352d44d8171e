/*
 * Implements EventedSocket on Winsock. A socket adopted in WSAEventSelect mode signals one socket
 * event, and seven manual-reset events, made on the first Adopt, are reused for every later socket
 * until the destructor closes them. WaitFor blocks on the closing, interrupt, cancel, ready and
 * socket events. Whichever waiter wakes on the socket event calls Dispatch, which collects the
 * network events under the mutex and sets the ready event of each kind. Use counts the calls
 * holding the socket, and FinishClose waits on unused_ for that count to reach zero before
 * closesocket.
 */
#include <winsock2.h>
#include <windows.h>

#include "io/win/EventedSocket_win.h"

#include <chrono>
#include <climits>
#include <initializer_list>

// Handle is a uintptr_t; these checks make sure the casts in AsSocket lose nothing and that
// kInvalid, all bits set, equals INVALID_SOCKET.
static_assert(sizeof(EventedSocket::Handle) == sizeof(SOCKET), "a SOCKET fits the handle type");
static_assert(EventedSocket::kInvalid == static_cast<EventedSocket::Handle>(INVALID_SOCKET),
              "the invalid values agree");

namespace {

SOCKET AsSocket(EventedSocket::Handle handle) { return static_cast<SOCKET>(handle); }

// Taken by reference so the member is nulled after closing; an event that was never made is
// skipped.
void CloseEvent(void*& event) {
    if (event) ::CloseHandle(static_cast<HANDLE>(event));
    event = nullptr;
}

}  // namespace

// Close runs first and waits until no Use holds the socket, so the events are released only after
// the waits that used them have ended.
EventedSocket::~EventedSocket() {
    Close();
    CloseEvent(socketEvent_);
    CloseEvent(closingEvent_);
    CloseEvent(interruptEvent_);
    CloseEvent(cancelEvent_);
    CloseEvent(readReady_);
    CloseEvent(writeReady_);
    CloseEvent(connectReady_);
}

bool EventedSocket::CreateEvents(int* error) {
    void** events[] = {&socketEvent_, &closingEvent_, &interruptEvent_, &cancelEvent_,
                       &readReady_,   &writeReady_,   &connectReady_};
    for (void** event : events) {
        // Events made earlier are kept, so an Adopt after a close, or after a failed Adopt, reuses
        // them.
        if (*event) continue;
        // Manual reset: a signal stays until the one it is meant for forgets it.
        *event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event) {
            *error = static_cast<int>(::GetLastError());
            return false;
        }
    }
    return true;
}

// Clears signals left by a previous socket, such as the closing event set by its BeginClose, so
// the first wait on the new socket does not end at once.
void EventedSocket::ResetEvents() {
    for (void* event : {socketEvent_, closingEvent_, interruptEvent_, cancelEvent_, readReady_,
                        writeReady_, connectReady_})
        ::ResetEvent(static_cast<HANDLE>(event));
}

bool EventedSocket::Adopt(Handle socket, int* error) {
    if (socket == kInvalid) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A socket is already held, or is still being closed: the new one is closed rather than kept,
    // and the caller gets WSAEISCONN.
    if (socket_ != kInvalid) {
        ::closesocket(AsSocket(socket));
        *error = WSAEISCONN;
        return false;
    }
    if (!CreateEvents(error)) {
        ::closesocket(AsSocket(socket));
        return false;
    }
    ResetEvents();
    // All four kinds go to the one socket event, which Dispatch splits by kind.
    if (::WSAEventSelect(AsSocket(socket), static_cast<WSAEVENT>(socketEvent_),
                         FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
        *error = ::WSAGetLastError();
        ::closesocket(AsSocket(socket));
        return false;
    }
    socket_ = socket;
    closing_ = false;
    connectError_ = 0;
    return true;
}

bool EventedSocket::IsValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return socket_ != kInvalid && !closing_;
}

void EventedSocket::BeginClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ == kInvalid || closing_) return;
    // closing_ refuses new Use objects at once, and the closing event sits at index 0 in WaitFor,
    // so every wait returns Closing even when other events are signalled too.
    closing_ = true;
    ::SetEvent(static_cast<HANDLE>(closingEvent_));
}

void EventedSocket::FinishClose() { FinishClose(nullptr); }

void EventedSocket::FinishClose(const std::function<void(Handle socket)>& lastUse) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Does nothing unless BeginClose ran first, so a socket still open to new uses is never closed
    // here.
    if (socket_ == kInvalid || !closing_) return;
    // socket_ == kInvalid also ends the wait of a second closer whose socket another closer has
    // already closed.
    unused_.wait(lock, [this] { return users_ == 0 || socket_ == kInvalid; });
    if (socket_ == kInvalid) return;  // another closer finished meanwhile
    if (lastUse) {
        // Counted as a use, so a second closer waits for it; closing_ keeps new uses out.
        ++users_;
        const Handle socket = socket_;
        lock.unlock();
        lastUse(socket);
        lock.lock();
        --users_;
    }
    ::closesocket(AsSocket(socket_));
    socket_ = kInvalid;
    closing_ = false;
    unused_.notify_all();  // a second closer waiting above returns too
}

// Under the lock: these may run before the first Adopt has made the events.
void EventedSocket::Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (interruptEvent_) ::SetEvent(static_cast<HANDLE>(interruptEvent_));
}

void EventedSocket::WakeCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelEvent_) ::SetEvent(static_cast<HANDLE>(cancelEvent_));
}

void* EventedSocket::ReadyEventOf(Need need) const {
    switch (need) {
    case Need::Read: return readReady_;
    case Need::Write: return writeReady_;
    case Need::Connect: break;
    }
    return connectReady_;
}

// The event is still null before the first Adopt, hence the check; only this kind's readiness is
// forgotten.
void EventedSocket::Arm(Need need) {
    void* event = ReadyEventOf(need);
    if (event) ::ResetEvent(static_cast<HANDLE>(event));
}

int EventedSocket::ConnectError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connectError_;
}

// Runs under the mutex, so it never races the closesocket in FinishClose; with no socket it leaves
// the ready events as they are.
void EventedSocket::Dispatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ == kInvalid) return;
    WSANETWORKEVENTS events{};
    // Also resets the socket's event, so only the first waiter to wake collects them.
    if (::WSAEnumNetworkEvents(AsSocket(socket_), static_cast<WSAEVENT>(socketEvent_),
                               &events) != 0)
        return;
    // A hang-up ends the waits of both directions: the next call reports it.
    if (events.lNetworkEvents & (FD_READ | FD_CLOSE)) ::SetEvent(static_cast<HANDLE>(readReady_));
    if (events.lNetworkEvents & (FD_WRITE | FD_CLOSE)) ::SetEvent(static_cast<HANDLE>(writeReady_));
    if (events.lNetworkEvents & FD_CONNECT) {
        // Keeps the connect's own result for ConnectError: 0 means connected.
        connectError_ = events.iErrorCode[FD_CONNECT_BIT];
        ::SetEvent(static_cast<HANDLE>(connectReady_));
    }
}

EventedSocket::WaitResult EventedSocket::WaitFor(Need need, int timeoutMs,
                                                 const std::atomic<bool>* cancel,
                                                 CancelWatch watch, int* error) {
    using Clock = std::chrono::steady_clock;
    // A negative timeout still gets an end, but the wait then stays INFINITE, so end is never
    // compared.
    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (cancel && cancel->load()) return WaitResult::Interrupted;
        if (watch.Raised()) return WaitResult::Interrupted;
        // The lowest signalled index wins, so the order is the order of precedence.
        HANDLE handles[5];
        DWORD count = 0;
        const DWORD closingAt = count;
        handles[count++] = static_cast<HANDLE>(closingEvent_);
        DWORD interruptAt = MAXDWORD;
        if (cancel) {
            interruptAt = count;
            handles[count++] = static_cast<HANDLE>(interruptEvent_);
        }
        DWORD cancelAt = MAXDWORD;
        if (watch.sequence) {
            cancelAt = count;
            handles[count++] = static_cast<HANDLE>(cancelEvent_);
        }
        const DWORD readyAt = count;
        handles[count++] = static_cast<HANDLE>(ReadyEventOf(need));
        const DWORD socketAt = count;
        handles[count++] = static_cast<HANDLE>(socketEvent_);

        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            // Rounded up, so a timeout of 100 with 40.3 ms gone waits 60 ms, not 59; a fraction
            // left never becomes a 0 ms wait that spins.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            wait = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        const DWORD signalled = ::WaitForMultipleObjects(count, handles, FALSE, wait);
        if (signalled == WAIT_TIMEOUT) {
            // The system's timer may end slightly before end; the loop then waits out the rest
            // rather than reporting the time-out early.
            if (Clock::now() >= end) return WaitResult::TimedOut;
            continue;
        }
        // Any code past the handles counts as a failed wait too.
        if (signalled == WAIT_FAILED || signalled >= WAIT_OBJECT_0 + count) {
            if (error) *error = static_cast<int>(::GetLastError());
            return WaitResult::Failed;
        }
        const DWORD index = signalled - WAIT_OBJECT_0;
        if (index == closingAt) return WaitResult::Closing;
        if (index == interruptAt) {
            if (cancel->load()) return WaitResult::Interrupted;
            ::ResetEvent(handles[index]);  // left over from an earlier stop; keep waiting
            continue;
        }
        if (index == cancelAt) {
            if (watch.Raised()) return WaitResult::Interrupted;
            // Left over from a cancel before this operation. Writes on one socket are
            // serialised, so no other watcher misses it.
            ::ResetEvent(handles[index]);
            continue;
        }
        if (index == readyAt) return WaitResult::Ready;
        // The socket event only means new network events. Dispatch turns them into ready signals,
        // and the next pass sees this need's ready event if its kind was among them.
        if (index == socketAt) Dispatch();
    }
}

// Takes the socket only while it is open and not closing. Otherwise the Use tests false and
// nothing is counted.
EventedSocket::Use::Use(EventedSocket& owner) : owner_(owner), socket_(kInvalid) {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (owner_.socket_ != kInvalid && !owner_.closing_) {
        socket_ = owner_.socket_;
        ++owner_.users_;
    }
}

EventedSocket::Use::~Use() {
    // A refused Use was never counted, so it must not lower users_.
    if (socket_ == kInvalid) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    // The last Use to go wakes FinishClose waiting on unused_.
    if (--owner_.users_ == 0) owner_.unused_.notify_all();
}
