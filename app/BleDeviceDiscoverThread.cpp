#include "BleDeviceDiscoverThread.h"

BleDeviceDiscoverThread::BleDeviceDiscoverThread(QObject* parent) : DiscoveryThread(parent) {}

void BleDeviceDiscoverThread::run()
{
    // Nothing to search for: no Bluetooth transport can connect here.
}
