#include "PortCloseWorker.h"

#include <utility>

namespace {
thread_local bool closingHere = false;
}

PortCloseWorker::PortCloseWorker(PrinterHandle* handle, std::shared_ptr<void> keepAlive,
                                 std::function<void()> done)
    : handle(handle), keepAlive(std::move(keepAlive)), done(std::move(done))
{
}

bool PortCloseWorker::onCloseThread() { return closingHere; }

void PortCloseWorker::close()
{
    // Also run on the GUI thread when no thread was to be had: restore what was there.
    const bool wasClosingHere = closingHere;
    closingHere = true;
    Port_Close(handle);
    closingHere = wasClosingHere;
    keepAlive.reset();
    if (done)
        done();
    emit closed(handle);
}
