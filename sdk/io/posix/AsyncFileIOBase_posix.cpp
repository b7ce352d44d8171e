#include "io/posix/AsyncFileIOBase_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"

namespace {

using Clock = std::chrono::steady_clock;

// A device that poll() cannot watch (the parallel-port driver has no poll) always looks
// ready; a retry after such a false alarm waits this long so it never spins.
constexpr int kNotReadyRetryMs = 10;

bool IsGoneError(int error) { return error == EIO || error == ENODEV || error == ENXIO; }

// Whether a failure means the device hung up rather than failed one transfer: a terminal
// whose far end closed and an unplugged usblp device report POLLHUP beside EIO; ENODEV is
// an unplugged device in any case.
bool IsHangUp(int fd, int error) {
    if (error == ENODEV) return true;
    if (!IsGoneError(error)) return false;
    pollfd probe{fd, 0, 0};  // POLLHUP comes whatever the events asked for
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLHUP);
}

// What a path that is no character device is, in words; null for a character device.
const char* NotADeviceKind(mode_t mode) {
    if (S_ISCHR(mode)) return nullptr;
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "a file of an unknown kind";
}

// The short wait after a false alarm: never longer than what is left (-1: no limit).
int RetryWait(int left) { return left < 0 ? kNotReadyRetryMs : std::min(left, kNotReadyRetryMs); }

int MillisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

}  // namespace

AsyncFileIOBase_posix::~AsyncFileIOBase_posix() {
    StopThreads();
    device_.Close();
}

std::string AsyncFileIOBase_posix::DevicePathFor(const char* name) {
    if (!name || !*name) return {};
    if (name[0] == '/') return name;
    return std::string("/dev/") + name;
}

bool AsyncFileIOBase_posix::IsOpen() { return device_.IsValid(); }

