// Closes ports off the GUI thread. Port_Close may wait on the printer or the print server
// (a ticket to end, a device to drain), and it ends a call another thread waits in on the
// same handle; so each close runs on a thread of its own (a PortCloseWorker's) and never
// queues behind a stalled job or another close. That thread deletes itself when the close
// returned, so nothing ever has to wait for it. The window hears of each finished close
// through `closed`.
#ifndef PORTCLOSER_H
#define PORTCLOSER_H

#include <QObject>

#include <memory>

#include "vkprinter.h"

class PortCloser : public QObject {
    Q_OBJECT
public:
    explicit PortCloser(QObject* parent = nullptr);
    // Waits up to kDestroyWaitMs for the closes still running; any still running then is left
    // to finish on its own thread (it touches nothing of this object).
    ~PortCloser() override;

    static constexpr int kDestroyWaitMs = 1000;

    // Starts closing handle (null: nothing happens). keepAlive is held until Port_Close has
    // returned: whatever the port's callbacks reach. GUI thread only.
    void close(PrinterHandle* handle, std::shared_ptr<void> keepAlive = {});
    // Closes started and not yet returned.
    int pending() const;
    // Blocks (without processing events) until no close is running or msecs passed.
    bool waitUntilDone(int msecs) const;
    // True on a thread running one of these closes: a closed callback firing there was asked
    // for by the window, not caused by the printer.
    static bool onCloserThread();

signals:
    // Port_Close(handle) returned.
    void closed(void* handle);

private:
    struct State;
    std::shared_ptr<State> state_;
};

#endif
