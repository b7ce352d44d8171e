#include "BtDeviceDiscoverThread.h"

BtDeviceDiscoverThread::BtDeviceDiscoverThread(QObject* parent) : DiscoveryThread(parent) {}

void BtDeviceDiscoverThread::run()
{
    // Nothing to search for: no Bluetooth transport can connect here.
}
