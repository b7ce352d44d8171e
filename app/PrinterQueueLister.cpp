#include "PrinterQueueLister.h"

#include "PrinterQueueListWorker.h"

PrinterQueueLister::PrinterQueueLister(int bufferBytes, QObject* parent)
    : QObject(parent), worker(new PrinterQueueListWorker(bufferBytes))
{
    connect(this, &PrinterQueueLister::listRequested, worker, &PrinterQueueListWorker::list);
    connect(worker, &PrinterQueueListWorker::listed, this, &PrinterQueueLister::onListed);
    thread.start(worker);
}

PrinterQueueLister::~PrinterQueueLister()
{
    // The listing in progress is the last; the thread member waits for it.
    blockSignals(true);
}

void PrinterQueueLister::start()
{
    if (running) {
        again = true;
        return;
    }
    running = true;
    emit listRequested();
}

void PrinterQueueLister::onListed(const QStringList& queues)
{
    if (again) {
        // Asked for again meanwhile: this answer may be stale already.
        again = false;
        emit listRequested();
        return;
    }
    running = false;
    emit listed(queues);
}
