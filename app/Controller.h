// Owns the thread that opens ports. The window asks through doOpenPort and hears back through
// the worker's doOpenPortFinished.
#ifndef CONTROLLER_H
#define CONTROLLER_H

#include <QObject>

#include "VKIOPortConfiguration.h"
#include "WorkerThread.h"

class Worker;

class Controller : public QObject {
    Q_OBJECT
public:
    explicit Controller(QObject* parent = nullptr);
    // The request in progress finishes, then the thread ends; the worker is deleted there.

    Worker* portWorker() const { return worker; }

signals:
    void doOpenPort(VKIOPortConfiguration port);

private:
    Worker* worker;
    // Every open the worker makes ends by its own time-out, so waiting for it is bounded.
    WorkerThread workerThread;
};

#endif
