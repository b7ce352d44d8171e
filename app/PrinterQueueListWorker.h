// The listing side of PrinterQueueLister, on the lister's own thread.
#ifndef PRINTERQUEUELISTWORKER_H
#define PRINTERQUEUELISTWORKER_H

#include <QObject>
#include <QStringList>

class PrinterQueueListWorker : public QObject {
    Q_OBJECT
public:
    explicit PrinterQueueListWorker(int bufferBytes);

public slots:
    // Asks the print server for its queues; may take up to the SDK's enumeration bound.
    void list();

signals:
    void listed(QStringList queues);

private:
    const int bufferBytes;
};

#endif
