// Opens ports on the controller's thread, so a slow connect never freezes the window.
#ifndef WORKER_H
#define WORKER_H

#include <QObject>
#include <QString>

#include "VKIOPortConfiguration.h"

class Worker : public QObject {
    Q_OBJECT
public:
    explicit Worker(QObject* parent = nullptr);

public slots:
    void doOpenPort(VKIOPortConfiguration port);

signals:
    // handle: the new PrinterHandle, or null when nothing was opened; text: the peer address
    // of a listening Bluetooth open, empty otherwise.
    void doOpenPortFinished(void* handle, QString text);
    // Emitted just before doOpenPortFinished for every request: empty after a successful
    // open, otherwise why the open failed (read on this thread right after the failing call):
    // a FailureReason's sentence and detail (ErrorSentences.h).
    void doOpenPortReason(QString reason, QString detail);
};

#endif
