#include "io/posix/UsblpDeviceBase_posix.h"

#include <cerrno>

#include "vkprinter.h"
#include "base/DiagnosticLog.h"
#include "base/FailureReasons.h"

// Adds the usblp driver's read and close handling to AsyncFileIOBase_posix. OpenUsblp resets the
// per-device state, and ReadRaw on the reader thread turns EINVAL into a lasting cannot-talk-back
// state and retries EIO a bounded number of times. Read and NoteCannotTalkBack report that state
// through error_, and Close drains pending writes before the base closes.
bool UsblpDeviceBase_posix::OpenUsblp(const std::string& path, const char* listCall) {
    if (!OpenDevice(path, "USB printer", listCall)) return false;
    path_ = path;
    // A new open may reach another printer, so that printer gets to read again.
    cannotTalkBack_.store(false);
    readFailuresInARow_ = 0;
    return true;
}

void UsblpDeviceBase_posix::Close() {
    // A drain that times out is only logged; the base close runs either way.
    if (IsOpen() && !DrainWrites(kDrainTimeoutMs))
        DiagnosticLog::Write(DiagnosticLog::Stream::Error,
                             "Close: the printer did not take the last bytes within %u ms\r\n",
                             kDrainTimeoutMs);
    AsyncFileIOBase_posix::Close();
}

std::string UsblpDeviceBase_posix::NoAnswersReason() {
    return FailureReasons::UsbCannotTalkBack(path_).reason;
}

void UsblpDeviceBase_posix::NoteCannotTalkBack() {
    const FailureMeaning meaning = FailureReasons::UsbCannotTalkBack(path_);
    error_.Set(meaning.code, meaning.reason);
}

int UsblpDeviceBase_posix::ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                                   const std::atomic<bool>* cancel) {
    if (cannotTalkBack_.load()) return IdleUntilStopped(cancel);
    const int n = AsyncFileIOBase_posix::ReadRaw(buffer, length, timeoutMs, cancel);
    if (n >= 0) {
        // A zero-byte read neither resets nor adds to the run. With kReadRetries 3, the first
        // three EIO in a row pause 100 ms and the fourth returns -1.
        if (n > 0) readFailuresInARow_ = 0;
        return n;
    }
    switch (LastReadError()) {
    case EINVAL:
        cannotTalkBack_.store(true);
        NoteCannotTalkBack();
        return IdleUntilStopped(cancel);
    case EIO:
        if (++readFailuresInARow_ <= kReadRetries) return PauseRead(kReadRetryPauseMs, cancel);
        return -1;
    default:
        return -1;
    }
}

int UsblpDeviceBase_posix::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    // On a closed port this falls through, so the base reports its own error.
    if (cannotTalkBack_.load() && IsOpen()) {
        NoteCannotTalkBack();
        return -1;
    }
    return AsyncFileIOBase_posix::Read(buffer, length, timeoutMs);
}
