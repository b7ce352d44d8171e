// Lists the print queues on a thread of its own: the print server may take seconds to answer
// (or not answer at all, until the SDK's bound), and the window must not wait for it.
#ifndef PRINTERQUEUELISTER_H
#define PRINTERQUEUELISTER_H

#include <QObject>
#include <QStringList>

#include "WorkerThread.h"

class PrinterQueueListWorker;

class PrinterQueueLister : public QObject {
    Q_OBJECT
public:
    explicit PrinterQueueLister(int bufferBytes, QObject* parent = nullptr);
    // Waits for a listing in progress (bounded by the SDK's enumeration bound); a listing
    // asked for meanwhile is dropped, and so is the answer.
    ~PrinterQueueLister() override;

    // Starts a listing; one asked for while another runs follows it, so the last request
    // always gets a fresh answer. Returns at once. GUI thread only.
    void start();

signals:
    // Each finished listing that no later request made stale, on the GUI thread.
    void listed(QStringList queues);

    // Internal: carries a request to the worker's thread.
    void listRequested();

private:
    void onListed(const QStringList& queues);

    PrinterQueueListWorker* worker;
    bool running = false;  // GUI thread only, as is again
    bool again = false;
    WorkerThread thread;
};

#endif