void AsyncFileIOBase_posix::Delay(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void AsyncFileIOBase_posix::InterruptRead() { device_.Interrupt(); }

void AsyncFileIOBase_posix::Cancel() {
    VKThreadIO::Cancel();
    device_.WakeCancelled();
}

int AsyncFileIOBase_posix::DeviceDescriptor() {
    PolledDescriptor::Use use(device_);
    return use ? use.Fd() : -1;
}

int AsyncFileIOBase_posix::PollLimit(unsigned milliseconds) {
    if (milliseconds == 0 || milliseconds > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(milliseconds);
}

bool AsyncFileIOBase_posix::OpenDevice(const std::string& path, const char* kind,
                                       const char* listCall) {
    if (IsOpen()) Close();
    if (path.empty()) {
        error_.Set(VK_ERR_INVALID_ARGUMENT, std::string("cannot open the ") + kind + ": no name");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(nameMutex_);
        devicePath_ = path;
        deviceKind_ = kind;
    }
    // O_NONBLOCK also keeps a FIFO from waiting for a peer; no O_TRUNC, so a regular file
    // given by mistake is left as it was.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // Directories and sockets fail to open at all; their kind says more than the errno.
        struct stat named {};
        const char* what = (error == EISDIR || error == ENXIO) && ::stat(path.c_str(), &named) == 0
                               ? NotADeviceKind(named.st_mode)
                               : nullptr;
        const FailureMeaning meaning =
            what ? FailureReasons::NotADevice(kind, path, what, false, listCall)
                 : FailureReasons::DeviceOpen(kind, path, error, listCall);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    // Checked on what was opened, before anything reads, writes, locks or sets it: a regular
    // file would have a query written over its first bytes, and a FIFO would hand the
    // port's own bytes back as the printer's answers.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        error_.SetFromErrno("open " + path + ": fstat", error);
        return false;
    }
    if (const char* what = NotADeviceKind(opened.st_mode)) {
        ::close(fd);
        const FailureMeaning meaning =
            FailureReasons::NotADevice(kind, path, what, S_ISREG(opened.st_mode), listCall);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    // Another port of this or a cooperating process holds it: the device is busy. A device
    // whose file system has no locks is used without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        const FailureMeaning meaning = FailureReasons::DeviceOpen(kind, path, EBUSY, listCall);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    // Terminals also refuse later opens by anyone without the right to override it.
    if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
    if (!device_.Adopt(fd)) {
        error_.SetFromErrno("open " + path + ": wake-up events", errno);
        return false;
    }
    error_.Clear();
    return true;
}

void AsyncFileIOBase_posix::ReleaseDevice() {
    {
        PolledDescriptor::Use use(device_);
        if (use && ::isatty(use.Fd())) ::ioctl(use.Fd(), TIOCNXCL);
    }
    device_.Close();
}

void AsyncFileIOBase_posix::Close() {
    // The exclusive mode outlives this descriptor while anyone else keeps the terminal open.
    {
        PolledDescriptor::Use use(device_);
        if (use && ::isatty(use.Fd())) ::ioctl(use.Fd(), TIOCNXCL);
    }
    // The cancel flag goes up before the device starts closing, so the reader takes the wake
    // for a stop and not for a failure.
    RequestReaderStop();
    device_.BeginClose();
    StopReader();
    device_.FinishClose();
}

void AsyncFileIOBase_posix::NoteHangUp(int error) {
    std::string path;
    const char* kind;
    {
        std::lock_guard<std::mutex> lock(nameMutex_);
        path = devicePath_;
        kind = deviceKind_;
    }
    const FailureMeaning meaning =
        FailureReasons::DeviceHungUp(kind, path, FailureReasons::OfErrno(error).reason);
    error_.Set(meaning.code, meaning.reason);
}

void AsyncFileIOBase_posix::NoteWriteFailure(int error, bool hungUp) {
    DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Write failed on error %d\r\n", error);
    if (hungUp)
        NoteHangUp(error);
    else
        error_.SetFromErrno("write", error);
    if ((hungUp || IsGoneError(error)) && !ReaderRunning()) SafeClose();
}

int AsyncFileIOBase_posix::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    int failure = 0;
    bool hungUp = false;
    int written = 0;
    {
        PolledDescriptor::Use use(device_);
        if (!use) return -1;
        const int limit = PollLimit(timeoutMs);
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
        bool wokeReady = false;
        const CancelWatch watch = OperationCancelWatch();
        while (written < length) {
            const ssize_t n =
                ::write(use.Fd(), bytes + written, static_cast<size_t>(length - written));
            if (n > 0) {
                written += static_cast<int>(n);
                wokeReady = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                failure = errno;
                hungUp = IsHangUp(use.Fd(), failure);
                break;
            }
            const int left = timeoutMs == 0 ? 0 : limit < 0 ? -1 : MillisecondsLeft(end);
            if (left == 0) {
                DiagnosticLog::Write(DiagnosticLog::Stream::Error,
                                     "Write canceled on timeout %d. Writted bytes %d.\r\n",
                                     static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX)),
                                     written);
                const FailureMeaning meaning = FailureReasons::WriteIncomplete(
                    "the device", written, length, timeoutMs, nullptr);
                error_.Set(meaning.code, meaning.reason);
                return written;
            }
            // After a readiness report that the write did not bear out, wait on the wake-up
            // events alone for a short while instead of asking poll() again at once.
            const int fd = wokeReady ? -1 : use.Fd();
            const auto ready = device_.WaitFor(fd, POLLOUT, wokeReady ? RetryWait(left) : left,
                                               nullptr, watch);
            wokeReady = ready == PolledDescriptor::WaitResult::Ready;
            if (ready == PolledDescriptor::WaitResult::Interrupted) return written;  // cancelled
            if (ready == PolledDescriptor::WaitResult::Closing) {
                DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Write exit on closed\r\n");
                return written > 0 ? written : -1;
            }
            if (ready == PolledDescriptor::WaitResult::Failed) {
                failure = errno;
                break;
            }
        }
        if (failure == 0) return written;
    }
    // Outside the use: closing a port whose device is gone waits for every use to end.
    NoteWriteFailure(failure, hungUp);
    return written > 0 ? written : -1;
}

