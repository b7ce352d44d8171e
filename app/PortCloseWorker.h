// One close of PortCloser, on a thread started for it alone.
#ifndef PORTCLOSEWORKER_H
#define PORTCLOSEWORKER_H

#include <QObject>

#include <functional>
#include <memory>

#include "vkprinter.h"

class PortCloseWorker : public QObject {
    Q_OBJECT
public:
    // keepAlive is held until Port_Close has returned; done runs right after, on the same
    // thread, before `closed` is signalled.
    PortCloseWorker(PrinterHandle* handle, std::shared_ptr<void> keepAlive,
                    std::function<void()> done);

    // True on a thread inside one of these closes.
    static bool onCloseThread();

public slots:
    void close();

signals:
    void closed(void* handle);

private:
    PrinterHandle* const handle;
    std::shared_ptr<void> keepAlive;
    std::function<void()> done;
};

#endif
