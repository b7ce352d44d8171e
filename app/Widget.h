// The PrinterTest window: choose and open a port, run printer functions and test pages on it,
// and watch what the printer sends back. It reaches printers only through vkprinter.h.
#ifndef WIDGET_H
#define WIDGET_H

#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QTimer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "Controller.h"
#include "DialogPresenter.h"
#include "FunctionTestCatalogue.h"
#include "JobQueue.h"
#include "PortCloser.h"
#include "PrinterQueueLister.h"
#include "PrinterSearch.h"
#include "QtDialogPresenter.h"
#include "VKIOPortConfiguration.h"
#include "vkprinter.h"

class QComboBox;
class QListWidgetItem;
struct PortEventRelay;

namespace Ui {
class Widget;
}

class Widget : public QWidget {
    Q_OBJECT

public:
    // presenter shows every box, file chooser and input dialog of the window and of the work
    // it runs; tests pass stand-ins.
    explicit Widget(std::shared_ptr<DialogPresenter> presenter =
                        std::make_shared<QtDialogPresenter>(),
                    QWidget* parent = nullptr);
    // The port is not closed here; closeEvent has done that.
    ~Widget() override;

    // Re-lists the ports of a port list when the mouse is pressed on it, before its popup opens.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The owner of the port-opening worker; tests watch the requests it carries.
    Controller* portController() { return &controller; }
    // The queue that runs the printer work off the GUI thread; tests wait on it.
    JobQueue* jobQueue() { return &jobs; }
    // An open request is on its way to the worker and was not cancelled.
    bool isOpening() const { return opening; }
    // A port close is still running off the GUI thread (the printer or the print server
    // holds it up). After the window closed, what is left of it need not be waited for.
    bool isClosingPort() const { return portCloser.pending() > 0; }

    // How long closing the window waits for a port close before it closes anyway.
    static constexpr int kQuitWaitMs = 3000;
    // How long Close port waits for a quick close before it shows "Closing …".
    static constexpr int kCloseGraceMs = 200;

signals:
    // Emitted on the port's reader thread; reaches onBytesReaded queued.
    void signalForBytesReadedEvent(QByteArray bytes);
    void onPortClosedSignal();
    // Emitted on the port's close thread, before onPortClosedSignal, when the port closed by
    // itself (the printer dropped the connection, the device went away).
    void portLostSignal();

private slots:
    void on_btnSearchNetPrinter_clicked();
    void onNetPrinterSearchFinished();
    void netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                              QString discovered_name);
    void on_btnSearchBT4Printer_clicked();
    void onBleDeviceSearchFinished();
    void bleDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSearchBT2Printer_clicked();
    void onBtDeviceSearchFinished();
    void btDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSelectFile_clicked();
    void on_btnEnumPort_clicked();
    void on_btnOpenPort_clicked();
    void doOpenPortFinished(void* handle, QString text);
    void doOpenPortReason(QString reason, QString detail);
    void onPortLost();
    void on_btnCancelJob_clicked();
    void on_btnClearRecv_clicked();
    void on_btnClosePort_clicked();
    void onPortCloseFinished(void* handle);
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
    // Stops the searches and the jobs and closes the port off this thread. While that close
    // runs the window stays up, says "Closing …" and ignores the event; it closes when the
    // port has closed or kQuitWaitMs passed, whichever comes first.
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
    // Queues printer work on the open port; title names it on the status line.
    void submitPrinterJob(const QString& title, PrinterWork work);
    // Prepares the Normal page's item (asking first where it asks) and queues its work.
    void runFunctionTest(int groupRow, const QString& itemName);
    // detail: shown as the status line's tool tip (empty: none).
    void setStatus(const QString& text, const QString& detail = QString());
    void showActivity(bool active);
    void onJobStarted(const QString& title);
    void onJobProgress(qint64 done, qint64 total);
    void onJobWait(int milliseconds);
    void onJobFinished(const QString& title);
    void onJobsIdle();
    void updateWaitCountdown();
    void setPortPanelsEnabled(bool enabled);

    // Starts closing printerHandle off this thread; the window shows the port until it closed.
    void startPortClose();

    Ui::Widget* ui;
    const std::shared_ptr<DialogPresenter> dialogs;
    // What the port's callbacks reach; shared with the closes still running.
    std::shared_ptr<PortEventRelay> portEvents;
    QButtonGroup sendModeGroup;
    QButtonGroup recvModeGroup;
    PrinterSearch netPrinterSearch{PrinterSearchWorker::Network};
    PrinterSearch bleDeviceSearch{PrinterSearchWorker::BluetoothLowEnergy};
    PrinterSearch btDeviceSearch{PrinterSearchWorker::Bluetooth};
    Controller controller;
    PrinterHandle* printerHandle;
    QList<FunctionTestGroup> functionTestGroups;
    QStringList barcodeTypeNames;
    QStringList barcodeDefaultContents;
    // Declared after everything its jobs may reach, so it is destroyed (and waits) first.
    JobQueue jobs;
    VKIOPortConfiguration requestedPort;  // the last record sent to the worker
    QString pendingOpenReason;            // from doOpenPortReason, for the next result
    QString pendingOpenDetail;
    QString runningJobTitle;
    bool opening = false;
    bool portLost = false;
    int abandonedOpens = 0;  // cancelled requests whose results are still to come
    QTimer waitTimer;        // counts down a query's wait
    QDeadlineTimer waitDeadline;
    // Lists the print queues off this thread; a print server may not answer.
    PrinterQueueLister printerQueueLister;
    // Destroyed before the jobs: its close ends the SDK call a running job waits in.
    PortCloser portCloser;
    PrinterHandle* closingHandle = nullptr;  // the port being closed by the window
    bool closingLostPort = false;            // it had closed by itself (status says why)
    bool quitting = false;                   // the window was asked to close
    QDeadlineTimer quitDeadline;
};

#endif
