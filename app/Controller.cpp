#include "Controller.h"

#include "Worker.h"

Controller::Controller(QObject* parent) : QObject(parent), worker(new Worker)
{
    worker->moveToThread(&workerThread);
    connect(&workerThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &Controller::doOpenPort, worker, &Worker::doOpenPort);
    workerThread.start();
}

Controller::~Controller()
{
    workerThread.quit();
    // Every open the worker makes ends by its own time-out, so this wait is bounded.
    workerThread.wait();
}
