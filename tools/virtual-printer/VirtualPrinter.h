// A receipt printer simulated on this machine, for tests and for trying PrinterTest without
// hardware. It listens on a loopback TCP port (or serves a pseudo-terminal), records what it
// is sent (up to a bound per connection; recording can be turned off), and answers the real-time status request (DLE EOT n), the buffer request
// (GS r 1) and the print-result request (GS ( H) with configurable replies. It can be told to
// stay silent, to stop reading (so a writer's send buffer fills and its writes time out) or
// to drop the connection after a number of bytes.
//
// One worker thread serves the connections. By default it takes one at a time: a second
// client that connects meanwhile is accepted after the first one leaves (it waits in the
// listen backlog), and the stream observer hears of it at once. SetMaxClients() lets it serve
// several at once, each with its own request state and replies, so a silent client never
// holds up another. Every method is thread-safe.
#ifndef VK_TOOLS_VIRTUALPRINTER_H
#define VK_TOOLS_VIRTUALPRINTER_H

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
        bool idle = false;  // Disconnected: dropped because it sent nothing for the idle time-out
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
    // Each connection records at most this many bytes (default kDefaultRecordLimit); later
    // ones are only counted, so a long-running printer's memory stays bounded.
    void SetRecordLimit(std::size_t bytes);
    static constexpr std::size_t kDefaultRecordLimit = 64u << 20;
    // How many clients are served at once (default 1, at most kMaxClients); a client beyond
    // that waits in the listen backlog. Set it before serving starts.
    void SetMaxClients(int clients);
    static constexpr int kMaxClients = 64;
    // The receive buffer of TCP clients when a read limit is armed before ListenTcp (the
    // system doubles it).
    static constexpr int kStalledReceiveBuffer = 32 * 1024;
    // A connection that sends nothing for this long is dropped (0, the default: never); its
    // Disconnected event has `idle` set. Not applied to the pseudo-terminal.
    void SetIdleTimeout(std::chrono::milliseconds timeout);
    // Every connection taken from now on is dropped after `dropAfter` bytes (when `drop`) and
    // stops reading after `stopReadingAfter` bytes (when `stopReading`), counted on that
    // connection alone.
    void SetConnectionRules(bool drop, std::size_t dropAfter, bool stopReading,
                            std::size_t stopReadingAfter);
    // Sends bytes of the printer's own accord (as automatic status reports do); false when
    // no client is connected.
    bool Transmit(const std::vector<std::uint8_t>& bytes);

    // What arrived (while recording, up to the record limit of each connection).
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
    // What the printer knows of one client. Settings made while no client is open are held in
    // next_ and given to the next connection taken.
    struct Connection {
        int fd = -1;
        int number = 0;
        bool reading = true;
        bool dropArmed = false;
        bool dropReset = false;
        std::size_t dropRemaining = 0;
        bool readLimitArmed = false;
        std::size_t readRemaining = 0;
        std::size_t recorded = 0;
        std::chrono::steady_clock::time_point lastHeard;
        PrinterRequestScanner scanner;
        std::deque<DelayedReply> delayed;
        std::vector<std::uint8_t> outbox;
    };

    bool StartWorker();
    void Serve();
    void AcceptConnection();
    void ReadConnection(Connection& connection);
    void FlushOutbox(Connection& connection);
    void EndConnection(Connection& connection, bool reset, bool idle = false);
    Connection* Current();  // the newest open connection, or nullptr; mutex_ held
    Connection& Adopt(int fd);  // mutex_ held
    void Answer(Connection& connection, const PrinterRequestScanner::Request& request);
    void Wake();
    void Notify(StreamEvent::Kind kind, int connection, const std::uint8_t* bytes = nullptr,
                std::size_t size = 0, bool idle = false);
    void Fail(const std::string& what, int error);

    std::mutex lifecycle_;  // serialises starting and stopping the worker
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::thread worker_;  // guarded by lifecycle_
    bool stop_ = false;
    bool running_ = false;

    int wakeFd_ = -1;
    int listenFd_ = -1;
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
    bool recording_ = true;
    std::size_t recordLimit_ = kDefaultRecordLimit;
    int maxClients_ = 1;
    std::chrono::milliseconds idleTimeout_{0};
    bool ruleDrop_ = false;
    std::size_t ruleDropAfter_ = 0;
    bool ruleStopReading_ = false;
    std::size_t ruleStopReadingAfter_ = 0;
    bool waitingNoted_ = false;  // the observer heard of a waiting client
    StreamObserver observer_;
    std::vector<StreamEvent> events_;  // for the observer, delivered by the worker unlocked

    // Accepted sockets or the pseudo-terminal master, oldest first.
    std::vector<std::unique_ptr<Connection>> connections_;
    Connection next_;
    std::vector<std::uint8_t> received_;
    std::size_t receivedCount_ = 0;
    int accepted_ = 0;
    int ended_ = 0;
};

#endif
