// A receipt printer simulated on this machine, for tests and for trying PrinterTest without
// hardware. It listens on a loopback TCP port (or serves a pseudo-terminal), records every
// byte it is sent, and answers the real-time status request (DLE EOT n), the buffer request
// (GS r 1) and the print-result request (GS ( H) with configurable replies. It can be told to
// stay silent, to stop reading (so a writer's send buffer fills and its writes time out) or
// to drop the connection after a number of bytes.
//
// One worker thread serves one connection at a time: a second client that connects meanwhile
// is accepted after the first one leaves (it waits in the listen backlog), and the stream
// observer hears of it at once. Every method is thread-safe.
#ifndef VK_TOOLS_VIRTUALPRINTER_H
#define VK_TOOLS_VIRTUALPRINTER_H

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrinterRequestScanner.h"

class VirtualPrinter {
public:
    static constexpr std::uint8_t kPrinted = 0x22;     // print-result byte: ticket printed
    static constexpr std::uint8_t kNotPrinted = 0x33;  // print-result byte: not printed

    // What happens on the line, in order, for a printer program to show and print.
    struct StreamEvent {
        enum class Kind {
            Connected,      // a client's connection was taken (`connection` counts from 1)
            Bytes,          // `bytes` arrived on it
            Disconnected,   // it ended (by the client or by a drop)
            ClientWaiting,  // another client connected meanwhile; it is served afterwards
        } kind;
        int connection;
        std::vector<std::uint8_t> bytes;
    };
    using StreamObserver = std::function<void(const StreamEvent&)>;

    VirtualPrinter();
    ~VirtualPrinter();  // stops serving

    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Listens on 127.0.0.1:port (0: a free port chosen by the system) and starts serving.
    // Returns the port, or 0 on failure (see LastError). Only on loopback: never reachable
    // from another machine.
    unsigned short ListenTcp(unsigned short port = 0);
    // Serves a new pseudo-terminal in raw mode; returns the path of its device side
    // ("/dev/pts/N") for a serial port to open, or "" on failure.
    std::string OpenPseudoTerminal();
    // Stops serving and closes every descriptor. Called by the destructor.
    void Stop();

    unsigned short Port() const;
    std::string LastError() const;

    // Replies.
    void SetStatusBytes(std::array<std::uint8_t, 4> bytes);  // answers to DLE EOT 1..4
    void SetBufferReply(std::uint8_t byte, std::chrono::milliseconds delay);  // GS r 1
    // GS ( H is answered with '7', result, the echoed index (4 bytes) and trailer.
    void SetPrintResult(std::uint8_t result, std::uint8_t trailer = 0x00);
    void SetSilent(bool silent);  // records, answers nothing
    // false: stops reading the connection, so the writer's buffers fill and its writes time
    // out; true reads (and answers) what was held back.
    void SetReading(bool reading);
    // Ends the connection once `bytes` more bytes came (those are recorded, later ones not);
    // `reset` ends it with a TCP reset instead of an orderly close. Applies to the current
    // connection, or to the next when none is open; forgotten when the connection ends.
    void DropConnectionAfter(std::size_t bytes, bool reset = false);
    // Reads `bytes` more bytes, then stops reading as SetReading(false) does. Applies to the
    // current connection, or to the next when none is open.
    void StopReadingAfter(std::size_t bytes);
    // Called on the printer's own thread, never with a lock held, before the printer goes on
    // reading: it may call this object's methods. Set it before serving starts.
    void SetStreamObserver(StreamObserver observer);
    // false: only counts what arrives (a fast sink for throughput measurements).
    void SetRecording(bool recording);
    // Sends bytes of the printer's own accord (as automatic status reports do); false when
    // no client is connected.
    bool Transmit(const std::vector<std::uint8_t>& bytes);

    // What arrived.
    std::vector<std::uint8_t> Received() const;
    std::vector<std::uint8_t> ReceivedSince(std::size_t offset) const;
    std::size_t ReceivedCount() const;  // also counts bytes that were not recorded
    void ClearReceived();               // forgets the bytes and resets the count
    // True once at least `count` bytes arrived; false when the time-out passed first.
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;

    int ConnectionsAccepted() const;
    // A client's connect completes before the printer takes the connection: wait for that.
    bool WaitForConnectionsAccepted(int count, std::chrono::milliseconds timeout) const;
    int ConnectionsEnded() const;  // by the peer or by a drop
    bool WaitForConnectionsEnded(int count, std::chrono::milliseconds timeout) const;

private:
    struct DelayedReply {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    bool StartWorker();
    void Serve();
    void AcceptConnection();
    void ReadConnection();
    void FlushOutbox();
    void EndConnection(bool reset);
    void Answer(const PrinterRequestScanner::Request& request);  // mutex_ held
    void Wake();
    void Notify(StreamEvent::Kind kind, const std::uint8_t* bytes = nullptr, std::size_t size = 0);
    void Fail(const std::string& what, int error);

    std::mutex lifecycle_;  // serialises starting and stopping the worker
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::thread worker_;  // guarded by lifecycle_
    bool stop_ = false;
    bool running_ = false;

    int wakeFd_ = -1;
    int listenFd_ = -1;
    int connectionFd_ = -1;  // accepted socket or pseudo-terminal master
    int ptySlaveFd_ = -1;    // kept open so the master never sees a hang-up while idle
    bool isTerminal_ = false;
    unsigned short port_ = 0;
    std::string error_;

    // A printer with nothing to report: drawer closed, online, no error, paper present.
    std::array<std::uint8_t, 4> status_{{0x16, 0x12, 0x12, 0x16}};
    std::uint8_t bufferByte_ = 0x00;
    std::chrono::milliseconds bufferDelay_{0};
    std::uint8_t printResult_ = kPrinted;
    std::uint8_t printTrailer_ = 0x00;
    bool silent_ = false;
    bool reading_ = true;
    bool recording_ = true;
    bool dropArmed_ = false;
    bool dropReset_ = false;
    std::size_t dropRemaining_ = 0;
    bool readLimitArmed_ = false;
    std::size_t readRemaining_ = 0;
    bool waitingNoted_ = false;  // the observer heard of a waiting client
    StreamObserver observer_;
    std::vector<StreamEvent> events_;  // for the observer, delivered by the worker unlocked

    PrinterRequestScanner scanner_;
    std::deque<DelayedReply> delayed_;
    std::vector<std::uint8_t> outbox_;
    std::vector<std::uint8_t> received_;
    std::size_t receivedCount_ = 0;
    int accepted_ = 0;
    int ended_ = 0;
};

#endif
