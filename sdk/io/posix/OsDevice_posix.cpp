#include "io/OsDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "base/LastErrorText.h"
#include "io/posix/WakeupSet_posix.h"

namespace {


int AsFd(OsDevice::Handle device) { return static_cast<int>(device); }

// Whether a failure means the device hung up rather than failed one transfer: a terminal
// whose far end closed and an unplugged usblp device report POLLHUP beside EIO; ENODEV is
// an unplugged device in any case.
bool IsHangUp(int fd, int error) {
    if (error == ENODEV) return true;
    if (!OsDevice::IsGoneError(error)) return false;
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

OsDevice::Transfer Step(OsDevice::Status status, int count = 0, int error = 0,
                        bool hungUp = false) {
    return {status, count, error, hungUp};
}

OsDevice::Status StatusOf(OsDevice::WaitResult woke) {
    switch (woke) {
    case OsDevice::WaitResult::TimedOut: return OsDevice::Status::TimedOut;
    case OsDevice::WaitResult::Interrupted: return OsDevice::Status::Interrupted;
    case OsDevice::WaitResult::Closing: return OsDevice::Status::Closing;
    case OsDevice::WaitResult::Failed: return OsDevice::Status::WaitFailed;
    case OsDevice::WaitResult::Ready: break;
    }
    return OsDevice::Status::Empty;
}

}  // namespace

// The waits report in WakeupSet's terms, which match these one for one.
static_assert(WakeupSet::SameOrder<OsDevice::WaitResult>(), "one order of wait results");

struct OsDevice::Events : WakeupSet {
    WaitResult WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>* cancelFlag,
                       CancelWatch watch) {
        return static_cast<WaitResult>(Wait(fd, events, timeoutMs, cancelFlag, watch));
    }
};

OsDevice::OsDevice() = default;

OsDevice::~OsDevice() { Close(); }

OsDevice::Handle OsDevice::OpenSystem(const std::string& path, const char* kind,
                                      const char* listCall, FailureMeaning* why) {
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
        *why = what ? FailureReasons::NotADevice(kind, path, what, false, listCall)
                    : FailureReasons::DeviceOpen(kind, path, error, listCall);
        return kInvalid;
    }
    // Checked on what was opened, before anything reads, writes, locks or sets it: a regular
    // file would have a query written over its first bytes, and a FIFO would hand the
    // port's own bytes back as the printer's answers.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        const FailureMeaning meaning = FailureReasons::OfErrno(error);
        *why = {meaning.code, "open " + path + ": fstat: " + meaning.reason};
        return kInvalid;
    }
    if (const char* what = NotADeviceKind(opened.st_mode)) {
        ::close(fd);
        *why = FailureReasons::NotADevice(kind, path, what, S_ISREG(opened.st_mode), listCall);
        return kInvalid;
    }
    // Another port of this or a cooperating process holds it: the device is busy. A device
    // whose file system has no locks is used without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        *why = FailureReasons::DeviceOpen(kind, path, EBUSY, listCall);
        return kInvalid;
    }
    // Terminals also refuse later opens by anyone without the right to override it.
    if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
    return static_cast<Handle>(fd);
}

bool OsDevice::AttachEvents(int* error) {
    if (!events_) events_.reset(new Events);
    return events_->Prepare(error);
}

void OsDevice::SignalClosing() { events_->closing.Signal(); }

void OsDevice::Release(Handle device) {
    // The exclusive mode outlives this descriptor while anyone else keeps the terminal open.
    if (::isatty(AsFd(device))) ::ioctl(AsFd(device), TIOCNXCL);
    ::close(AsFd(device));
}

void OsDevice::Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_) events_->interrupt.Signal();
}

void OsDevice::WakeCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_) events_->cancel.Signal();
}

