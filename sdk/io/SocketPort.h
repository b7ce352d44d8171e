// The socket ports' shared part (TCP, UDP), written once over OsSocket: the non-blocking
// socket whose every wait Close and StopReader end at once, the options, the close, and the
// system's reason for the last failure.
#ifndef VK_IO_SOCKETPORT_H
#define VK_IO_SOCKETPORT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "base/LastErrorText.h"
#include "io/OsSocket.h"
#include "io/VKSocketIO.h"

class SocketPort : public virtual VKSocketIO {
public:
    SocketPort() = default;
    ~SocketPort() override;  // stops the threads, releases a socket left open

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
    // The socket never blocks in the system, so these options themselves have no effect: the
    // value is kept for the waits of Send, Recv, SendTo and RecvFrom, and set on the socket so
    // it can be read back.
    bool SetReceiveTimeout(unsigned milliseconds) override;
    bool SetSendTimeout(unsigned milliseconds) override;

    // The socket's descriptor, or -1; for diagnostics and tests (never close it).
    OsSocket::Descriptor SocketDescriptor();
    // Why the last operation of this port failed ("connect 127.0.0.1:9: Connection refused").
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    // The end of a wait of limitMs (negative: none), and what is left of it.
    class WaitBudget {
    public:
        explicit WaitBudget(int limitMs);
        int LimitMs() const { return limitMs_; }
        // Milliseconds left (rounded up, 0 once passed); -1 without a limit.
        int LeftMs() const;

    private:
        int limitMs_;
        std::chrono::steady_clock::time_point end_;
    };

    void InterruptRead() override;
    // Called by Close once no other call uses the socket, right before it is released: the
    // transport's chance to see its bytes delivered. Does nothing here (datagrams).
    virtual void FinishSending(OsSocket::Handle socket);

    // A new non-blocking socket of the kind; an open port is closed first.
    bool CreateSocket(OsSocket::Kind kind);
    // Releases the socket of a failed open: no reader runs yet and no callback fires.
    void ReleaseSocket();
    bool SetOption(OsSocket::Option option, int value, int extra = 0);
    // Keeps "what: <reason>" for the system's code.
    void KeepSocketError(const std::string& what, int error);
    // Dotted text (null or empty: any) to an IPv4 address in network order; four decimal
    // octets and nothing else, as inet_pton takes them. False for anything else.
    static bool ParseIPv4(const char* text, std::uint32_t* address);
    // "a.b.c.d:port" from an address in network order and a host-order port.
    static std::string Describe(std::uint32_t address, unsigned short port);
    // The last step of every successful open; a reader that cannot start leaves no socket
    // behind, so the port reads as closed. `what` prefixes the failure text.
    bool StartReaderOrRelease(const char* what);
    // A time-out in ms to a wait limit: 0 (and anything beyond int) means no limit (-1).
    static int WaitLimit(unsigned milliseconds);
    // Waits (may block up to waitMs) until the socket can be read again after a try that
    // would have blocked. True: try the receive again. False: *result is what the receive
    // returns, 0 for a time-out or a cancel, -1 for a closing port or a failed wait (`what`
    // prefixes the failure text).
    bool WaitUntilReadable(int waitMs, const std::atomic<bool>* cancel, const char* what,
                           int* result);

    OsSocket socket_;
    LastErrorText error_;
    std::atomic<unsigned> sendTimeoutMs_{0};
    std::atomic<unsigned> receiveTimeoutMs_{0};
};

#endif
