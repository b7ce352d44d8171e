#include "NetPrinterDiscoverThread.h"

NetPrinterDiscoverThread::NetPrinterDiscoverThread(QObject* parent) : DiscoveryThread(parent) {}

void NetPrinterDiscoverThread::run()
{
    // The network search is not wired to the SDK yet: the thread ends at once.
}
