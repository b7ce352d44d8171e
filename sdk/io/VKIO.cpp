/*
 * Base of every port: default operations that fail, and the composed reads, writes and queries
 * built on the virtual ReadRaw and WriteRaw. Write, WriteAll and QueryByte hold the recursive
 * write mutex around WriteRaw. Every read and write reports its bytes to the installed callbacks
 * under a thread-local marker that InCallbackOf reads. Cancel raises a sequence counter, and a
 * CancelScope records per thread which port's operation is outermost, so nested calls keep the
 * outer call's snapshot. SafeClose lets only one caller close, and reports the close to the closed
 * callback either now or when one is installed.
 */
#include "io/VKIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"
#include "base/Deadline.h"
#include "base/ThreadLastError.h"

namespace {

// Silence after which a query asks again.
constexpr unsigned kRepeatMs = 1000;

// The wait for one step of a loop bounded by deadline: what is left of it, or 0 (the
// port's own meaning of 0) when the caller asked for 0.
unsigned WaitOf(unsigned timeoutMs, const Deadline& deadline) {
    return timeoutMs == 0 ? 0 : deadline.WaitMs();
}

}  // namespace

namespace {
// The port whose callback the current thread runs (innermost, when callbacks nest).
thread_local const VKIO* tlsCallbackOf = nullptr;

class CallbackScope {
public:
    // Remembers the previous port, so nested callbacks restore the outer one when they end.
    explicit CallbackScope(const VKIO* port) : previous_(tlsCallbackOf) { tlsCallbackOf = port; }
    ~CallbackScope() { tlsCallbackOf = previous_; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    const VKIO* previous_;
};
}  // namespace

namespace {
// The port and cancel sequence of the calling thread's outermost operation.
thread_local const VKIO* tlsOperationPort = nullptr;
thread_local unsigned tlsOperationTaken = 0;
}  // namespace

VKIO::CancelScope::CancelScope(VKIO& port)
    : port_(port), previousPort_(tlsOperationPort), previousTaken_(tlsOperationTaken) {
    // Only the outermost operation on this port takes a snapshot; a nested scope on the same port
    // keeps the outer snapshot.
    if (tlsOperationPort != &port) {
        tlsOperationPort = &port;
        tlsOperationTaken = port.cancelSequence_.load();
    }
}

VKIO::CancelScope::~CancelScope() {
    // Restores the outer scope's port and snapshot, including when the outer scope belonged to
    // another port.
    tlsOperationPort = previousPort_;
    tlsOperationTaken = previousTaken_;
}

bool VKIO::CancelScope::Cancelled() const {
    if (!port_.CancelRaised()) return false;
    // A cancel found here is also recorded as the thread's last error.
    ThreadLastError::Set(VK_ERR_CANCELLED, "the operation was cancelled while it waited");
    return true;
}

unsigned VKIO::CancelTaken() const {
    // Outside any operation on this port, the current count is returned.
    return tlsOperationPort == this ? tlsOperationTaken : cancelSequence_.load();
}

// Nothing is reset: the count only grows, and scopes keep the value they saw on entry.
void VKIO::Cancel() { cancelSequence_.fetch_add(1); }

bool VKIO::InCallbackOf(const VKIO* port) {
    // A null port is never in a callback.
    return port != nullptr && tlsCallbackOf == port;
}

VKIO::VKIO()
    : receivedCallback_(nullptr), writtenCallback_(nullptr), closedCallback_(nullptr),
      receivedUser_(nullptr), writtenUser_(nullptr), closedUser_(nullptr), closing_(0) {}

VKIO::~VKIO() = default;

bool VKIO::Open(const char*) { return false; }

bool VKIO::OpenA(const char* name) { return Open(name); }

bool VKIO::OpenW(const char16_t* name) {
    char* narrow = NarrowFromWideChar(name);
    if (!narrow) return false;
    bool opened = Open(narrow);
    std::free(narrow);
    return opened;
}

bool VKIO::IsOpen() { return false; }
// Both directions default to the open state.
bool VKIO::IsReadable() { return IsOpen(); }
bool VKIO::IsWritable() { return IsOpen(); }
bool VKIO::CanReadAnswers() { return IsReadable(); }
std::string VKIO::NoAnswersReason() {
    return "this port cannot read the printer's answers";
}

bool VKIO::AnswersCanBeRead() {
    // A closed port passes this check, so the callers' own open checks return -1 next.
    if (!IsOpen() || CanReadAnswers()) return true;
    ThreadLastError::Set(VK_ERR_NOT_SUPPORTED, NoAnswersReason() + "; nothing was sent");
    return false;
}
void VKIO::Close() {}

void VKIO::SafeClose() {
    // Whoever raises the counter from 0 does the close; concurrent callers (the owner and a
    // reader thread that found the connection broken) neither close twice nor wait.
    int previous = closing_.fetch_add(1);
    // previous == 0 picks the one closer; the IsOpen check keeps an already closed port from being
    // closed or reported again.
    if (previous == 0 && IsOpen()) {
        Close();
        ClosedCallback callback = closedCallback_.load();
        if (callback) {
            NotifyClosed(callback);
        } else {
            // Nobody listens yet (a connection that dropped right after its open): the first
            // callback installed hears of it. Re-checked so an install that raced with this
            // close is not missed; the exchange keeps it to one report.
            closeUnreported_.store(true);
            callback = closedCallback_.load();
            if (callback && closeUnreported_.exchange(false)) NotifyClosed(callback);
        }
    }
    // The counter drops back only after the close and its report, so any call that overlaps them
    // does nothing.
    closing_.fetch_sub(1);
}

bool VKIO::LostBytesAtClose() const { return false; }

bool VKIO::KeptFailure(int*, std::string*) const { return false; }

void VKIO::NotifyClosed(ClosedCallback callback) {
    // Marks the thread as inside this port's callback, so code the callback calls can tell through
    // InCallbackOf.
    CallbackScope scope(this);
    callback(closedUser_.load());
}

void VKIO::Delay(unsigned) {}
void VKIO::ClearInput() {}
void VKIO::Flush() {}

int VKIO::WriteRaw(const unsigned char*, int, unsigned) {
    if (!IsOpen()) return -1;
    // -2 marks a writable port whose WriteRaw is not implemented; -1 marks a closed port or one
    // that cannot write.
    return IsWritable() ? -2 : -1;
}

int VKIO::Write(const unsigned char* bytes, int length, unsigned timeoutMs) {
    if (!IsOpen() || !IsWritable()) return -1;
    // The snapshot is taken before WriteRaw can wait.
    const CancelScope scope(*this);
    int written = LockedWriteRaw(bytes, length, timeoutMs);
    // Partial writes are reported too; NotifyWritten drops 0 and negative counts.
    NotifyWritten(bytes, written);
    // Only a short write is checked for cancel: 0 bytes with a cancel becomes -1, while some bytes
    // keep their count so the caller knows what went out.
    if (written >= 0 && written < length && scope.Cancelled()) return written > 0 ? written : -1;
    return written;
}

int VKIO::LockedWriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    // Recursive, so a thread that already holds it, in WriteAll or in a written callback called
    // from there, can write again.
    std::lock_guard<std::recursive_mutex> lock(writeMutex_);
    return WriteRaw(bytes, length, timeoutMs);
}

