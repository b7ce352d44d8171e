// The TCP client port, written once over OsSocket: a non-blocking connect bounded by its
// time-out, sends that wait for room up to their time-out (returning what was sent so far),
// a reader that sleeps on the socket until bytes come or the port closes, and a close that
// lets the printer take what was sent.
#ifndef VK_IO_TCPCLIENTPORT_H
#define VK_IO_TCPCLIENTPORT_H

#include <atomic>
#include <cstdint>

#include "io/SocketPort.h"
#include "io/VKTcpClientIO.h"

class TcpClientPort : public SocketPort, public VKTcpClientIO {
public:
    // Close waits for the printer to take what was sent while it keeps taking bytes (or,
    // where the system does not tell, while it keeps talking), giving up after kCloseIdleMs
    // without progress or kCloseLimitMs in all.
    static constexpr int kCloseIdleMs = 2000;
    static constexpr int kCloseLimitMs = 30000;

    TcpClientPort() = default;
    ~TcpClientPort() override;

    bool Connect(const char* localAddress, const char* host, unsigned short port,
                 unsigned timeoutMs) override;
    int Send(const unsigned char* bytes, int length) override;
    int Recv(unsigned char* buffer, int size) override;
    bool SetKeepAlive(bool on) override;
    // Idle time and interval in milliseconds; the probe count is not used.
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
    // the end of the job. Bytes the printer did not take (where the system tells) and a reset
    // are recorded as this close's failure, for the port and the calling thread.
    void FinishSending(OsSocket::Handle socket) override;

private:
    // A close ended a write that was still waiting for room: the job is abandoned, and its
    // caller has the count already.
    std::atomic<bool> writeCutByClose_{false};

    bool ResolveHost(const char* host, std::uint32_t* address);
    bool ConnectWithin(std::uint32_t address, unsigned short port, unsigned timeoutMs);
    int SendWithin(const unsigned char* bytes, int length, int waitMs);
    int ReceiveWithin(unsigned char* buffer, int size, int waitMs,
                      const std::atomic<bool>* cancel);
};

#endif
