#include "PrinterSearch.h"

PrinterSearch::PrinterSearch(PrinterSearchWorker::Kind kind, QObject* parent)
    : QObject(parent), worker(new PrinterSearchWorker(kind))
{
    connect(this, &PrinterSearch::searchRequested, worker, &PrinterSearchWorker::search);
    connect(worker, &PrinterSearchWorker::netPrinterFound, this, &PrinterSearch::netPrinterFound);
    connect(worker, &PrinterSearchWorker::deviceFound, this, &PrinterSearch::deviceFound);
    connect(worker, &PrinterSearchWorker::searchEnded, this, [this] {
        running = false;
        emit finished();
    });
    thread.start(worker);
}

PrinterSearch::~PrinterSearch()
{
    // Whoever listens may be half destroyed already; the thread member then waits.
    blockSignals(true);
    requestStop();
}

bool PrinterSearch::start(int networkMode)
{
    if (running)
        return false;
    running = true;
    // No search runs now: the last one has signalled its end.
    worker->rearm();
    emit searchRequested(networkMode);
    return true;
}

void PrinterSearch::requestStop() { worker->requestStop(); }
