#include "PortCloser.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "PortCloseWorker.h"

// The count of running closes, shared with each close so one that outlives the closer
// still has it.
struct PortCloser::State {
    mutable std::mutex mutex;
    mutable std::condition_variable done;
    int running = 0;
};

PortCloser::PortCloser(QObject* parent) : QObject(parent), state_(std::make_shared<State>()) {}

PortCloser::~PortCloser() { waitUntilDone(kDestroyWaitMs); }

void PortCloser::close(PrinterHandle* handle, std::shared_ptr<void> keepAlive)
{
    if (!handle)
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->running;
    }
    std::shared_ptr<State> state = state_;
    auto* worker = new PortCloseWorker(handle, std::move(keepAlive), [state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        --state->running;
        state->done.notify_all();
    });
    // Queued even from this thread, so the window hears of a close after close() returned;
    // dropped by Qt once the closer is gone.
    connect(worker, &PortCloseWorker::closed, this, &PortCloser::closed, Qt::QueuedConnection);

    auto* thread = new QThread;
    thread->start();
    // Nothing ends its event loop before the close has run, so only a thread that could not
    // be created is not running here.
    if (!thread->isRunning()) {
        // No thread to spare: closing here may wait, but the port still closes once.
        delete thread;
        worker->close();
        worker->deleteLater();
        return;
    }
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Direct: quit() is thread-safe, and the GUI thread may no longer run its loop.
    connect(worker, &PortCloseWorker::closed, thread, &QThread::quit, Qt::DirectConnection);
    worker->moveToThread(thread);
    QMetaObject::invokeMethod(worker, &PortCloseWorker::close, Qt::QueuedConnection);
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

bool PortCloser::onCloserThread() { return PortCloseWorker::onCloseThread(); }