OsDevice::Transfer OsDevice::Write(Handle device, const unsigned char* bytes, int length,
                                   int waitMs, CancelWatch watch) {
    bool afterReady = false;
    for (;;) {
        const ssize_t n = ::write(AsFd(device), bytes, static_cast<size_t>(length));
        if (n > 0) return Step(Status::Done, static_cast<int>(n));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            return Step(Status::Failed, 0, error, IsHangUp(AsFd(device), error));
        }
        // A device that poll() cannot watch (the parallel-port driver has no poll) always
        // looks ready: the caller pauses instead of asking again at once.
        if (afterReady) return Step(Status::Empty);
        if (waitMs == 0) return Step(Status::TimedOut);
        const WaitResult woke = events_->WaitFor(AsFd(device), POLLOUT, waitMs, nullptr, watch);
        if (woke != WaitResult::Ready)
            return Step(StatusOf(woke), 0, woke == WaitResult::Failed ? errno : 0);
        afterReady = true;
    }
}

OsDevice::Transfer OsDevice::Read(Handle device, unsigned char* buffer, int length, int waitMs,
                                  const std::atomic<bool>* cancel) {
    bool afterReady = false;
    for (;;) {
        const ssize_t n = ::read(AsFd(device), buffer, static_cast<size_t>(length));
        if (n > 0) return Step(Status::Done, static_cast<int>(n));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            return Step(Status::Failed, 0, error, IsHangUp(AsFd(device), error));
        }
        if (n == 0) {
            // End of input: a terminal that was hung up (an unplugged adapter) says so
            // beside it; anything else may have more later.
            pollfd probe{AsFd(device), POLLIN, 0};
            if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return Step(Status::EndOfInput, 0, EIO, true);
            return Step(Status::Empty);
        }
        if (afterReady) return Step(Status::Empty);
        if (waitMs == 0) return Step(Status::TimedOut);
        const WaitResult woke =
            events_->WaitFor(AsFd(device), POLLIN, waitMs, cancel, {nullptr, 0});
        if (woke != WaitResult::Ready)
            return Step(StatusOf(woke), 0, woke == WaitResult::Failed ? errno : 0);
        afterReady = true;
    }
}

OsDevice::WaitResult OsDevice::Pause(int timeoutMs, const std::atomic<bool>* cancel,
                                     CancelWatch watch) {
    return events_->WaitFor(-1, 0, timeoutMs, cancel, watch);
}

OsDevice::WaitResult OsDevice::WaitForObject(Handle object, int timeoutMs,
                                             const std::atomic<bool>* cancel, int* error) {
    const WaitResult woke = events_->WaitFor(AsFd(object), POLLIN, timeoutMs, cancel, {nullptr, 0});
    if (woke == WaitResult::Failed && error) *error = errno;
    return woke;
}

bool OsDevice::WaitDrained(Handle device, int timeoutMs) {
    // A printer device reports POLLOUT once the transfer it took is done; a device that
    // cannot be polled reports it at once.
    return events_->WaitFor(AsFd(device), POLLOUT, timeoutMs, nullptr, {nullptr, 0}) !=
           WaitResult::TimedOut;
}

const bool OsDevice::kWritesCompleteWhenTaken = false;

bool OsDevice::IsGoneError(int error) { return error == EIO || error == ENODEV || error == ENXIO; }

bool OsDevice::IsAbortedByDevice(int) { return false; }

OsDevice::UsbReadFailure OsDevice::ClassifyUsbRead(int error) {
    // usblp: EINVAL when the printer has no IN endpoint (or the BIDIR quirk); EIO after a
    // failed transfer or a suspend, where the driver expects the program to read again.
    switch (error) {
    case EINVAL: return UsbReadFailure::CannotTalkBack;
    case EIO: return UsbReadFailure::Transient;
    default: return UsbReadFailure::Fatal;
    }
}

void OsDevice::KeepError(LastErrorText& kept, const std::string& what, int error) {
    kept.SetFromErrno(what, error);
}

FailureMeaning OsDevice::ErrorMeaning(int error) { return FailureReasons::OfErrno(error); }

std::string OsDevice::PathFor(const char* name) {
    if (!name || !*name) return {};
    if (name[0] == '/') return name;
    return std::string("/dev/") + name;
}

void OsDevice::TellDebugger(const char*) {}

OsDevice::Descriptor OsDevice::AsDescriptor(Handle device) {
    return device == kInvalid ? -1 : AsFd(device);
}
