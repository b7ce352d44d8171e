/*
 * Quits the thread and waits for it when destroyed; start moves the worker there and deletes it
 * when the thread finishes.
 */
#include "WorkerThread.h"

WorkerThread::~WorkerThread()
{
    thread_.quit();
    thread_.wait();
}

void WorkerThread::start(QObject* worker)
{
    worker->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_.start();
}
