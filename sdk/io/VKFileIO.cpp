/*
 * Writes a port's bytes into a file. Create (truncating) and Append (positioned at the end) both
 * open the stream under the mutex through OpenStream, unbuffered. WriteRaw then writes straight to
 * the stream's descriptor, loops over partial writes and records any failure together with the
 * count already stored. The port never reads, so queries are refused with NoAnswersReason.
 */
#include "io/VKFileIO.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/FailureReasons.h"
#include "base/TextHelpers.h"

VKFileIO::~VKFileIO() {
    // Closed without the mutex: nothing else may use the port once it is being destroyed.
    if (stream_) std::fclose(stream_);
}

bool VKFileIO::Open(const char* path) { return Create(path); }

bool VKFileIO::OpenStream(const char* path, const char* mode, int origin) {
    if (!path) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reopening releases the previous stream instead of leaking it.
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    stream_ = std::fopen(path, mode);
    if (!stream_) {
        // errno is read right after fopen, before any other call can change it.
        const FailureMeaning meaning = FailureReasons::FileCreate(path, errno);
        error_.Set(meaning.code, meaning.reason);
        return false;
    }
    // Unbuffered: writes below go to the descriptor, and nothing may linger in the stream.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    // Moves to origin: the start for Create, the end for Append.
    std::fseek(stream_, 0, origin);
    return true;
}

bool VKFileIO::Create(const char* path) { return OpenStream(path, "wbe+", SEEK_SET); }
bool VKFileIO::CreateA(const char* path) { return Create(path); }
bool VKFileIO::Append(const char* path) { return OpenStream(path, "abe+", SEEK_END); }
bool VKFileIO::AppendA(const char* path) { return Append(path); }

bool VKFileIO::CreateW(const char16_t* path) {
    char* narrow = NarrowFromWideChar(path);
    if (!narrow) return false;
    bool opened = Create(narrow);
    std::free(narrow);
    return opened;
}

bool VKFileIO::AppendW(const char16_t* path) {
    char* narrow = NarrowFromWideChar(path);
    if (!narrow) return false;
    bool opened = Append(narrow);
    std::free(narrow);
    return opened;
}

bool VKFileIO::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_ != nullptr;
}

// Never readable, so VKIO's read and query calls return -1 on this port.
bool VKFileIO::IsReadable() { return false; }
std::string VKFileIO::NoAnswersReason() {
    return "a file port cannot read answers from a printer";
}

void VKFileIO::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void VKFileIO::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_) std::fflush(stream_);
}

int VKFileIO::WriteRaw(const unsigned char* bytes, int length, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The time-out is not used: a file write does not wait for room.
    if (!stream_ || length < 0 || (length > 0 && !bytes)) return -1;
    if (length == 0) return 0;
    // The stream is unbuffered, so writing its descriptor directly skips no pending stream data.
    const int fd = fileno(stream_);
    int stored = 0;
    while (stored < length) {
        const ssize_t n = ::write(fd, bytes + stored, static_cast<size_t>(length - stored));
        // A write cut short by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // a full disk, a device that takes no more, an I/O error
            // A write that stores 0 bytes is reported as a full disk.
            const FailureMeaning meaning = FailureReasons::OfErrno(n < 0 ? errno : ENOSPC);
            error_.Set(meaning.code, "cannot write to the file: " + meaning.reason + " (" +
                                         std::to_string(stored) + " of " +
                                         std::to_string(length) + " bytes stored)");
            // Example: of 100 bytes, 60 stored and then ENOSPC returns 60, with "60 of 100 bytes
            // stored" in the error.
            break;
        }
        stored += static_cast<int>(n);
    }
    // Nothing stored gives -1, even though length was positive.
    return stored > 0 ? stored : -1;
}
