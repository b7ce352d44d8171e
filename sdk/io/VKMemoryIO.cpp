/*
 * Collects written bytes in one heap buffer of fixed capacity. Open parses a decimal size and
 * allocates the buffer; WriteRaw appends at a write position, and GetBuffer and GetLength expose
 * the result. One mutex guards the buffer, capacity and position. Reading is never offered, and
 * Close or the destructor frees the buffer.
 */
#include "io/VKMemoryIO.h"

#include <cstdlib>
#include <cstring>

VKMemoryIO::~VKMemoryIO() { std::free(buffer_); }

bool VKMemoryIO::Open(const char* sizeText) {
    if (!sizeText) return false;
    // long long: a long is 32 bits on Windows, where atol would wrap a large text.
    const long long size = std::strtoll(sizeText, nullptr, 10);
    // Keeps the value within int for Allocate: "0", "-5" or text with no leading digits (strtoll
    // gives 0) fail.
    if (size < 1 || size > 0x7FFFFFFF) return false;
    return Allocate(static_cast<int>(size));
}

bool VKMemoryIO::Allocate(int size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A size of 0 or below leaves any buffer untouched. If malloc fails, the old buffer is kept
    // too, so the result can be true with the old capacity.
    if (size > 0) {
        // Reopening replaces the previous buffer instead of leaking it.
        auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (block) {
            std::free(buffer_);
            buffer_ = block;
            capacity_ = size;
            position_ = 0;
        }
    }
    return buffer_ != nullptr;
}

bool VKMemoryIO::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffer_ != nullptr;
}

bool VKMemoryIO::IsReadable() { return false; }

void VKMemoryIO::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    position_ = 0;
}

int VKMemoryIO::WriteRaw(const unsigned char* bytes, int length, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_ || length < 0 || (length > 0 && !bytes)) return -1;
    // The sum is done in long long so it cannot overflow int. For example, capacity 10, position 8
    // and length 3 give 11 > 10, so the call returns -1 and nothing is copied.
    if (static_cast<long long>(position_) + length > capacity_) return -1;  // all or nothing
    if (length > 0) std::memcpy(buffer_ + position_, bytes, static_cast<size_t>(length));
    position_ += length;
    return length;
}

// The pointer leaves the lock: it stays valid only until Close, a later Allocate or destruction
// frees it.
unsigned char* VKMemoryIO::GetBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffer_;
}

int VKMemoryIO::GetLength() {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

// Contents and capacity stay as they are; later writes overwrite from the start.
void VKMemoryIO::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = 0;
}
