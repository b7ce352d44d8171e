#include "DiscoveryThread.h"

DiscoveryThread::DiscoveryThread(QObject* parent) : QThread(parent) {}

DiscoveryThread::~DiscoveryThread()
{
    requestStop();
    wait();
}

void DiscoveryThread::requestStop()
{
    // The search reads the flag through a plain const int* (the SDK's C interface), so the
    // GCC atomic built-in is used instead of std::atomic.
    __atomic_store_n(&stopRequested, 1, __ATOMIC_RELEASE);
}
