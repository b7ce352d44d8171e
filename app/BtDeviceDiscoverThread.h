// Searches for Bluetooth printers. No Bluetooth transport can connect on this platform, so
// the search ends at once.
#ifndef BTDEVICEDISCOVERTHREAD_H
#define BTDEVICEDISCOVERTHREAD_H

#include <QString>

#include "DiscoveryThread.h"

class BtDeviceDiscoverThread : public DiscoveryThread {
    Q_OBJECT
public:
    explicit BtDeviceDiscoverThread(QObject* parent = nullptr);

signals:
    void btDeviceDiscovered(QString device_name, QString device_address);

protected:
    void run() override;
};

#endif
