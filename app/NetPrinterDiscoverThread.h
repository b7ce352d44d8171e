// Searches the local network for printers.
#ifndef NETPRINTERDISCOVERTHREAD_H
#define NETPRINTERDISCOVERTHREAD_H

#include <QString>

#include "DiscoveryThread.h"

class NetPrinterDiscoverThread : public DiscoveryThread {
    Q_OBJECT
public:
    explicit NetPrinterDiscoverThread(QObject* parent = nullptr);

signals:
    // One found printer as four texts in this order; the run() shown for this class ends without
    // emitting it.
    void netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                              QString discovered_name);

protected:
    void run() override;
};

#endif
