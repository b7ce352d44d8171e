// BSD-socket half shared by the TCP and UDP ports: the non-blocking socket (every wait is a
// poll() that Close and StopReader wake at once), the options, the close, and the operating
// system's reason for the last failure.
#ifndef VK_IO_VKSOCKETIO_POSIX_H
#define VK_IO_VKSOCKETIO_POSIX_H

#include <netinet/in.h>

#include <atomic>
#include <string>

#include "base/LastErrorText.h"
#include "io/posix/PolledDescriptor_posix.h"
#include "io/VKSocketIO.h"

class VKSocketIO_posix : public virtual VKSocketIO {
public:
    VKSocketIO_posix() = default;
    ~VKSocketIO_posix() override;  // stops the threads, releases a socket left open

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

    // The socket's descriptor, or -1; for diagnostics and tests (never close it).
    int SocketDescriptor();
    // Why the last operation of this port failed ("connect 127.0.0.1:9: Connection refused").
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    void InterruptRead() override;
    // Called by Close once no other call uses the socket, right before it is released: the
    // transport's chance to see its bytes delivered. Does nothing here (datagrams).
    virtual void FinishSending(int fd);

    // A new non-blocking socket of the type (SOCK_STREAM, SOCK_DGRAM); an open port is
    // closed first.
    bool CreateSocket(int type);
    // Releases the socket of a failed open: no reader runs yet and no callback fires.
    void ReleaseSocket();
    bool SetOption(int level, int name, const void* value, unsigned size, const char* what);
    // Dotted text (null or empty: any) to an IPv4 address; false for anything else.
    static bool ParseIPv4(const char* text, std::uint32_t* address);
    static std::string Describe(std::uint32_t address, unsigned short port);
    // An IPv4 socket address from an address already in network order and a host-order port.
    static sockaddr_in PeerAddress(std::uint32_t address, unsigned short port);
    // The last step of every successful open; a reader that cannot start leaves no socket
    // behind, so the port reads as closed. `what` prefixes the failure text.
    bool StartReaderOrRelease(const char* what);
    // A time-out in ms to a poll limit: 0 (and anything beyond int) means no limit (-1).
    static int PollLimit(unsigned milliseconds);
    // Waits (may block up to waitMs) until fd can be read again after EAGAIN. True: try the
    // receive again. False: *result is what the receive returns, 0 for a time-out or a
    // cancel, -1 for a closing port or a failed wait (`what` prefixes the failure text).
    bool WaitUntilReadable(int fd, int waitMs, const std::atomic<bool>* cancel, const char* what,
                           int* result);

    PolledDescriptor socket_;
    LastErrorText error_;
    std::atomic<unsigned> sendTimeoutMs_{0};
    std::atomic<unsigned> receiveTimeoutMs_{0};
};

#endif
