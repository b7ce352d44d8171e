/*
 * Reader thread and ring buffer shared by device and socket ports. StartReader creates the ring
 * and the thread and returns once the thread has entered. ReaderLoop pulls chunks through ReadRaw,
 * hands them to the received callback, then stores them, and Read takes them out under mutex_,
 * waiting on dataOrEnd_. When ReadRaw fails or the port stops being open or readable, the reader
 * starts a close thread that runs SafeClose. Closers are kept in a list and joined lazily, and the
 * started/entered/exited counters let waiters tell whether a thread is still alive.
 */
#include "io/VKThreadIO.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "base/DiagnosticLog.h"
#include "base/Deadline.h"

namespace {
// Which port the current thread reads for, so a received callback that calls back into its
// own port is never made to wait for the very thread it runs on.
thread_local const VKThreadIO* tlsReaderOf = nullptr;
}  // namespace

VKThreadIO::VKThreadIO() = default;

VKThreadIO::~VKThreadIO() { StopThreads(); }

int VKThreadIO::RingCountLocked() const {
    // Adding kRingSize keeps the difference non-negative: write 10 and read 16380 give (10 - 16380
    // + 16384) % 16384 = 14. Equal indices mean empty, which is why one slot always stays free.
    return (writeIndex_ - readIndex_ + kRingSize) % kRingSize;
}

int VKThreadIO::BufferedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return RingCountLocked();
}

unsigned long long VKThreadIO::DroppedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedTotal_;
}

// The stored chunk is never 0, so the reader never asks ReadRaw for zero bytes.
unsigned VKThreadIO::SetChunkSize(unsigned size) {
    if (size == 0) {
        chunkSize_.store(1);
        return 0;
    }
    unsigned chunk = std::min(size, kMaxChunk);
    chunkSize_.store(chunk);
    return chunk;
}

void VKThreadIO::InterruptRead() {}

// The flag is set under mutex_, the lock StoreInRing checks it under, so once this block ends no
// further bytes enter the ring. InterruptRead runs outside the lock.
void VKThreadIO::RequestReaderStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopReading_.store(true);
    }
    InterruptRead();
}

bool VKThreadIO::StartReader() {
    // The reader cannot join itself, so the call refuses instead of deadlocking.
    if (tlsReaderOf == this) return false;  // a received callback cannot restart its reader
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    // lifecycleMutex_ keeps two concurrent starts or stops from joining the same thread.
    if (reader_.joinable()) {
        RequestReaderStop();
        reader_.join();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The ring is made with the first reader, so ports that never read cost nothing.
        if (!ring_) ring_.reset(new (std::nothrow) unsigned char[kRingSize]);
        if (!ring_) return false;
        stopReading_.store(false);
    }
    // target is the number of readers that will have entered once this one runs. For example, a
    // third start waits until readersEntered_ reaches 3.
    const int target = readersStarted_.fetch_add(1) + 1;
    try {
        reader_ = std::thread(&VKThreadIO::ReaderLoop, this);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(mutex_);
        readersStarted_.fetch_sub(1);
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    threadEntered_.wait(lock, [&] { return readersEntered_.load() >= target; });
    return true;
}

void VKThreadIO::StopReader() {
    RequestReaderStop();
    if (tlsReaderOf == this) return;  // ends once the callback it is running returns
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (reader_.joinable()) reader_.join();
}

void VKThreadIO::StopThreads() {
    // The reader goes first because it can still start close threads; only after that are all
    // closers joined.
    StopReader();
    JoinCloseThreads(true);
}

void VKThreadIO::ReaderLoop() {
    // Marks this thread as this port's reader, for the self-join checks in StartReader, StopReader
    // and Read callbacks.
    tlsReaderOf = this;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counting under mutex_ means StartReader's wait cannot miss this notification between
        // checking its predicate and sleeping.
        readersEntered_.fetch_add(1);
    }
    threadEntered_.notify_all();

    // A port already closed when the thread starts skips the loop and goes straight to the exit
    // bookkeeping.
    if (IsOpen()) {
        unsigned char chunk[kMaxChunk];
        while (!stopReading_.load()) {
            if (!IsOpen() || !IsReadable()) {
                StartCloseThread();
                break;
            }
            int n = ReadRaw(chunk, static_cast<int>(chunkSize_.load()), kReaderTimeoutMs,
                            &stopReading_);
            if (n < 0) {
                // A failure seen while a stop was requested is the closer's own doing.
                if (!stopReading_.load()) StartCloseThread();
                break;
            }
            // 0 means a time-out or a cancel, and the loop checks the stop flag again.
            if (n == 0) continue;
            // The count is capped so neither the callback nor the ring reads past chunk.
            n = std::min(n, static_cast<int>(kMaxChunk));
            // The callback sees the bytes before they are stored. If it closes the port,
            // StoreInRing finds the stop flag set, or IsOpen turns false, and the loop ends.
            NotifyReceived(chunk, n);
            if (!StoreInRing(chunk, n)) break;
            if (!IsOpen()) break;
        }
    }

    {
        // The exit is counted under mutex_ before the notification, so a waiting Read sees started
        // equal to exited and returns what it has.
        std::lock_guard<std::mutex> lock(mutex_);
        readersExited_.fetch_add(1);
    }
    dataOrEnd_.notify_all();
    // The reader's end closes any open overflow episode, so its drop count is logged.
    ReportOverflowEnd();
    tlsReaderOf = nullptr;
}