int VKIO::ReadRaw(unsigned char*, int, unsigned, const std::atomic<bool>*) {
    if (!IsOpen()) return -1;
    // -3 marks a readable port whose ReadRaw is not implemented.
    return IsReadable() ? -3 : -1;
}

int VKIO::ReadEx(unsigned char* buffer, int length, unsigned timeoutMs,
                 const std::atomic<bool>* cancel) {
    if (!IsOpen() || !IsReadable()) return -1;
    int got = ReadRaw(buffer, length, timeoutMs, cancel);
    NotifyReceived(buffer, got);
    return got;
}

int VKIO::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    if (!IsOpen() || !IsReadable()) return -1;
    // Read has no cancel of its own, so a flag that is never set still gives ReadRaw a non-null
    // pointer.
    const std::atomic<bool> neverCancelled(false);
    int got = ReadRaw(buffer, length, timeoutMs, &neverCancelled);
    NotifyReceived(buffer, got);
    return got;
}

int VKIO::ReadBytes(unsigned char* buffer, int length, unsigned timeoutMs) {
    return Read(buffer, length, timeoutMs);
}

int VKIO::ReadUntil(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                    unsigned char terminator) {
    if (!IsOpen() || !IsReadable()) return -1;
    if (!buffer || maxLength < 0) return -1;
    const CancelScope scope(*this);
    const Deadline deadline(timeoutMs);
    int count = 0;
    // Every loop of this kind makes one pass even with a time-out of 0.
    while (IsOpen() && count != maxLength) {
        // One byte per read, each with what is left of the deadline, so nothing after the
        // terminator is consumed.
        int r = Read(buffer + count, 1, WaitOf(timeoutMs, deadline));
        // A read failure ends the call with its negative code, even after bytes were stored.
        if (r < 0) return r;
        // Zero bytes with a cancel raised ends with -1; zero bytes without one goes on until the
        // deadline.
        if (r == 0 && scope.Cancelled()) return -1;
        if (r == 1) {
            unsigned char byte = buffer[count];
            ++count;
            // The terminator is kept and counted: for 'O', 'K', 0x0A with terminator 0x0A the
            // result is 3.
            if (byte == terminator) break;
        }
        if (deadline.Passed()) break;
    }
    return count;
}

