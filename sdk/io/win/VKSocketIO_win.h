// Winsock half shared by the TCP and UDP ports: a socket in event-select mode whose every wait
// is a WaitForMultipleObjects on its network events beside wake-up events, so Close and
// StopReader wake every waiter at once; the options, the close, and the system's reason for
// the last failure. The header stays free of the Windows headers (SOCKET and HANDLE are kept
// in integer and pointer types), so including it changes no other part of the library.
#ifndef VK_IO_VKSOCKETIO_WIN_H
#define VK_IO_VKSOCKETIO_WIN_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "io/win/EventedSocket_win.h"
#include "base/LastErrorText.h"
#include "io/VKSocketIO.h"

struct sockaddr_in;

class VKSocketIO_win : public virtual VKSocketIO {
public:
    VKSocketIO_win();            // starts Winsock (2.2) for this object
    ~VKSocketIO_win() override;  // stops the threads, releases a socket left open, then Winsock

    bool IsOpen() override;  // never blocks
    // Stops the reader, wakes every waiting send and receive, lets the transport finish
    // sending (FinishSending), then releases the socket. Never calls callbacks.
    void Close() override;
    void Cancel() override;  // also wakes a send waiting for room
    void Delay(unsigned milliseconds) override;  // sleeps the calling thread

    bool Bind(const char* address, unsigned short port) override;
    bool SetLinger(bool on, int seconds) override;
    bool SetReuseAddress(bool on) override;
    bool SetSendBufferSize(int bytes) override;
    bool SetReceiveBufferSize(int bytes) override;
    bool SetReceiveTimeout(unsigned milliseconds) override;
    bool SetSendTimeout(unsigned milliseconds) override;

    // The socket, or -1; for diagnostics and tests (never close it).
    std::intptr_t SocketDescriptor();
    // Why the last operation of this port failed ("connect 127.0.0.1:9: connection refused").
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }


protected:
    void InterruptRead() override;
    // Called by Close once no other call uses the socket, right before it is released: the
    // transport's chance to see its bytes delivered. Does nothing here (datagrams).
    virtual void FinishSending(std::uintptr_t socket);

    // A new socket of the type (SOCK_STREAM, SOCK_DGRAM) in event-select mode; an open port
    // is closed first.
    bool CreateSocket(int type);
    // Releases the socket of a failed open: no reader runs yet and no callback fires.
    void ReleaseSocket();
    bool SetOption(int level, int name, const void* value, int size, const char* what);
    // Keeps "what: <reason>" for a Winsock or Win32 error code.
    void KeepSocketError(const std::string& what, int error);
    // Dotted text (null or empty: any) to an IPv4 address in network order; false for
    // anything else.
    static bool ParseIPv4(const char* text, std::uint32_t* address);
    // "a.b.c.d:port" from an address in network order and a host-order port.
    static std::string Describe(std::uint32_t address, unsigned short port);
    // An IPv4 socket address from an address already in network order and a host-order port.
    static void FillPeer(sockaddr_in* peer, std::uint32_t address, unsigned short port);
    // The last step of every successful open; a reader that cannot start leaves no socket
    // behind, so the port reads as closed. `what` prefixes the failure text.
    bool StartReaderOrRelease(const char* what);
    // A time-out in ms to a wait limit: 0 (and anything beyond int) means no limit (-1).
    static int WaitLimit(unsigned milliseconds);
    // Milliseconds left until `end` (rounded up, 0 once passed); -1 for a limit of -1.
    static int LeftOf(int limitMs, std::uint64_t endTick);
    static std::uint64_t EndTickOf(int limitMs);
    // Waits (may block up to waitMs) until the socket can be read again after
    // WSAEWOULDBLOCK. True: try the receive again. False: *result is what the receive
    // returns, 0 for a time-out or a cancel, -1 for a closing port or a failed wait (`what`
    // prefixes the failure text).
    bool WaitUntilReadable(int waitMs, const std::atomic<bool>* cancel, const char* what,
                           int* result);

    EventedSocket socket_;
    LastErrorText error_;
    std::atomic<unsigned> sendTimeoutMs_{0};
    std::atomic<unsigned> receiveTimeoutMs_{0};

private:
    bool winsockStarted_ = false;
};

#endif