int AsyncFileIOBase_posix::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                   const std::atomic<bool>* cancel) {
    if (length < 0 || (length > 0 && !buffer)) return -1;
    PolledDescriptor::Use use(device_);
    if (!use) {
        DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Read exit on closed\r\n");
        return -1;
    }
    if (length == 0) return 0;
    lastReadError_.store(0);
    const int limit = PollLimit(timeoutMs);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
    bool wokeReady = false;
    for (;;) {
        const ssize_t n = ::read(use.Fd(), buffer, static_cast<size_t>(length));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int failure = errno;
            lastReadError_.store(failure);
            DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Read failed on error %d\r\n",
                                 failure);
            if (IsHangUp(use.Fd(), failure))
                NoteHangUp(failure);
            else
                error_.SetFromErrno("read", failure);
            return -1;
        }
        if (n == 0) {
            // End of input: a terminal that was hung up (an unplugged adapter) says so
            // beside it; anything else may have more later.
            pollfd probe{use.Fd(), POLLIN, 0};
            if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Read failed on error %d\r\n",
                                     EIO);
                NoteHangUp(EIO);
                return -1;
            }
            wokeReady = true;
        }
        const int left = limit < 0 ? -1 : MillisecondsLeft(end);
        if (left == 0) return 0;
        const int fd = wokeReady ? -1 : use.Fd();
        switch (device_.WaitFor(fd, POLLIN, wokeReady ? RetryWait(left) : left, cancel)) {
        case PolledDescriptor::WaitResult::Ready:
            wokeReady = true;
            continue;
        case PolledDescriptor::WaitResult::TimedOut:
            wokeReady = false;
            continue;
        case PolledDescriptor::WaitResult::Interrupted:
            return 0;
        case PolledDescriptor::WaitResult::Closing:
            if (cancel && cancel->load()) return 0;  // an ordinary stop, nothing to report
            DiagnosticLog::Write(DiagnosticLog::Stream::Error, "Read exit on closed\r\n");
            return -1;
        case PolledDescriptor::WaitResult::Failed:
            error_.SetFromErrno("read: poll", errno);
            return -1;
        }
    }
}

bool AsyncFileIOBase_posix::DrainWrites(unsigned timeoutMs) {
    PolledDescriptor::Use use(device_);
    if (!use) return true;
    // A printer device reports POLLOUT once the transfer it took is done; a device that
    // cannot be polled reports it at once.
    const auto ready = device_.WaitFor(use.Fd(), POLLOUT, PollLimit(timeoutMs), nullptr);
    return ready != PolledDescriptor::WaitResult::TimedOut;
}

int AsyncFileIOBase_posix::IdleUntilStopped(const std::atomic<bool>* cancel) {
    PolledDescriptor::Use use(device_);
    if (!use) return -1;
    for (;;) {
        switch (device_.WaitFor(-1, 0, -1, cancel)) {
        case PolledDescriptor::WaitResult::Interrupted:
            return 0;
        case PolledDescriptor::WaitResult::Closing:
            return cancel && cancel->load() ? 0 : -1;
        case PolledDescriptor::WaitResult::Failed:
            return -1;
        default:
            if (cancel && cancel->load()) return 0;
            continue;
        }
    }
}

int AsyncFileIOBase_posix::PauseRead(unsigned timeoutMs, const std::atomic<bool>* cancel) {
    PolledDescriptor::Use use(device_);
    if (!use) return -1;
    const auto woke = device_.WaitFor(-1, 0, PollLimit(timeoutMs), cancel);
    if (woke == PolledDescriptor::WaitResult::Closing) return cancel && cancel->load() ? 0 : -1;
    return 0;
}
