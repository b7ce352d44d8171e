// A socket shared by a reader, writers and a closer, over the system's own readiness waits
// (poll beside eventfd wake-ups on Linux, WSAEventSelect events on Windows). Every wait also
// watches the close, the reader's stop and the operation's cancel watch, so closing wakes
// every waiter at once; the socket itself is released only when no call uses it any more,
// so a value the system hands out again is never touched by a late call.
//
//   OsSocket::Use use(socket);   // refused (false) when closed or closing
//   if (!use) return -1;
//   for (;;) {
//       const OsSocket::Transfer done = socket.TrySend(use.Get(), bytes, length);
//       if (done.status != OsSocket::Status::WouldBlock) ...;
//       socket.WaitFor(OsSocket::Need::Write, timeoutMs, nullptr, watch, &error);
//   }
//
// The transports above it (SocketPort, TcpClientPort, UdpClientPort) are written once; the
// system calls live in io/posix/OsSocket_posix.cpp and io/win/OsSocket_win.cpp. The header
// names no system header, so including it changes no other part of the library.
#ifndef VK_IO_OSSOCKET_H
#define VK_IO_OSSOCKET_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/FailureReasons.h"
#include "io/CancelWatch.h"

class LastErrorText;

class OsSocket {
public:
    using Handle = std::uintptr_t;  // a descriptor or a SOCKET
    static constexpr Handle kInvalid = ~static_cast<Handle>(0);
#ifdef _WIN32
    using Descriptor = std::intptr_t;  // what SocketDescriptor shows: a SOCKET, or -1
#else
    using Descriptor = int;
#endif

    enum class Kind { Stream, Datagram };
    enum class Need { Read, Write, Connect };
    enum class WaitResult {
        Ready,        // the operation may succeed now (or will report its error)
        TimedOut,
        Interrupted,  // the cancel flag or the cancel watch was raised
        Closing,      // BeginClose was called
        Failed,       // the wait itself failed (*error holds the system's code)
    };
    // What one non-blocking try did; `error` is the system's code for Failed and TimedOut.
    enum class Status {
        Done,        // `count` bytes went or came (0 is an empty datagram)
        WouldBlock,  // nothing now: wait for readiness and try again
        TimedOut,    // the system's own time-out passed (Windows reports it on some sockets)
        PeerClosed,  // a stream's peer closed its side: nothing more will come
        Failed,
    };
    struct Transfer {
        Status status;
        int count;
        int error;
    };
    enum class Option {
        Linger,          // value: on, extra: seconds
        ReuseAddress,    // value: on
        SendBuffer,      // value: bytes
        ReceiveBuffer,   // value: bytes
        ReceiveTimeout,  // value: milliseconds
        SendTimeout,     // value: milliseconds
        KeepAlive,       // value: on
        Broadcast,       // value: on
    };

    OsSocket();   // starts the system's socket library where it needs starting
    ~OsSocket();  // releases a socket left open

    OsSocket(const OsSocket&) = delete;
    OsSocket& operator=(const OsSocket&) = delete;

    // A new non-blocking IPv4 socket of the kind, owned here. Fails while another one is held
    // or when the system has no socket or wake-up events to give; *error then holds its code.
    bool Create(Kind kind, int* error);
    bool IsValid();  // holds a socket that is not being closed

    // Refuses new uses and wakes every wait at once. Never blocks.
    void BeginClose();
    // Waits until no call uses the socket, then hands it to lastUse (the closer's own last
    // words on it, such as an orderly shutdown) and closes it. New uses are refused
    // meanwhile, and a second closer waits until the socket is released.
    void FinishClose(const std::function<void(Handle socket)>& lastUse = nullptr);
    void Close() {
        BeginClose();
        FinishClose();
    }

    // Wakes waits that were given a cancel flag; call after raising the flag. Never blocks.
    void Interrupt();
    // Wakes waits that were given a cancel watch; call after advancing the sequence.
    void WakeCancelled();