bool VKThreadIO::StoreInRing(const unsigned char* bytes, int count) {
    bool episodeStarts = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopReading_.load()) return false;
        // Never waiting for a reader keeps callbacks flowing and hang-ups noticed; the newest
        // bytes are the ones a later query or reader cares about.
        const int fits = std::min(count, kRingSize - 1);
        const int skipped = count - fits;
        // Example: with 16000 bytes unread and 1000 arriving, room is 383 and drop is 617, so
        // readIndex_ moves past the 617 oldest bytes. A 20000-byte count instead keeps its last
        // 16383 bytes and skips 3617.
        const int room = kRingSize - 1 - RingCountLocked();
        const int drop = std::max(0, fits - room);
        readIndex_ = (readIndex_ + drop) % kRingSize;
        const unsigned char* from = bytes + skipped;
        // The copy is split at the end of the ring. With writeIndex_ at 16000 and 1000 bytes, 384
        // go at the end and 616 at the start; without a wrap, the second copy moves 0 bytes.
        const int first = std::min(fits, kRingSize - writeIndex_);
        std::memcpy(ring_.get() + writeIndex_, from, static_cast<size_t>(first));
        std::memcpy(ring_.get(), from + first, static_cast<size_t>(fits - first));
        writeIndex_ = (writeIndex_ + fits) % kRingSize;
        const int lost = skipped + drop;
        if (lost > 0) {
            episodeStarts = !overflowing_;
            overflowing_ = true;
            droppedInEpisode_ += static_cast<unsigned long long>(lost);
            droppedTotal_ += static_cast<unsigned long long>(lost);
        }
    }
    dataOrEnd_.notify_all();
    // Only the first loss of an episode is logged, and the logging happens outside the lock.
    if (episodeStarts) {
        DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                             "Ring full %p: dropping the oldest unread bytes\n",
                             static_cast<const void*>(this));
    }
    return true;
}

void VKThreadIO::ReportOverflowEnd() {
    unsigned long long dropped = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!overflowing_) return;
        overflowing_ = false;
        dropped = droppedInEpisode_;
        droppedInEpisode_ = 0;
    }
    DiagnosticLog::Write(DiagnosticLog::Stream::Output, "Ring full %p: dropped %llu unread bytes\n",
                         static_cast<const void*>(this), dropped);
}

void VKThreadIO::ClearInput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Discarding just moves the read index to the write index; no byte is touched.
        readIndex_ = writeIndex_;
    }
    ReportOverflowEnd();
}

void VKThreadIO::Cancel() {
    VKIO::Cancel();
    // Under the lock, so a Read between its check and its wait cannot miss the wake-up.
    { std::lock_guard<std::mutex> lock(mutex_); }
    dataOrEnd_.notify_all();
}

