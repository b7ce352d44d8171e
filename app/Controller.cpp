/*
 * Builds the worker, routes doOpenPort to it, then starts the thread with it.
 */
#include "Controller.h"

#include "Worker.h"

Controller::Controller(QObject* parent) : QObject(parent), worker(new Worker)
{
    connect(this, &Controller::doOpenPort, worker, &Worker::doOpenPort);
    workerThread.start(worker);
}
