// The search side of PrinterSearch, on the search's own thread: asks the SDK for the
// printers around and signals each one found. No Bluetooth transport can connect on this
// platform, so the Bluetooth searches end at once.
#ifndef PRINTERSEARCHWORKER_H
#define PRINTERSEARCHWORKER_H

#include <QObject>
#include <QString>

class PrinterSearchWorker : public QObject {
    Q_OBJECT
public:
    enum Kind { Network, Bluetooth, BluetoothLowEnergy };

    explicit PrinterSearchWorker(Kind kind);

    // Thread-safe: the running search ends within its poll interval; one started later runs
    // anyway unless rearm() came first.
    void requestStop();
    // Called by the owner, not while a search runs: the next search runs until it ends.
    void rearm();

public slots:
    // networkMode 1 asks for the narrow texts of the search call, 2 for the wide ones.
    void search(int networkMode);

signals:
    void netPrinterFound(QString local_ip, QString discovered_mac, QString discovered_ip,
                         QString discovered_name);
    void deviceFound(QString device_name, QString device_address);
    void searchEnded();

private:
    const Kind kind;
    // The search reads it through a plain const int* (the SDK's C interface), so the GCC
    // atomic built-ins are used on it instead of std::atomic.
    int stopRequested = 0;
};

#endif
