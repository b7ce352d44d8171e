// Soak run of the call interface (not a benchmark with a target, not a test): long transfers
// compared end to end by SHA-256, and open/close cycles with the process's descriptors and
// threads counted before and after. Prints its figures; exits 1 when anything differed.
//   bench_soak [--tcp-mib N] [--pty-mib N] [--cycles N]
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sha256.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = 1024 * 1024;
// Cleared by any digest mismatch, short write, failed cycle or leftover descriptor or thread; it
// decides the exit status.
bool allGood = true;
// main later points this at a duplicate of the original stdout and sends stdout itself to
// /dev/null.
std::FILE* figures = stdout;  // the SDK's own diagnostic lines go to stdout, not here

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts entries not starting with '.', which skips "." and ".."; returns -1 when the folder
// cannot be opened.
int CountEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    // Listing /proc/self/fd shows the descriptor opendir holds for the listing itself, so one is
    // taken off.
    return count - (std::strcmp(folder, "/proc/self/fd") == 0 ? 1 : 0);  // the listing itself
}

// A reproducible byte stream: each call fills the next piece.
class Stream {
public:
    // The OR with 1 keeps the state nonzero, which a xorshift generator needs, because a zero
    // state stays zero forever; seeds 1, 2 and 3 give the three transfers distinct streams.
    explicit Stream(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull | 1) {}
    void Fill(std::vector<unsigned char>& piece) {
        // Only whole 8-byte words are written, and trailing bytes are left unchanged; every piece
        // used here (1 MiB, 64 KiB) is a multiple of 8, so each is filled completely.
        for (std::size_t i = 0; i + 8 <= piece.size(); i += 8) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            std::memcpy(piece.data() + i, &state_, 8);
        }
    }

private:
    std::uint64_t state_;
};

void Report(const char* what, std::size_t bytes, double seconds, const std::string& sent,
            const std::string& got) {
    const bool same = sent == got;
    allGood = allGood && same;
    std::fprintf(figures, "%-28s %6zu MiB in %6.2f s (%7.1f MiB/s)  sha256 %s  %s\n", what, bytes / kMiB,
                seconds, static_cast<double>(bytes) / kMiB / seconds, sent.substr(0, 16).c_str(),
                same ? "equal" : ("DIFFERS: received " + got.substr(0, 16)).c_str());
}

void TcpTransfer(std::size_t mib) {
    // Bound to loopback with port 0 from the zeroed address, so the kernel picks a free port,
    // which getsockname then reads back.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::fprintf(figures, "tcp: no listening socket\n");
        allGood = false;
        return;
    }
    std::string received;
    // Accepts one connection and hashes until read returns 0 at end of stream; received is read
    // only after join.
    std::thread sink([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        bench::Sha256 hash;
        std::vector<unsigned char> buffer(256 * 1024);
        ssize_t n = 0;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) hash.Update(buffer.data(), static_cast<std::size_t>(n));
        received = hash.HexDigest();
        ::close(fd);
    });
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", ntohs(address.sin_port), 5000);
    bench::Sha256 hash;
    std::vector<unsigned char> piece(kMiB);
    Stream stream(1);
    const auto start = Clock::now();
    // A failed open leaves h null and skips the writes entirely.
    for (std::size_t i = 0; h && i < mib; ++i) {
        stream.Fill(piece);
        hash.Update(piece.data(), piece.size());
        // Each 1 MiB piece must be written whole; a short count ends the transfer.
        if (Port_Write(h, piece.data(), static_cast<int>(piece.size()), 60000) != static_cast<int>(kMiB)) {
            std::fprintf(figures, "tcp: write %zu fell short\n", i);
            allGood = false;
            break;
        }
    }
    // Closing is what makes the sink's read return 0; it must come before join, or join would wait
    // forever.
    Port_Close(h);  // the sink sees the end of the stream
    sink.join();
    ::close(listener);
    Report("TCP, Port_Write 1 MiB", mib * kMiB, SecondsSince(start), hash.HexDigest(), received);
}

// Shared between the SDK's receive callback and the waiting main thread; the mutex guards hash and
// count, and done is signalled once count reaches expected.
struct PtyReceiver {
    std::mutex mutex;
    std::condition_variable done;
    bench::Sha256 hash;
    std::size_t count = 0;
    std::size_t expected = 0;