    // Waits until the socket is ready for `need`, timeoutMs passes (negative: no limit), the
    // socket starts closing, the cancel flag is raised and Interrupt called, or the watch is
    // raised. Blocks; a use must be held. Ready only after a try that would have blocked.
    WaitResult WaitFor(Need need, int timeoutMs, const std::atomic<bool>* cancel,
                       CancelWatch watch = {nullptr, 0}, int* error = nullptr);

    // The non-blocking operations, on a socket a Use (or the closer's lastUse) holds.
    Transfer TrySend(Handle socket, const unsigned char* bytes, int length);
    Transfer TryReceive(Handle socket, unsigned char* buffer, int size);
    // Datagrams; the address in network order, the port in host order going out and in
    // network order coming in. A datagram longer than the buffer fills it.
    Transfer TrySendTo(Handle socket, const unsigned char* bytes, int length,
                       std::uint32_t address, unsigned short port);
    Transfer TryReceiveFrom(Handle socket, unsigned char* buffer, int size,
                            std::uint32_t* address, unsigned short* port);
    // Starts a stream's connect: Done when connected at once, WouldBlock while it goes on
    // (wait for Need::Connect, then ConnectOutcome), Failed with the system's code.
    Transfer StartConnect(Handle socket, std::uint32_t address, unsigned short port);
    int ConnectOutcome(Handle socket);  // 0 or the system's code
    // A datagram socket's fixed remote (never blocks): 0 or the system's code.
    int ConnectDatagram(Handle socket, std::uint32_t address, unsigned short port);
    // The calls below return 0 or the system's code.
    static int Bind(Handle socket, std::uint32_t address, unsigned short port);
    // The address and port (both in network order) the socket is bound to.
    static int LocalAddress(Handle socket, std::uint32_t* address, unsigned short* port);
    static int SetOption(Handle socket, Option option, int value, int extra = 0);
    static const char* OptionName(Option option);  // "SO_LINGER", for failure texts
    // TCP keep-alive's idle time and interval; *what names the setting that failed.
    static int SetKeepAliveTimes(Handle socket, unsigned idleMs, unsigned intervalMs,
                                 const char** what);
    // Whether ICMP "port unreachable" answers fail a datagram socket's next receive.
    static int ReportUnreachable(Handle socket, bool on, const char** what);

    // For the closer's last use, when waits on the socket end at once: half-close the
    // sending side (false: it could not), one short wait for bytes that ignores the close
    // (> 0 ready, 0 none, < 0 failed), and what the system has sent but the peer not yet
    // acknowledged (-1: the system does not tell).
    static bool ShutdownSending(Handle socket);
    static int WaitReadableIgnoringClose(Handle socket, int timeoutMs);
    static int UnacknowledgedBytes(Handle socket);

    // A host name or dotted address to an IPv4 address; on failure *why says why.
    static bool ResolveIPv4(const char* host, std::uint32_t* address, FailureMeaning* why);
    // The system's code for a time-out, for the reasons of waits that ran out.
    static int TimedOutError();
    // Keeps "what: <reason>" for a system code in `kept`.
    static void KeepError(LastErrorText& kept, const std::string& what, int error);
    static Descriptor AsDescriptor(Handle socket);

    class Use {
    public:
        explicit Use(OsSocket& owner);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return socket_ != kInvalid; }
        Handle Get() const { return socket_; }

    private:
        OsSocket& owner_;
        Handle socket_;
    };

private:
    // The system's means of waking waiters, made on the first Create and kept for the
    // object's life.
    struct Events;

    // The system parts of Create, Close and the wake-ups; called under mutex_.
    Handle OpenSocket(Kind kind, int* error);
    bool AttachEvents(Handle socket, int* error);
    void SignalClosing();
    static void CloseSocket(Handle socket);

    std::mutex mutex_;
    std::condition_variable unused_;
    Handle socket_ = kInvalid;  // guarded by mutex_
    bool closing_ = false;      // guarded by mutex_
    int users_ = 0;             // guarded by mutex_
    std::unique_ptr<Events> events_;
};

#endif
