// One of the window's printer searches (network, Bluetooth, Bluetooth low energy), run by a
// PrinterSearchWorker on a thread of its own. What it finds reaches the window queued.
#ifndef PRINTERSEARCH_H
#define PRINTERSEARCH_H

#include <QObject>
#include <QString>

#include "PrinterSearchWorker.h"
#include "WorkerThread.h"

class PrinterSearch : public QObject {
    Q_OBJECT
public:
    explicit PrinterSearch(PrinterSearchWorker::Kind kind, QObject* parent = nullptr);
    // Stops the search and waits for it: it polls its stop flag, so the wait is short.
    ~PrinterSearch() override;

    // Starts a search unless one runs; false when one does. GUI thread only.
    bool start(int networkMode = 1);
    // The search in progress (if any) ends soon; thread-safe.
    void requestStop();
    bool isRunning() const { return running; }

signals:
    void netPrinterFound(QString local_ip, QString discovered_mac, QString discovered_ip,
                         QString discovered_name);
    void deviceFound(QString device_name, QString device_address);
    // The search that start() began has returned.
    void finished();

    // Internal: carries a request to the worker's thread.
    void searchRequested(int networkMode);

private:
    PrinterSearchWorker* worker;
    bool running = false;  // GUI thread only
    WorkerThread thread;
};

#endif
