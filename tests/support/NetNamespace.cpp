/*
 * Creates a network namespace on a helper thread and keeps it alive through an open descriptor of
 * that thread's namespace file. Further short-lived threads join it with setns to run commands
 * inside it. The constructor must finish before Enter, Shell or Path are useful. A failure leaves
 * fd_ at -1 and the reason in error_.
 */
#include "NetNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kThreadNamespace = "/proc/thread-self/ns/net";

// Two namespace handles name the same namespace when device and inode match, so comparing this
// thread's current one with the held descriptor confirms that setns really moved the thread.
bool SameNamespace(int fd) {
    struct stat held {};
    struct stat current {};
    return fstat(fd, &held) == 0 && stat(kThreadNamespace, &current) == 0 &&
           held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

}  // namespace

bool HaveIpTool() { return access("/usr/sbin/ip", X_OK) == 0 || access("/sbin/ip", X_OK) == 0; }

NetNamespace::NetNamespace() {
    if (!HaveIpTool()) {
        error_ = "the ip tool is not installed";
        return;
    }
    // unshare moves only the calling thread, so a throw-away thread makes the namespace and
    // leaves it held by the descriptor.
    int fd = -1;
    std::string error;
    std::thread maker([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            error = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        fd = open(kThreadNamespace, O_RDONLY | O_CLOEXEC);
        if (fd < 0) error = std::string("open namespace: ") + std::strerror(errno);
    });
    maker.join();
    // Copied only after join, so the thread's writes to fd and error are complete before they are
    // read.
    fd_ = fd;
    error_ = error;
    // Shell enters the namespace just made, so loopback comes up inside it and not in the test's
    // own namespace.
    if (Valid() && !Shell("ip link set lo up")) {
        error_ = "loopback cannot be brought up";
        close(fd_);
        fd_ = -1;
    }
}

NetNamespace::~NetNamespace() {
    if (fd_ >= 0) close(fd_);
}

bool NetNamespace::Enter() const {
    if (fd_ < 0) return false;
    return setns(fd_, CLONE_NEWNET) == 0 && SameNamespace(fd_);
}

bool NetNamespace::Shell(const std::string& command) const {
    bool done = false;
    std::thread runner([&] {
        if (!Enter()) return;
        const std::string quiet = "{ " + command + " ; } >/dev/null 2>&1";
        done = std::system(quiet.c_str()) == 0;
    });
    runner.join();
    return done;
}

std::string NetNamespace::Path() const {
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd_);
}