int VKThreadIO::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    // These checks run before the lock is taken; a port closing after them is caught by the
    // reader-count test in the loop.
    if (!IsOpen() || !ReaderRunning() || !IsReadable()) return -1;
    if (length < 0 || (length > 0 && !buffer)) return -1;
    const CancelWatch cancel = OperationCancelWatch();
    const Deadline deadline(timeoutMs);
    int count = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (count < length) {
        const int available = RingCountLocked();
        if (available > 0) {
            const int take = std::min(available, length - count);
            // The copy is split at the end of the ring: readIndex_ 16380 with a take of 10 copies
            // 4 bytes from the end and 6 from the start.
            const int first = std::min(take, kRingSize - readIndex_);
            std::memcpy(buffer + count, ring_.get() + readIndex_, static_cast<size_t>(first));
            std::memcpy(buffer + count + first, ring_.get(), static_cast<size_t>(take - first));
            readIndex_ = (readIndex_ + take) % kRingSize;
            count += take;
            if (overflowing_) {
                // ReportOverflowEnd takes mutex_ itself, and std::mutex is not recursive, so the
                // lock is dropped around the call.
                lock.unlock();
                ReportOverflowEnd();
                lock.lock();
            }
            continue;
        }
        // Without a reader nothing more can arrive (the port closed or stopped reading).
        if (readersStarted_.load() == readersExited_.load()) break;
        if (deadline.Passed() || cancel.Raised()) break;
        // The predicate covers spurious wake-ups; StoreInRing, the reader's exit and Cancel each
        // notify.
        dataOrEnd_.wait_until(lock, deadline.At(), [&] {
            return RingCountLocked() > 0 || readersStarted_.load() == readersExited_.load() ||
                   cancel.Raised();
        });
    }
    return count;
}

void VKThreadIO::StartCloseThread() {
    const int started = closersStarted_.fetch_add(1) + 1;
    DiagnosticLog::Write(DiagnosticLog::Stream::Output, "StartCloseThread %p started:%d\n",
                         static_cast<const void*>(this), started);
    // Closers that have finished are joined first, so the list does not grow with every close.
    JoinCloseThreads(false);

    std::unique_lock<std::mutex> lock(mutex_);
    closeThreads_.emplace_back();
    // Pointers to std::list elements stay valid while other elements are added or removed. The
    // record lives until JoinCloseThreads splices it out.
    CloseThread* record = &closeThreads_.back();
    try {
        record->thread = std::thread(&VKThreadIO::CloseRoutine, this, record);
    } catch (const std::system_error&) {
        // No thread to spare: close here instead, so the port still closes exactly once.
        closeThreads_.pop_back();
        closersStarted_.fetch_sub(1);
        lock.unlock();
        SafeClose();
        return;
    }
    // Waiting until the closer has entered keeps the counters consistent. The reader then goes on
    // to exit, which lets the closer's SafeClose join it.
    threadEntered_.wait(lock, [&] { return closersEntered_.load() >= started; });
}

void VKThreadIO::CloseRoutine(CloseThread* self) {
    int entered = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entered = closersEntered_.fetch_add(1) + 1;
    }
    threadEntered_.notify_all();
    DiagnosticLog::Write(DiagnosticLog::Stream::Output, "closeThreadFunc  %p entered:%d\n",
                         static_cast<const void*>(this), entered);

    // The transport's Close waits for the reader, which ends right after starting us.
    SafeClose();

    std::lock_guard<std::mutex> lock(mutex_);
    closersExited_.fetch_add(1);
    // finished is set under mutex_, so JoinCloseThreads sees it consistently; join still waits for
    // the thread's last steps.
    self->finished = true;
}

void VKThreadIO::JoinCloseThreads(bool all) {
    // Records are moved out under the lock but joined outside it, because a closer needs mutex_ to
    // finish and joining under the lock would deadlock.
    std::list<CloseThread> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = closeThreads_.begin(); it != closeThreads_.end();) {
            auto next = std::next(it);
            if (all || it->finished) done.splice(done.end(), closeThreads_, it);
            it = next;
        }
    }
    for (CloseThread& closer : done) {
        if (!closer.thread.joinable()) continue;
        // A closed callback that destroys its own port cannot wait for itself.
        if (closer.thread.get_id() == std::this_thread::get_id()) {
            closer.thread.detach();
        } else {
            closer.thread.join();
        }
    }
}