    static int OnReceived(const unsigned char* bytes, int n, void* user) {
        auto* self = static_cast<PtyReceiver*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->hash.Update(bytes, static_cast<std::size_t>(n));
        self->count += static_cast<std::size_t>(n);
        // Waking on every later call is harmless, because the waiter rechecks count against the
        // total.
        if (self->count >= self->expected) self->done.notify_all();
        return 0;
    }
};

// Runs both directions at once over one pty: the port writes and a thread reads the master side,
// while the main thread writes the master side and the SDK delivers the bytes through the
// callback.
void PtyTransfer(std::size_t mib) {
    int master = -1, slave = -1;
    char path[128] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) {
        std::fprintf(figures, "pty: none to be had\n");
        allGood = false;
        return;
    }
    PrinterHandle* h = Port_OpenCom(path, 115200, 8, 0, 0, 0);
    if (!h) {
        std::fprintf(figures, "pty: Port_OpenCom(%s) failed\n", path);
        allGood = false;
        ::close(master);
        ::close(slave);
        return;
    }
    const std::size_t total = mib * kMiB;
    PtyReceiver in;
    in.expected = total;
    // Registered before anything is written to the master side, so the callback sees the first
    // bytes.
    Port_SetReceivedCallback(h, &PtyReceiver::OnReceived, &in);
    const auto start = Clock::now();

    // Port to device: the port writes, the device side reads.
    std::string outSent, outGot;
    // Reads no more than the remaining count, so it stops exactly at total; an error or end of
    // file stops it early, and the digest then differs.
    std::thread deviceReader([&] {
        bench::Sha256 hash;
        std::vector<unsigned char> buffer(64 * 1024);
        std::size_t got = 0;
        while (got < total) {
            const ssize_t n = ::read(master, buffer.data(), std::min(buffer.size(), total - got));
            if (n <= 0) break;
            hash.Update(buffer.data(), static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
        outGot = hash.HexDigest();
    });
    // total is a multiple of 64 KiB, so the pieces add up exactly to total.
    std::thread portWriter([&] {
        bench::Sha256 hash;
        std::vector<unsigned char> piece(64 * 1024);
        Stream stream(2);
        for (std::size_t done = 0; done < total; done += piece.size()) {
            stream.Fill(piece);
            hash.Update(piece.data(), piece.size());
            if (Port_Write(h, piece.data(), static_cast<int>(piece.size()), 60000) != static_cast<int>(piece.size())) {
                std::fprintf(figures, "pty: port write fell short at %zu\n", done);
                allGood = false;
                break;
            }
        }
        outSent = hash.HexDigest();
    });
    // Device to port: the device side writes, the port's reader reports.
    bench::Sha256 inSent;
    {
        std::vector<unsigned char> piece(64 * 1024);
        Stream stream(3);
        for (std::size_t done = 0; done < total; done += piece.size()) {
            stream.Fill(piece);
            inSent.Update(piece.data(), piece.size());
            // Partial writes to the master are resumed where they stopped; an error abandons the
            // rest of the piece, whose bytes are already hashed, so the loss shows as a differing
            // digest.
            for (std::size_t at = 0; at < piece.size();) {
                const ssize_t n = ::write(master, piece.data() + at, piece.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
        }
    }
    std::string inGot;
    {
        std::unique_lock<std::mutex> lock(in.mutex);
        // Waits at most 120 s; on time-out it hashes whatever arrived, so a shortfall shows as a
        // mismatch rather than a hang.
        in.done.wait_for(lock, std::chrono::seconds(120), [&] { return in.count >= total; });
        inGot = in.hash.HexDigest();
    }
    portWriter.join();
    deviceReader.join();
    // One elapsed time covers both directions together, and both Reports use it.
    const double seconds = SecondsSince(start);
    Port_Close(h);
    ::close(master);
    ::close(slave);
    Report("pty, port to device", total, seconds, outSent, outGot);
    Report("pty, device to port", total, seconds, inSent.HexDigest(), inGot);
}

// Snapshots the process's descriptor and thread counts, runs the cycle count times, then compares
// the counts afterwards.
template <typename Cycle>
void Cycles(const char* what, int count, Cycle&& cycle) {
    const int fdsBefore = CountEntries("/proc/self/fd");
    const int threadsBefore = CountEntries("/proc/self/task");
    const auto start = Clock::now();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (!cycle(i)) ++failed;
    }
    const double seconds = SecondsSince(start);
    // Close threads end on their own a moment after the close.
    int fdsAfter = 0, threadsAfter = 0;
    // Polls up to 100 times at 20 ms, about 2 s, for the counts to return to their starting values
    // before judging a leak.
    for (int wait = 0; wait < 100; ++wait) {
        fdsAfter = CountEntries("/proc/self/fd");
        threadsAfter = CountEntries("/proc/self/task");
        if (fdsAfter == fdsBefore && threadsAfter == threadsBefore) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool good = failed == 0 && fdsAfter == fdsBefore && threadsAfter == threadsBefore;
    allGood = allGood && good;
    std::fprintf(figures, "%-28s %6d cycles in %6.2f s (%6.2f ms each)  failed %d  descriptors %d -> %d  "
                "threads %d -> %d  %s\n",
                what, count, seconds, seconds * 1000 / count, failed, fdsBefore, fdsAfter,
                threadsBefore, threadsAfter, good ? "ok" : "LEAK OR FAILURE");
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t tcpMib = 1024, ptyMib = 100;
    int cycles = 1000;
    // Options are read as name-value pairs; unknown names and a trailing name without a value are
    // ignored, and a non-numeric value parses as 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--tcp-mib") tcpMib = static_cast<std::size_t>(value);
        else if (option == "--pty-mib") ptyMib = static_cast<std::size_t>(value);
        else if (option == "--cycles") cycles = static_cast<int>(value);
    }
    // The SDK's diagnostic lines (close threads, receive messages) would drown the figures.
    std::fflush(stdout);
    // The duplicate keeps the real output open before stdout is pointed at /dev/null.
    figures = ::fdopen(::dup(STDOUT_FILENO), "w");
    // Exit status 2 separates a setup failure from the status 1 for a mismatch.
    if (!figures || !std::freopen("/dev/null", "w", stdout)) return 2;
    // Line buffering makes each figure appear as soon as it is printed.
    std::setvbuf(figures, nullptr, _IOLBF, 0);
    std::fprintf(figures, "soak: %zu MiB over TCP, %zu MiB each way over a pty, %d open/close "
                          "cycles per port kind\n", tcpMib, ptyMib, cycles);
    TcpTransfer(tcpMib);
    PtyTransfer(ptyMib);

    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    printer.SetRecording(false);
    Cycles("TCP open/write/close", cycles, [&](int) {
        PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 5000);
        if (!h) return false;
        // Each cycle writes the two-byte ESC @ sequence and counts as good only if both bytes were
        // written.
        const bool wrote = Port_Write(h, "\x1b@", 2, 1000) == 2;
        Port_Close(h);
        return wrote;
    });
    // mkstemp creates a unique file, whose descriptor is closed at once, so during the cycles only
    // the SDK's own descriptors are counted.
    char fileName[] = "/tmp/vk-soak-XXXXXX";
    const int fileFd = ::mkstemp(fileName);
    ::close(fileFd);
    Cycles("file open/write/close", cycles, [&](int) {
        PrinterHandle* h = Port_OpenFile(fileName);
        if (!h) return false;
        const bool wrote = Port_Write(h, "\x1b@", 2, 1000) == 2;
        Port_Close(h);
        return wrote;
    });
    ::unlink(fileName);
    int master = -1, slave = -1;
    char ptyPath[128] = {};
    // Without a pty, the serial cycles are skipped and allGood is left unchanged.
    if (::openpty(&master, &slave, ptyPath, nullptr, nullptr) == 0) {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        Cycles("serial (pty) open/write/close", cycles, [&](int) {
            PrinterHandle* h = Port_OpenCom(ptyPath, 115200, 8, 0, 0, 0);
            if (!h) return false;
            const bool wrote = Port_Write(h, "\x1b@", 2, 1000) == 2;
            Port_Close(h);
            // Draining after each cycle keeps the two-byte writes from piling up in the pty buffer
            // over many cycles.
            unsigned char drain[16];
            while (::read(master, drain, sizeof drain) > 0) {
            }
            return wrote;
        });
        ::close(master);
        ::close(slave);
    }
    std::fprintf(figures, "soak: %s\n", allGood ? "everything matched" : "SOMETHING DIFFERED");
    return allGood ? 0 : 1;
}
