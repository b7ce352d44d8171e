/*
 * A stand-in for the kernel's usblp device, preloaded (LD_PRELOAD) into a test process. Opening
 * a path whose name starts with "usblp-stand-in-" gives a socket that behaves as usblp does in
 * the mode the rest of the name says:
 *   einval  read fails with EINVAL (a printer without an IN endpoint)
 *   eioN    the first N reads fail with EIO, later ones wait for data that never comes
 *   enodev  read fails with ENODEV (unplugged)
 *   slow    nothing special on read
 * In every mode a write takes at most 8 KiB and submits it as a transfer that completes
 * 100 ms later; until then writes fail with EAGAIN and poll() withholds POLLOUT, and close()
 * cancels it. Completed transfers are appended to "<path>.delivered". fstat() tells a character
 * device, as for the real node, so the port takes it for one.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kMaxDevices = 16, kTransferMax = 8192, kTransferMs = 100 };

struct StandIn {
    int fd;
    int peer;
    char mode[16];
    int eioLeft;
    char delivered[512];
    unsigned char transfer[kTransferMax];
    size_t transferLength;
    long long completesAtMs;
};

static struct StandIn devices[kMaxDevices];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static long long NowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static struct StandIn* Find(int fd) {
    if (fd < 0) return NULL;
    for (int i = 0; i < kMaxDevices; ++i)
        if (devices[i].fd == fd && devices[i].peer > 0) return &devices[i];
    return NULL;
}

/* Lock held. Appends a completed transfer to the delivered file. */
static void CompleteTransfer(struct StandIn* d) {
    if (d->transferLength == 0) return;
    int out = REAL(open)(d->delivered, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
        REAL(write)(out, d->transfer, d->transferLength);
        REAL(close)(out);
    }
    d->transferLength = 0;
}

/* Lock held. Completes the transfer when its time came; the ms it still needs, else 0. */
static long long Pending(struct StandIn* d) {
    if (d->transferLength == 0) return 0;
    const long long left = d->completesAtMs - NowMs();
    if (left > 0) return left;
    CompleteTransfer(d);
    return 0;
}

static int OpenStandIn(const char* path) {
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < kMaxDevices; ++i) {
        struct StandIn* d = &devices[i];
        if (d->peer > 0) continue;
        memset(d, 0, sizeof *d);
        d->fd = pair[0];
        d->peer = pair[1];
        snprintf(d->mode, sizeof d->mode, "%s", name + strlen("usblp-stand-in-"));
        if (strncmp(d->mode, "eio", 3) == 0) d->eioLeft = atoi(d->mode + 3);
        snprintf(d->delivered, sizeof d->delivered, "%s.delivered", path);
        pthread_mutex_unlock(&lock);
        return pair[0];
    }
    pthread_mutex_unlock(&lock);
    REAL(close)(pair[0]);
    REAL(close)(pair[1]);
    errno = EMFILE;
    return -1;
}

static int IsStandInPath(const char* path) {
    const char* name = path ? strrchr(path, '/') : NULL;
    name = name ? name + 1 : path;
    return name && strncmp(name, "usblp-stand-in-", strlen("usblp-stand-in-")) == 0;
}

int open(const char* path, int flags, ...) {
    if (IsStandInPath(path)) return OpenStandIn(path);
    va_list args;
    va_start(args, flags);
    const mode_t mode = (mode_t)va_arg(args, int);
    va_end(args);
    return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    if (IsStandInPath(path)) return OpenStandIn(path);
    va_list args;
    va_start(args, flags);
    const mode_t mode = (mode_t)va_arg(args, int);
    va_end(args);
    return REAL(open64)(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t length) {
    pthread_mutex_lock(&lock);
    struct StandIn* d = Find(fd);
    int error = 0;
    if (d) {
        if (strcmp(d->mode, "einval") == 0) error = EINVAL;
        else if (strcmp(d->mode, "enodev") == 0) error = ENODEV;
        else if (d->eioLeft > 0) {
            --d->eioLeft;
            error = EIO;
        }
    }
    pthread_mutex_unlock(&lock);
    if (error) {
        errno = error;
        return -1;
    }
    return REAL(read)(fd, buffer, length);
}

ssize_t write(int fd, const void* bytes, size_t length) {
    pthread_mutex_lock(&lock);
    struct StandIn* d = Find(fd);
    if (!d) {
        pthread_mutex_unlock(&lock);
        return REAL(write)(fd, bytes, length);
    }
    if (Pending(d) > 0) {
        pthread_mutex_unlock(&lock);
        errno = EAGAIN;
        return -1;
    }
    const size_t taken = length < kTransferMax ? length : kTransferMax;
    memcpy(d->transfer, bytes, taken);
    d->transferLength = taken;
    d->completesAtMs = NowMs() + kTransferMs;
    pthread_mutex_unlock(&lock);
    return (ssize_t)taken;
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
    /* POLLOUT on a stand-in with a transfer in flight waits for its completion. */
    long long wait = -1;
    int withheld[8];
    int withheldCount = 0;
    pthread_mutex_lock(&lock);
    for (nfds_t i = 0; i < count && withheldCount < 8; ++i) {
        struct StandIn* d = Find(fds[i].fd);
        if (!d || !(fds[i].events & POLLOUT)) continue;
        const long long left = Pending(d);
        if (left == 0) continue;
        fds[i].events &= ~POLLOUT;
        withheld[withheldCount++] = (int)i;
        if (wait < 0 || left < wait) wait = left;
    }
    pthread_mutex_unlock(&lock);
    if (withheldCount == 0) return REAL(poll)(fds, count, timeout);
    const int limit = timeout >= 0 && timeout < wait ? timeout : (int)wait;
    int ready = REAL(poll)(fds, count, limit);
    pthread_mutex_lock(&lock);
    for (int k = 0; k < withheldCount; ++k) {
        struct pollfd* p = &fds[withheld[k]];
        p->events |= POLLOUT;
        struct StandIn* d = Find(p->fd);
        if (ready >= 0 && d && Pending(d) == 0) {
            if (p->revents == 0) ++ready;
            p->revents |= POLLOUT;
        }
    }
    pthread_mutex_unlock(&lock);
    return ready;
}

int close(int fd) {
    pthread_mutex_lock(&lock);
    struct StandIn* d = Find(fd);
    if (d) {
        Pending(d);
        d->transferLength = 0; /* a transfer still in flight is cancelled */
        REAL(close)(d->peer);
        d->peer = 0;
        d->fd = -1;
    }
    pthread_mutex_unlock(&lock);
    return REAL(close)(fd);
}

/* Takes the lock. A stand-in's mode says character device; anything else is left as it is. */
static void AsCharacterDevice(int fd, mode_t* mode) {
    pthread_mutex_lock(&lock);
    if (Find(fd)) *mode = (*mode & ~S_IFMT) | S_IFCHR;
    pthread_mutex_unlock(&lock);
}

int fstat(int fd, struct stat* status) {
    const int result = REAL(fstat)(fd, status);
    if (result == 0) AsCharacterDevice(fd, &status->st_mode);
    return result;
}

int fstat64(int fd, struct stat64* status) {
    const int result = REAL(fstat64)(fd, status);
    if (result == 0) AsCharacterDevice(fd, &status->st_mode);
    return result;
}