int VKIO::ReadUntilPattern(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                           const unsigned char* pattern, int patternLength, bool* found) {
    if (!IsOpen() || !IsReadable()) return -1;
    if (!buffer || maxLength < 0 || !pattern || patternLength <= 0) return -1;
    const CancelScope scope(*this);
    const Deadline deadline(timeoutMs);
    int i = 0;
    int matched = 0;
    while (IsOpen() && i != maxLength) {
        // The deadline is checked before each read except the first.
        if (i > 0 && deadline.Passed()) break;
        unsigned char byte = 0;
        // Any result other than one byte ends the search, failures included: the count stored so
        // far is returned, not the negative code.
        if (Read(&byte, 1, WaitOf(timeoutMs, deadline)) != 1) {
            if (scope.Cancelled()) return -1;
            break;
        }
        buffer[i] = byte;
        // Restarts only at the current byte, as printers' reply markers never overlap
        // themselves in practice.
        if (byte == pattern[matched]) {
            ++matched;
        } else {
            // Example: pattern "ab" over "aab": a gives 1, the second a restarts at 1, b gives 2,
            // and the match ends after 3 bytes.
            matched = (byte == pattern[0]) ? 1 : 0;
        }
        ++i;
        if (matched == patternLength) {
            if (found) *found = true;
            // The result ends at the pattern's last byte; later bytes stay unread.
            return i;
        }
    }
    // found is false when the buffer filled, the deadline passed or the port closed before a
    // match.
    if (found) *found = (matched == patternLength);
    return i;
}

int VKIO::ReadExact(unsigned char* buffer, int length, unsigned timeoutMs) {
    if (!IsOpen() || !IsReadable()) return -1;
    if (!buffer || length < 0) return -1;
    const CancelScope scope(*this);
    const Deadline deadline(timeoutMs);
    if (!IsOpen()) return 0;
    int total = 0;
    while (total < length) {
        // Each read asks for everything still missing, not one byte at a time.
        int r = Read(buffer + total, length - total, WaitOf(timeoutMs, deadline));
        // Any read failure becomes -3 and drops the count of bytes already read.
        if (r < 0) return -3;
        total += r;
        // A cancel with bytes still missing ends with -1, even when some bytes came.
        if (total < length && scope.Cancelled()) return -1;
        // A port closed meanwhile returns the partial count.
        if (!IsOpen()) return total;
        // A passed deadline returns the short count; the caller compares it to length.
        if (deadline.Passed()) break;
    }
    return total;
}

int VKIO::WriteAll(const unsigned char* bytes, int length, unsigned timeoutMs) {
    if (!IsOpen() || !IsWritable()) return -1;
    if (!bytes || length < 0) return -1;
    const CancelScope scope(*this);
    const Deadline deadline(timeoutMs);
    if (!IsOpen()) return 0;
    // Held for the whole loop, so another thread's bytes never land between the pieces of this
    // buffer.
    std::lock_guard<std::recursive_mutex> lock(writeMutex_);
    int total = 0;
    while (total < length) {
        if (!IsOpen() || !IsWritable()) return -1;
        int r = WriteRaw(bytes + total, length - total, WaitOf(timeoutMs, deadline));
        // Each piece is reported as it goes out.
        NotifyWritten(bytes + total, r);
        // A failure returns its code even when earlier pieces were sent.
        if (r < 0) return r;
        total += r;
        if (total < length && scope.Cancelled()) return total > 0 ? total : -1;
        if (!IsOpen()) return total;
        if (deadline.Passed()) break;
    }
    return total;
}

