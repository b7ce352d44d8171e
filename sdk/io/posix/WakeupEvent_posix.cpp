/*
 * Wraps a Linux eventfd made non-blocking and close-on-exec. Signal adds one to its counter, which
 * makes it readable. Drain reads the counter, which resets it to zero. Both retry only when a
 * signal cuts the call short.
 */
#include "io/posix/WakeupEvent_posix.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

bool WakeupEvent::Create() {
    // Calling Create again keeps the existing descriptor.
    if (fd_ < 0) fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd_ >= 0;
}

WakeupEvent::~WakeupEvent() {
    if (fd_ >= 0) ::close(fd_);
}

void WakeupEvent::Signal() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    // EAGAIN only when the counter is saturated, which still leaves it readable.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeupEvent::Drain() {
    if (fd_ < 0) return;
    std::uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}
