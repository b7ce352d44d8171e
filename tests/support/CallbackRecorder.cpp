/*
 * Records what a port reports through its static callbacks, which find the recorder through the
 * user pointer, update it under one mutex and wake every waiter on one condition variable. The
 * Wait methods block on that variable with a predicate until a count is reached or the time-out
 * passes. The accessors return copies taken under the same lock.
 */
#include "CallbackRecorder.h"

int CallbackRecorder::OnReceived(const unsigned char* bytes, int count, void* user) {
    auto* self = static_cast<CallbackRecorder*>(user);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->received_.insert(self->received_.end(), bytes, bytes + count);
        ++self->receivedCalls_;
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once; notify_all
    // is needed because received and closed waiters share one condition variable.
    self->changed_.notify_all();
    return 0;
}

void CallbackRecorder::OnClosed(void* user) {
    auto* self = static_cast<CallbackRecorder*>(user);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        ++self->closedCalls_;
        self->closedOn_ = std::this_thread::get_id();
    }
    self->changed_.notify_all();
}

bool CallbackRecorder::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool CallbackRecorder::WaitForClosed(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closedCalls_ >= count; });
}

std::vector<std::uint8_t> CallbackRecorder::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::size_t CallbackRecorder::ReceivedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
}

int CallbackRecorder::ReceivedCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return receivedCalls_;
}

int CallbackRecorder::ClosedCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedCalls_;
}

std::thread::id CallbackRecorder::ClosedOn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedOn_;
}
