#include "PortCloser.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
thread_local bool closingHere = false;
}

// Shared with every close thread, so a thread that outlives the closer still has it.
struct PortCloser::State {
    mutable std::mutex mutex;
    mutable std::condition_variable done;
    int running = 0;
    PortCloser* owner = nullptr;  // null once the closer is gone
};

PortCloser::PortCloser(QObject* parent) : QObject(parent), state_(std::make_shared<State>())
{
    state_->owner = this;
}

PortCloser::~PortCloser()
{
    waitUntilDone(kDestroyWaitMs);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->owner = nullptr;
}

void PortCloser::close(PrinterHandle* handle, std::shared_ptr<void> keepAlive)
{
    if (!handle)
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->running;
    }
    std::shared_ptr<State> state = state_;
    auto work = [state, handle, keepAlive = std::move(keepAlive)] {
        const bool wasClosingHere = closingHere;
        closingHere = true;
        Port_Close(handle);
        closingHere = wasClosingHere;
        std::lock_guard<std::mutex> lock(state->mutex);
        --state->running;
        // Posted under the lock, so the closer cannot go away in between.
        if (PortCloser* owner = state->owner) {
            QMetaObject::invokeMethod(
                owner, [owner, handle] { emit owner->closed(handle); }, Qt::QueuedConnection);
        }
        state->done.notify_all();
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        // No thread to spare: closing here may wait, but the port still closes once.
        work();
    }
}

int PortCloser::pending() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->running;
}

bool PortCloser::waitUntilDone(int msecs) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->done.wait_for(lock, std::chrono::milliseconds(msecs),
                                 [this] { return state_->running == 0; });
}

bool PortCloser::onCloserThread() { return closingHere; }
