#include "Worker.h"

Worker::Worker(QObject* parent) : QObject(parent) {}

void Worker::doOpenPort(VKIOPortConfiguration port)
{
    Q_UNUSED(port);
    // No port kind is opened here yet. Answering with a null handle still releases the window,
    // which stays disabled until the answer arrives.
    emit doOpenPortFinished(nullptr, QString());
}
