// A socket shared by a reader, writers and a closer: the Windows form of PolledDescriptor.
// Readiness comes from WSAEventSelect; whichever waiter sees the socket's event collects the
// network events and hands each to the waiters of its kind, so a reader and a writer can wait
// at the same time. The socket is closed only when no call uses it any more, so a late call
// never touches a socket value the system has handed out again.
//
//   EventedSocket::Use use(socket);   // refused (false) when closed or closing
//   if (!use) return -1;
//   socket.Arm(Need::Read);  ... recv(use.Socket(), ...) ... WSAEWOULDBLOCK:
//   socket.WaitFor(Need::Read, timeoutMs, cancel);
#ifndef VK_IO_EVENTEDSOCKET_WIN_H
#define VK_IO_EVENTEDSOCKET_WIN_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "io/CancelWatch.h"

class EventedSocket {
public:
    using Handle = std::uintptr_t;  // a SOCKET
    static constexpr Handle kInvalid = ~static_cast<Handle>(0);

    enum class Need { Read, Write, Connect };
    enum class WaitResult {
        Ready,        // the operation may succeed now (or will report its error)
        TimedOut,
        Interrupted,  // the cancel flag or the cancel watch was raised
        Closing,      // BeginClose was called
        Failed,       // the wait itself failed (*error holds the system's code)
    };

    using CancelWatch = ::CancelWatch;

    EventedSocket() = default;
    ~EventedSocket();  // releases a socket left open

    EventedSocket(const EventedSocket&) = delete;
    EventedSocket& operator=(const EventedSocket&) = delete;

    // Takes ownership of a fresh socket and puts it in event-select (non-blocking) mode.
    // Fails, closing the socket, while another one is held or when the system has no events
    // to give; *error then holds the Winsock or Win32 code.
    bool Adopt(Handle socket, int* error);
    bool IsValid();  // holds a socket that is not being closed

    // Refuses new uses and wakes every wait at once. Never blocks.
    void BeginClose();
    // Waits until no call uses the socket, then closes it. Blocks only while a call that was
    // woken by BeginClose returns.
    void FinishClose();
    // As FinishClose, but first hands the socket to lastUse once no other call uses it (the
    // closer's own last words on it, such as an orderly shutdown). New uses are refused
    // meanwhile, and a second closer waits until the socket is released.
    void FinishClose(const std::function<void(Handle socket)>& lastUse);
    void Close() {
        BeginClose();
        FinishClose();
    }

    // Wakes waits that were given a cancel flag; call after raising the flag. Never blocks.
    void Interrupt();
    // Wakes waits that were given a cancel watch; call after advancing the sequence.
    void WakeCancelled();

    // Forgets the readiness of that kind seen so far. Call right before trying the operation:
    // a readiness the system reports after the try then always ends the wait that follows.
    void Arm(Need need);
    // Waits until the socket is ready for `need`, timeoutMs passes (negative: no limit), the
    // socket starts closing, or (with a cancel flag) the flag is raised and Interrupt called,
    // or the watch is raised. Blocks; a use must be held.
    WaitResult WaitFor(Need need, int timeoutMs, const std::atomic<bool>* cancel,
                       CancelWatch watch = {nullptr, 0}, int* error = nullptr);
    // The outcome of a non-blocking connect once WaitFor(Need::Connect) was Ready: 0 or the
    // Winsock code.
    int ConnectError();

    class Use {
    public:
        explicit Use(EventedSocket& owner);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return socket_ != kInvalid; }
        Handle Socket() const { return socket_; }

    private:
        EventedSocket& owner_;
        Handle socket_;
    };

private:
    bool CreateEvents(int* error);
    void ResetEvents();
    // Collects the network events the socket's event announced and signals the waiters of
    // each kind. Never blocks.
    void Dispatch();
    void* ReadyEventOf(Need need) const;

    std::mutex mutex_;
    std::condition_variable unused_;
    Handle socket_ = kInvalid;  // guarded by mutex_
    bool closing_ = false;      // guarded by mutex_
    int users_ = 0;             // guarded by mutex_
    int connectError_ = 0;      // guarded by mutex_
    // Made on the first Adopt and kept for the object's life (HANDLEs).
    void* socketEvent_ = nullptr;
    void* closingEvent_ = nullptr;
    void* interruptEvent_ = nullptr;
    void* cancelEvent_ = nullptr;
    void* readReady_ = nullptr;
    void* writeReady_ = nullptr;
    void* connectReady_ = nullptr;
};

#endif
