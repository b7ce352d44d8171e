// Searches for Bluetooth low-energy printers. No Bluetooth transport can connect on this
// platform, so the search ends at once.
#ifndef BLEDEVICEDISCOVERTHREAD_H
#define BLEDEVICEDISCOVERTHREAD_H

#include <QString>

#include "DiscoveryThread.h"

class BleDeviceDiscoverThread : public DiscoveryThread {
    Q_OBJECT
public:
    explicit BleDeviceDiscoverThread(QObject* parent = nullptr);

signals:
    void bleDeviceDiscovered(QString device_name, QString device_address);

protected:
    void run() override;
};

#endif
