// TCP client port on BSD sockets: non-blocking connect bounded by its time-out, sends that
// wait in poll() up to their time-out (returning what was sent so far), and a reader that
// sleeps in poll() until bytes come or the port closes.
#ifndef VK_IO_VKTCPCLIENTIO_POSIX_H
#define VK_IO_VKTCPCLIENTIO_POSIX_H

#include "io/posix/VKSocketIO_posix.h"
#include "io/VKTcpClientIO.h"

class VKTcpClientIO_posix : public VKSocketIO_posix, public VKTcpClientIO {
public:
    // Close waits for the printer to take what was sent while it keeps taking bytes, giving
    // up after kCloseIdleMs without progress or kCloseLimitMs in all.
    static constexpr int kCloseIdleMs = 2000;
    static constexpr int kCloseLimitMs = 30000;

    VKTcpClientIO_posix() = default;
    ~VKTcpClientIO_posix() override;

    bool Connect(const char* localAddress, const char* host, unsigned short port,
                 unsigned timeoutMs) override;
    int Send(const unsigned char* bytes, int length) override;
    int Recv(unsigned char* buffer, int size) override;
    bool SetKeepAlive(bool on) override;
    bool SetKeepAliveValues(bool on, unsigned idleMs, unsigned intervalMs,
                            unsigned count) override;

    // Sends every byte unless the time-out (0: none) passes first: the bytes sent so far.
    // -1 when the port is closed (also while waiting, before anything went out) or fails.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // Waits up to the time-out (0: none) for bytes; 0 when cancelled or nothing came; -1 when
    // the peer closed or the connection broke.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

protected:
    // Shuts down the sending side and reads (discarding) what the printer still says until it
    // closes too, so unread bytes never make the system reset the connection and throw away
    // the end of the job. Bytes the printer did not take are recorded as this close's failure,
    // for the port and the calling thread.
    void FinishSending(int fd) override;

private:
    // A close ended a write that was still waiting for room: the job is abandoned, and its
    // caller has the count already.
    std::atomic<bool> writeCutByClose_{false};

    bool ResolveHost(const char* host, std::uint32_t* address);
    bool ConnectWithin(const sockaddr_in& peer, unsigned timeoutMs);
    int SendWithin(const unsigned char* bytes, int length, int waitMs);
    int ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                      const std::atomic<bool>* cancel);
};

#endif
