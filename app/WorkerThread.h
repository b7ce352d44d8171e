// The one way the window runs work in the background: a worker object lives on a thread of
// its own, its slots run there, and what it signals reaches the window queued on the GUI
// thread. This owns such a thread for as long as its owner lives. (PortCloser starts one
// thread per close instead, which deletes itself: a close must never be waited for.)
#ifndef WORKERTHREAD_H
#define WORKERTHREAD_H

#include <QThread>

class QObject;

class WorkerThread {
public:
    WorkerThread() = default;
    // Ends the thread once the slot in progress returned, and waits for that: a running
    // QThread must not be destroyed. Owners ask their worker to stop first.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Moves worker (which has no parent) to this thread, which deletes it there when it
    // ends, and starts the thread. Once only.
    void start(QObject* worker);

private:
    QThread thread_;
};

#endif
