// The PrinterTest window: choose and open a port, run printer functions and test pages on it,
// and watch what the printer sends back. It reaches printers only through vkprinter.h.
#ifndef WIDGET_H
#define WIDGET_H

#include <QButtonGroup>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "BleDeviceDiscoverThread.h"
#include "BtDeviceDiscoverThread.h"
#include "Controller.h"
#include "FunctionTestCatalogue.h"
#include "NetPrinterDiscoverThread.h"
#include "PrinterQueueLister.h"
#include "vkprinter.h"

class QComboBox;
class QListWidgetItem;

namespace Ui {
class Widget;
}

class Widget : public QWidget {
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    // The port is not closed here; closeEvent has done that.
    ~Widget() override;

    // Re-lists the ports of a port list when the mouse is pressed on it, before its popup opens.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The owner of the port-opening worker; tests watch the requests it carries.
    Controller* portController() { return &controller; }

signals:
    // Emitted on the port's reader thread; reaches onBytesReaded queued.
    void signalForBytesReadedEvent(QByteArray bytes);
    void onPortClosedSignal();

private slots:
    void on_btnSearchNetPrinter_clicked();
    void onNetPrinterDiscoverThreadFinished();
    void netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                              QString discovered_name);
    void on_btnSearchBT4Printer_clicked();
    void onBleDeviceDiscoverThreadFinished();
    void bleDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSearchBT2Printer_clicked();
    void onBtDeviceDiscoverThreadFinished();
    void btDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSelectFile_clicked();
    void on_btnEnumPort_clicked();
    void on_btnOpenPort_clicked();
    void doOpenPortFinished(void* handle, QString text);
    void on_btnClosePort_clicked();
    void on_btnTestPort_clicked();
    void refreshUI();
    void on_listWidgetFunctionTest_itemClicked(QListWidgetItem* item);
    void on_listWidgetDetailTest_itemClicked(QListWidgetItem* item);
    void on_btnPrintText_clicked();
    void on_cbxBarcodeType_currentIndexChanged(int index);
    void on_btnPrintBarcode_clicked();
    void on_btnPrintQRCode_clicked();
    void on_btnSelectImageFile_clicked();
    void on_btnPrintImage_clicked();
    void on_btnSendCmd_clicked();
    void onBytesReaded(QByteArray bytes);
    void on_btnBarcodeLabelTabPrintBarcode_clicked();

protected:
    // Stops the searches, closes the port and waits for the search threads to end.
    void closeEvent(QCloseEvent* event) override;

private:
    // The port lists, each filled by its own enumeration.
    enum class PortList { Serial, UsbPath, Parallel, PrinterQueue, UsbVidPid };

    void applyListStyleSheets();
    void fillSerialSettings();
    void applyPortKindLists();
    void applyDetailPageLists();
    void enumeratePorts(PortList list);
    QComboBox* portListBox(PortList list) const;
    void appendReceivedText(const QString& text);

    Ui::Widget* ui;
    QButtonGroup sendModeGroup;
    QButtonGroup recvModeGroup;
    NetPrinterDiscoverThread netPrinterDiscoverThread;
    BleDeviceDiscoverThread bleDeviceDiscoverThread;
    BtDeviceDiscoverThread btDeviceDiscoverThread;
    Controller controller;
    PrinterHandle* printerHandle;
    QList<FunctionTestGroup> functionTestGroups;
    QStringList barcodeTypeNames;
    QStringList barcodeDefaultContents;
    // Lists the print queues off this thread; a print server may not answer.
    PrinterQueueLister printerQueueLister;
};

#endif
