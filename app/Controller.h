// Owns the thread that opens ports. The window asks through doOpenPort and hears back through
// the worker's doOpenPortFinished.
#ifndef CONTROLLER_H
#define CONTROLLER_H

#include <QObject>
#include <QThread>

#include "VKIOPortConfiguration.h"

class Worker;

class Controller : public QObject {
    Q_OBJECT
public:
    explicit Controller(QObject* parent = nullptr);
    // Lets the request in progress finish, then ends the thread; the worker is deleted there.
    ~Controller() override;

    Worker* portWorker() const { return worker; }

signals:
    void doOpenPort(VKIOPortConfiguration port);

private:
    QThread workerThread;
    Worker* worker;
};

#endif
