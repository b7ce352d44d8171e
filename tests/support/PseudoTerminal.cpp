/*
 * Opens a raw pseudo-terminal pair, keeps only the master side open and non-blocking, and records
 * the slave's path for the port under test to open. Read polls the master against one overall
 * deadline. Write retries partial writes, waiting briefly for room. CloseMaster may be called more
 * than once, and afterwards Read returns nothing at once.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    int slave = -1;
    char name[64] = {};
    // A printer takes bytes as they are: no line discipline on the device side.
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The port opens the device side itself; without a holder of its own it stays usable.
    ::close(slave);
    // Close-on-exec keeps the master out of programs started by the test process.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = name;
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

// Drops the five characters of "/dev/", e.g. "/dev/pts/3" gives "pts/3".
std::string PseudoTerminal::nameUnderDev() const { return path_.substr(5); }

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

std::vector<std::uint8_t> PseudoTerminal::Read(std::size_t count,
                                               std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::uint8_t chunk[4096];
    while (bytes.size() < count && master_ >= 0) {
        // The remaining time is recomputed each pass, so the whole call waits at most timeout
        // however many chunks arrive.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd wait{master_, POLLIN, 0};
        // A poll time-out or interruption loops back to the deadline check.
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
        // Never asks for more than is still missing, so at most count bytes are returned.
        const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    return bytes;
}

bool PseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    // At most 1000 rounds, each unproductive write followed by up to 10 ms waiting for room, bound
    // a stuck device to about ten seconds.
    for (int attempt = 0; done < bytes.size() && attempt < 1000; ++attempt) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd wait{master_, POLLOUT, 0};
        ::poll(&wait, 1, 10);
    }
    return done == bytes.size();
}

// The directory iterator holds a descriptor of its own while counting, and that descriptor is
// included in the result.
int OpenDescriptorCount() {
    int count = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++count;
    return count;
}