int VKIO::QueryByte(const unsigned char* command, int length, unsigned timeoutMs) {
    // A port that cannot read answers sends nothing: it returns -3 when it reads at all and -1
    // otherwise, with the reason as the thread's last error.
    if (!AnswersCanBeRead()) return IsReadable() ? -3 : -1;
    if (!IsOpen() || !IsWritable() || !IsReadable()) return -1;
    if (!command || length < 0) return -1;
    // Bytes left from earlier traffic are dropped, so they are not taken as this reply.
    ClearInput();
    const CancelScope scope(*this);
    const Deadline deadline(timeoutMs);
    while (IsOpen()) {
        if (!IsOpen() || !IsWritable()) return -1;
        // A printer busy with paper handling may miss the request: ask again each second
        // (counted from this request, so writing does not stretch the rhythm).
        const Deadline::Clock::time_point nextRequest =
            Deadline::Clock::now() + std::chrono::milliseconds(kRepeatMs);
        // The command goes out again on each pass, under the write lock.
        int n = LockedWriteRaw(command, length, WaitOf(timeoutMs, deadline));
        NotifyWritten(command, n);
        // Cancel is checked first, so a write cut short by a cancel reports -1 rather than -2.
        if (n != length && scope.Cancelled()) return -1;
        if (n < 0) return n;
        // -2 means the command went out only in part.
        if (n != length) return -2;
        unsigned char reply = 0;
        int r = Read(&reply, 1, timeoutMs == 0 ? 0 : deadline.WaitMsUntil(nextRequest));
        // Results: the reply byte (0 to 255), -1 when cancelled or closed, -2 for a short write,
        // -3 for a read failure, -4 when the deadline passed.
        if (r < 0) return -3;
        if (r == 1) return reply;
        if (scope.Cancelled()) return -1;
        if (deadline.Passed()) return -4;
    }
    // Reached only when the port closes.
    return -1;
}

int VKIO::Query(const unsigned char* command, int commandLength, unsigned char* reply,
                int replyLength, unsigned timeoutMs) {
    if (!AnswersCanBeRead()) return IsReadable() ? -3 : -1;
    if (!IsOpen() || !IsWritable() || !IsReadable()) return -1;
    if (!command || commandLength < 0) return -1;
    ClearInput();
    const CancelScope scope(*this);
    // Write reports the command to the written callback and checks for cancel itself.
    int n = Write(command, commandLength, timeoutMs);
    if (n != commandLength && scope.Cancelled()) return -1;
    if (n < 0) return n;
    if (n != commandLength) return -2;
    // The reply gets the full time-out again, not what the write left of it.
    return ReadExact(reply, replyLength, timeoutMs);
}

void VKIO::SetReceivedCallback(ReceivedCallback callback, void* user) {
    // The user is stored before the callback (release) and loaded after it (acquire), so a thread
    // that sees the new callback also sees its user.
    receivedUser_.store(user, std::memory_order_release);
    receivedCallback_.store(callback, std::memory_order_release);
}

void VKIO::SetWrittenCallback(WrittenCallback callback, void* user) {
    writtenUser_.store(user, std::memory_order_release);
    writtenCallback_.store(callback, std::memory_order_release);
}

void VKIO::SetClosedCallback(ClosedCallback callback, void* user) {
    // Stored before the callback for the same reason, with the default ordering.
    closedUser_.store(user);
    closedCallback_.store(callback);
    // A close that found no listener is reported once, to the first callback installed; the
    // exchange keeps SafeClose's re-check from reporting it a second time.
    if (callback && closeUnreported_.exchange(false)) NotifyClosed(callback);
}

void VKIO::NotifyReceived(const unsigned char* bytes, int count) {
    // Time-outs and failures are not reported: only a positive count reaches the callback.
    if (count <= 0) return;
    ReceivedCallback callback = receivedCallback_.load(std::memory_order_acquire);
    if (!callback) return;
    CallbackScope scope(this);
    callback(bytes, count, receivedUser_.load(std::memory_order_acquire));
}

void VKIO::NotifyWritten(const unsigned char* bytes, int count) {
    if (count <= 0) return;
    WrittenCallback callback = writtenCallback_.load(std::memory_order_acquire);
    if (!callback) return;
    CallbackScope scope(this);
    callback(bytes, count, writtenUser_.load(std::memory_order_acquire));
}
