// TCP client port on Winsock: a non-blocking connect bounded by its time-out, sends that wait
// for room up to their time-out (returning what was sent so far), and a reader that sleeps on
// the socket's events until bytes come or the port closes.
#ifndef VK_IO_VKTCPCLIENTIO_WIN_H
#define VK_IO_VKTCPCLIENTIO_WIN_H

#include <atomic>
#include <cstdint>

#include "io/win/VKSocketIO_win.h"
#include "io/VKTcpClientIO.h"

class VKTcpClientIO_win : public VKSocketIO_win, public VKTcpClientIO {
public:
    // Close waits for the printer to close its side while it keeps talking, giving up after
    // kCloseIdleMs of silence or kCloseLimitMs in all.
    static constexpr int kCloseIdleMs = 2000;
    static constexpr int kCloseLimitMs = 30000;

    VKTcpClientIO_win() = default;
    ~VKTcpClientIO_win() override;

    bool Connect(const char* localAddress, const char* host, unsigned short port,
                 unsigned timeoutMs) override;
    int Send(const unsigned char* bytes, int length) override;
    int Recv(unsigned char* buffer, int size) override;
    bool SetKeepAlive(bool on) override;
    // Idle time and interval in milliseconds, as the system takes them; the probe count is
    // not used (Windows fixes it).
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
    // the end of the job; the system goes on delivering what is queued after the close.
    // Winsock does not tell how much of the queue the printer took, so a printer that stopped
    // reading is reported by the write that could not finish, not here.
    void FinishSending(std::uintptr_t socket) override;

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
