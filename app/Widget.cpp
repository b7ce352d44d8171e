#include "Widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QListView>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QThread>
#include <QTextCursor>

#include <algorithm>
#include <mutex>

#include "BarcodeLabelRun.h"
#include "BuildTimeLists.h"
#include "DetailPages.h"
#include "ErrorSentences.h"
#include "HexText.h"
#include "PortChoice.h"
#include "PortDescription.h"
#include "SlicedWrite.h"
#include "PortListFiller.h"
#include "VKIOPortConfiguration.h"
#include "Worker.h"
#include "ui_Widget.h"

namespace {

const QString kItemStyleSheet = QStringLiteral(" QAbstractItemView::item { min-height: 3em; } ");
const QString kGroupBoxStyleSheet = QStringLiteral(" QGroupBox { margin: 0px; border: none; }; ");
const QString kTabStyleSheet = QStringLiteral(" QTabBar::tab { min-height: 3em; }; ");

// The output file of the file port: on the desktop, or in the home folder where there is no
// desktop folder (a file port cannot create its file in a missing folder).
QString defaultOutputFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return folder + QStringLiteral("/data.bin");
}

constexpr int kTextFeedLines = 3;
constexpr int kSendCmdTimeoutMs = 60000;
constexpr int kUtf8MultiByteEncoding = 1;
constexpr int kGbkMultiByteEncoding = 0;

// The Text page's printer encodings: the two multi-byte ones, then the code pages the SDK
// converts to (AUTO picks among them per run of text). The names are the SDK's.
const char* const kTextEncodings[] = {
    "UTF-8",   "GBK",     "AUTO",    "CP437",   "CP850",   "CP852",   "CP858",
    "CP860",   "CP863",   "CP865",   "CP866",   "CP737",   "CP857",   "WPC1250",
    "WPC1251", "WPC1252", "WPC1253", "WPC1254", "WPC1257", "ISO-8859-15",
};

}  // namespace

// What the SDK callbacks are given instead of the window: a close running off the GUI thread
// may fire them after the window is gone, and then they find no window here.
struct PortEventRelay {
    // Recursive: a close on the GUI thread fires the closed callback there, into the window.
    std::recursive_mutex mutex;
    Widget* widget = nullptr;
};

namespace {

// SDK callbacks: they run on the port's own threads and only hand the event to the window.
int onPortBytesReceived(const unsigned char* bytes, int count, void* user)
{
    auto* relay = static_cast<PortEventRelay*>(user);
    std::lock_guard<std::recursive_mutex> lock(relay->mutex);
    if (relay->widget && bytes && count > 0) {
        emit relay->widget->signalForBytesReadedEvent(
            QByteArray(reinterpret_cast<const char*>(bytes), count));
    }
    return 0;
}

void onPortClosed(void* user)
{
    qDebug() << "onPortClosed";
    auto* relay = static_cast<PortEventRelay*>(user);
    std::lock_guard<std::recursive_mutex> lock(relay->mutex);
    Widget* widget = relay->widget;
    if (!widget)
        return;
    // Neither on the window's thread nor on one of its closes: the port closed by itself.
    if (QThread::currentThread() != widget->thread() && !PortCloser::onCloserThread())
        emit widget->portLostSignal();
    emit widget->onPortClosedSignal();
}

// Shown as an item that cannot be chosen, with the reason as its tool tip.
void disableItem(QComboBox* box, int index, const QString& reason)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model)
        return;
    if (QStandardItem* item = model->item(index)) {
        item->setEnabled(false);
        item->setToolTip(reason);
    }
}

// The open call rejects these serial settings on this platform.
constexpr int kUnsupportedDataBitsIndex = 0;  // 4 data bits
constexpr int kUnsupportedStopBitsIndex = 1;  // one and a half stop bits

constexpr int kProgressSteps = 1000;
constexpr int kWaitTickMs = 200;

}  // namespace

Widget::Widget(std::shared_ptr<DialogPresenter> presenter, QWidget* parent)
    : QWidget(parent),
      ui(new Ui::Widget),
      dialogs(std::move(presenter)),
      portEvents(std::make_shared<PortEventRelay>()),
      printerHandle(nullptr),
      barcodeTypeNames{"UPC-A", "UPC-E", "EAN13", "EAN8", "CODE39", "ITF", "CODEBAR", "CODE93",
                       "CODE128"},
      barcodeDefaultContents{"12345678901", "123456", "123456789012", "1234567", "39", "25",
                             "A123456A", "93", "{BNO.123456"},
      printerQueueLister(8192)
{
    portEvents->widget = this;
    // Builds the widgets, translates their texts and connects the on_<object>_<signal> slots;
    // every later step relies on the slots being connected already.
    ui->setupUi(this);

    applyListStyleSheets();
    fillSerialSettings();
    ui->lineEditFileName->setText(defaultOutputFilePath());

    functionTestGroups = buildFunctionTestGroups();
    for (const FunctionTestGroup& group : functionTestGroups)
        ui->listWidgetFunctionTest->addItem(group.name);

    for (const char* encoding : kTextEncodings)
        ui->cbxTextEncoding->addItem(QString::fromLatin1(encoding));

    // Adding the first type selects it, and its change handler fills lineEditBarcode.
    ui->cbxBarcodeType->addItems(barcodeTypeNames);

    ui->cbxImageBinarizationMethod->addItem(tr("Dithering"));
    ui->cbxImageBinarizationMethod->addItem(tr("Thresholding"));
    ui->cbxImageBinarizationMethod->setCurrentIndex(1);
    ui->cbxImageCmdConversionMethod->addItem(tr("Standard raster"));
    ui->cbxImageCmdConversionMethod->addItem(tr("Compressed raster 1"));
    ui->cbxImageCmdConversionMethod->addItem(tr("Compressed raster 2"));
    ui->cbxImageCmdConversionMethod->addItem(tr("Label raster"));

    ui->lineEditImageFile->setText(QStringLiteral(":/RasterImage/blackwhite.png"));
    ui->lineEditImagePrintWidth->setText(QStringLiteral("384"));
    ui->lineEditImagePrintHeight->setText(QStringLiteral("558"));

    // All four mode buttons share one parent; the groups keep send and receive apart.
    sendModeGroup.addButton(ui->radioButtonHexSend);
    sendModeGroup.addButton(ui->radioButtonAsciiSend);
    recvModeGroup.addButton(ui->radioButtonHexRecv);
    recvModeGroup.addButton(ui->radioButtonAsciiRecv);
    ui->radioButtonHexSend->setChecked(true);
    ui->radioButtonHexRecv->setChecked(true);
    ui->plainTextEditRecvCmd->setMinimumHeight(22);
    ui->plainTextEditSendCmd->setMinimumHeight(22);

    setWindowTitle(QStringLiteral("PrinterTest"));

    // Default connections: whatever other threads emit arrives queued on this thread.
    connect(this, &Widget::signalForBytesReadedEvent, this, &Widget::onBytesReaded);
    connect(this, &Widget::onPortClosedSignal, this, &Widget::on_btnClosePort_clicked);
    connect(&netPrinterSearch, &PrinterSearch::netPrinterFound, this,
            &Widget::netPrinterDiscovered);
    connect(&netPrinterSearch, &PrinterSearch::finished, this,
            &Widget::onNetPrinterSearchFinished);
    connect(&bleDeviceSearch, &PrinterSearch::deviceFound, this, &Widget::bleDeviceDiscovered);
    connect(&bleDeviceSearch, &PrinterSearch::finished, this, &Widget::onBleDeviceSearchFinished);
    connect(&btDeviceSearch, &PrinterSearch::deviceFound, this, &Widget::btDeviceDiscovered);
    connect(&btDeviceSearch, &PrinterSearch::finished, this, &Widget::onBtDeviceSearchFinished);
    connect(controller.portWorker(), &Worker::doOpenPortFinished, this,
            &Widget::doOpenPortFinished);
    connect(controller.portWorker(), &Worker::doOpenPortReason, this,
            &Widget::doOpenPortReason);
    connect(this, &Widget::portLostSignal, this, &Widget::onPortLost);
    connect(&portCloser, &PortCloser::closed, this, &Widget::onPortCloseFinished);

    connect(&jobs, &JobQueue::jobStarted, this, &Widget::onJobStarted);
    connect(&jobs, &JobQueue::jobMessage, this,
            [this](int icon, QString title, QString text, QString detail) {
                dialogs->showMessage(static_cast<QMessageBox::Icon>(icon), title, text, detail);
            });
    connect(&jobs, &JobQueue::jobProgress, this, &Widget::onJobProgress);
    connect(&jobs, &JobQueue::jobWait, this, &Widget::onJobWait);
    connect(&jobs, &JobQueue::jobFinished, this, &Widget::onJobFinished);
    connect(&jobs, &JobQueue::idle, this, &Widget::onJobsIdle);
    waitTimer.setInterval(kWaitTickMs);
    connect(&waitTimer, &QTimer::timeout, this, &Widget::updateWaitCountdown);
    showActivity(false);
    // Room for a whole device path such as /dev/ttyUSB0 beside the serial settings.
    for (QComboBox* box : {ui->cbxComPort, ui->cbxLptPort}) {
        box->setMinimumContentsLength(13);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    registerVKIOPortConfigurationMetaType();
    connect(&printerQueueLister, &PrinterQueueLister::listed, this, [this](QStringList queues) {
        // The box was emptied when the listing began: a text in it now was typed meanwhile
        // and stays.
        QComboBox* box = ui->cbxDriverPort;
        const QString typed = box->count() == 0 ? box->currentText() : QString();
        // clear() alone keeps a typed text when the box had no items.
        box->clear();
        box->clearEditText();
        box->addItems(queues);
        if (!typed.isEmpty())
            box->setEditText(typed);
    });

    for (PortList list : {PortList::Serial, PortList::Parallel, PortList::UsbPath,
                          PortList::PrinterQueue, PortList::UsbVidPid})
        portListBox(list)->installEventFilter(this);

    // Lists the ports and starts the printer searches, even though their buttons are hidden.
    ui->btnEnumPort->click();

    applyPortKindLists();

    ui->groupBoxEnumSelectPort->setTitle(QString());
    ui->groupBoxOpenClosePort->setTitle(QString());
    ui->groupBoxFunctionTest->setTitle(QString());
    ui->groupBoxEnumSelectPort->setStyleSheet(kGroupBoxStyleSheet);
    ui->groupBoxOpenClosePort->setStyleSheet(kGroupBoxStyleSheet);
    ui->groupBoxFunctionTest->setStyleSheet(kGroupBoxStyleSheet);
    ui->tabWidgetContent->setStyleSheet(kTabStyleSheet);

    applyDetailPageLists();

    refreshUI();
}

Widget::~Widget()
{
    {
        // A close still running past the quit wait may yet fire the port's callbacks.
        std::lock_guard<std::recursive_mutex> lock(portEvents->mutex);
        portEvents->widget = nullptr;
    }
    delete ui;
    // The members then go in reverse order: the lists, the controller (which waits for its
    // worker thread), the three searches (each waiting for its thread) and the button groups.
}

bool Widget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (PortList list : {PortList::Serial, PortList::UsbPath, PortList::Parallel,
                              PortList::PrinterQueue, PortList::UsbVidPid}) {
            if (watched == portListBox(list)) {
                // Refill before the combo box sees the press, so its popup shows the fresh list.
                enumeratePorts(list);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Widget::closeEvent(QCloseEvent* event)
{
    if (!quitting) {
        quitting = true;
        quitDeadline.setRemainingTime(kQuitWaitMs);
        // Cancelled first: the close then ends whatever SDK call the running job waits in.
        jobs.cancelAll();
        // Each search polls its stop flag; the window waits for them when it is destroyed.
        netPrinterSearch.requestStop();
        bleDeviceSearch.requestStop();
        btDeviceSearch.requestStop();
        startPortClose();
        // Comes back here when the close ends (onPortCloseFinished) or the wait is over.
        if (isClosingPort())
            QTimer::singleShot(kQuitWaitMs, this, [this] {
                if (quitting)
                    close();
            });
    }
    if (isClosingPort() && !quitDeadline.hasExpired()) {
        event->ignore();
        return;
    }
    // A window shown again closes afresh.
    quitting = false;
    event->accept();
}

void Widget::applyListStyleSheets()
{
    const QList<QComboBox*> boxes = {
        ui->cbxDriverPort, ui->cbxNetPrinterIP, ui->cbxComPort, ui->cbxComBaudrate,
        ui->cbxComDatabits, ui->cbxComParity, ui->cbxComStopbits, ui->cbxUsbPort,
        ui->cbxUsbVidPid, ui->cbxBt2Address, ui->cbxBt4Address, ui->cbxLptPort,
        ui->cbxBarcodeType, ui->cbxImageBinarizationMethod, ui->cbxImageCmdConversionMethod};
    // A QListView popup lets the item style sheet set the row height.
    for (QComboBox* box : boxes) {
        box->setView(new QListView(box));
        box->setStyleSheet(kItemStyleSheet);
    }
    ui->listWidgetFunctionTest->setStyleSheet(kItemStyleSheet);
    ui->listWidgetDetailTest->setStyleSheet(kItemStyleSheet);
}

void Widget::fillSerialSettings()
{
    ui->cbxComBaudrate->addItems({"1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                  "115200", "230400", "256000", "500000", "750000", "1125000",
                                  "1500000"});
    ui->cbxComBaudrate->setCurrentText(QStringLiteral("115200"));
    ui->cbxComDatabits->addItems({"4", "5", "6", "7", "8"});
    ui->cbxComDatabits->setCurrentText(QStringLiteral("8"));
    // The positions are the parity and stop-bit codes the serial open takes.
    ui->cbxComParity->addItems({tr("No parity"), tr("Odd parity"), tr("Even parity"),
                                tr("Mark parity"), tr("Space parity")});
    ui->cbxComParity->setCurrentIndex(0);
    ui->cbxComStopbits->addItems({tr("1 stop bit"), tr("1.5 stop bits"), tr("2 stop bits")});
    ui->cbxComStopbits->setCurrentIndex(0);
#ifndef _WIN32
    disableItem(ui->cbxComDatabits, kUnsupportedDataBitsIndex,
                tr("Serial ports on this system take 5 to 8 data bits."));
    disableItem(ui->cbxComStopbits, kUnsupportedStopBitsIndex,
                tr("Serial ports on this system take 1 or 2 stop bits."));
#else
    disableItem(ui->cbxComDatabits, kUnsupportedDataBitsIndex,
                tr("Serial ports take 5 to 8 data bits."));
#endif
}

void Widget::applyPortKindLists()
{
    struct PortRow {
        const char* tag;
        QRadioButton* radio;
        QList<QWidget*> widgets;
    };
    const PortRow rows[] = {
        {"[PRN]", ui->rbDriver, {ui->rbDriver, ui->cbxDriverPort}},
        {"[COM]", ui->rbCom,
         {ui->rbCom, ui->cbxComPort, ui->cbxComBaudrate, ui->cbxComDatabits, ui->cbxComParity,
          ui->cbxComStopbits}},
        {"[TCP]", ui->rbTcp,
         {ui->rbTcp, ui->cbxNetPrinterIP, ui->lineEditTcpPort, ui->btnSearchNetPrinter}},
        {"[USB]", ui->rbUsb, {ui->rbUsb, ui->cbxUsbPort}},
        {"[LPT]", ui->rbLpt, {ui->rbLpt, ui->cbxLptPort}},
        {"[FILE]", ui->rbFile, {ui->rbFile, ui->lineEditFileName, ui->btnSelectFile}},
        {"[USBVIDPID]", ui->rbUsbVidPid, {ui->rbUsbVidPid, ui->cbxUsbVidPid}},
        {"[BT2]", ui->rbBt2,
         {ui->rbBt2, ui->cbxBt2Address, ui->btnSearchBT2Printer, ui->rbListenBt2,
          ui->lineEditListenedBT2Address}},
        {"[BT4]", ui->rbBt4,
         {ui->rbBt4, ui->chkBt4HighSpeed, ui->cbxBt4Address, ui->btnSearchBT4Printer}},
    };
    for (const PortRow& row : rows) {
        const bool enabled = listNamesTag(enabledPortKinds, row.tag);
        for (QWidget* widget : row.widgets)
            widget->setVisible(enabled);
    }
    for (const PortRow& row : rows) {
        if (listNamesTag(defaultPortKind, row.tag))
            row.radio->setChecked(true);
    }
    // The searches run from EnumPort; their own buttons never show.
    ui->btnSearchBT2Printer->hide();
    ui->btnSearchBT4Printer->hide();
    ui->btnSearchNetPrinter->hide();
}

void Widget::applyDetailPageLists()
{
    struct DetailPage {
        const char* tag;
        QWidget* page;
    };
    const DetailPage pages[] = {
        {"[Normal]", ui->tabContentNormal},   {"[Text]", ui->tabContentText},
        {"[Barcode]", ui->tabContentBarcode}, {"[QRCode]", ui->tabContentQRCode},
        {"[Image]", ui->tabContentImage},     {"[Cmd]", ui->tabContentCmd},
        {"[BarcodeLabel]", ui->tabContentBarcodeLabel},
    };
    QTabWidget* tabs = ui->tabWidgetContent;
    // Looked up by page, not by position: removing one tab shifts the positions of the rest.
    for (const DetailPage& entry : pages) {
        const int index = tabs->indexOf(entry.page);
        if (!listNamesTag(enabledDetailPages, entry.tag) && index >= 0)
            tabs->removeTab(index);
    }
    // A default page that was removed above cannot be made current.
    for (const DetailPage& entry : pages) {
        if (listNamesTag(defaultDetailPage, entry.tag) && tabs->indexOf(entry.page) >= 0)
            tabs->setCurrentWidget(entry.page);
    }
}

QComboBox* Widget::portListBox(PortList list) const
{
    switch (list) {
    case PortList::Serial:
        return ui->cbxComPort;
    case PortList::UsbPath:
        return ui->cbxUsbPort;
    case PortList::Parallel:
        return ui->cbxLptPort;
    case PortList::PrinterQueue:
        return ui->cbxDriverPort;
    case PortList::UsbVidPid:
        return ui->cbxUsbVidPid;
    }
    return ui->cbxComPort;
}

void Widget::enumeratePorts(PortList list)
{
    // Room for a long list of device paths; ids are short and few.
    constexpr int kPathListBytes = 8192;
    constexpr int kVidPidListBytes = 200;
    switch (list) {
    case PortList::Serial:
        PortListFiller::fill(ui->cbxComPort, Port_EnumCom, kPathListBytes);
        break;
    case PortList::UsbPath:
        PortListFiller::fill(ui->cbxUsbPort, Port_EnumUsb, kPathListBytes);
        break;
    case PortList::Parallel:
        PortListFiller::fill(ui->cbxLptPort, Port_EnumLpt, kPathListBytes);
        break;
    case PortList::PrinterQueue:
        // Emptied now, filled when the print server has answered (printerQueueListed).
        PortListFiller::fill(ui->cbxDriverPort, nullptr, kPathListBytes);
        printerQueueLister.start();
        break;
    case PortList::UsbVidPid:
        PortListFiller::fill(ui->cbxUsbVidPid, Port_EnumUsbVidPid, kVidPidListBytes);
        break;
    }
}

void Widget::refreshUI()
{
    // A port being closed still shows, but takes no more work and no second close.
    const bool portOpen = printerHandle != nullptr || closingHandle != nullptr;
    const bool closing = closingHandle != nullptr;
    ui->groupBoxEnumSelectPort->setVisible(!portOpen);
    ui->btnEnumPort->setVisible(!portOpen);
    ui->btnOpenPort->setVisible(!portOpen);
    ui->btnClosePort->setVisible(portOpen);
    ui->btnClosePort->setEnabled(!closing);
    ui->btnTestPort->setVisible(false);
    ui->groupBoxFunctionTest->setVisible(portOpen);
    ui->groupBoxFunctionTest->setEnabled(!closing);
    if (closing)
        ui->btnCancelJob->setVisible(false);
}

void Widget::on_btnSearchNetPrinter_clicked()
{
    if (netPrinterSearch.isRunning())
        return;
    ui->cbxNetPrinterIP->clear();
    ui->btnSearchNetPrinter->setEnabled(false);
    netPrinterSearch.start(1);
}

void Widget::onNetPrinterSearchFinished() { ui->btnSearchNetPrinter->setEnabled(true); }

void Widget::netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                                  QString discovered_name)
{
    qDebug().noquote() << local_ip << discovered_mac << discovered_ip << discovered_name;
    PortListFiller::addUnique(ui->cbxNetPrinterIP, discovered_ip);
    PortListFiller::addUnique(ui->cbxNetPrinterIP, discovered_name);
}

void Widget::on_btnSearchBT4Printer_clicked()
{
    if (bleDeviceSearch.isRunning())
        return;
    ui->cbxBt4Address->clear();
    ui->btnSearchBT4Printer->setEnabled(false);
    bleDeviceSearch.start();
}

void Widget::onBleDeviceSearchFinished() { ui->btnSearchBT4Printer->setEnabled(true); }

void Widget::bleDeviceDiscovered(QString device_name, QString device_address)
{
    qDebug().noquote() << device_name << device_address;
    PortListFiller::addUnique(ui->cbxBt4Address, device_address);
}

void Widget::on_btnSearchBT2Printer_clicked()
{
    if (btDeviceSearch.isRunning())
        return;
    ui->cbxBt2Address->clear();
    ui->btnSearchBT2Printer->setEnabled(false);
    btDeviceSearch.start();
}

void Widget::onBtDeviceSearchFinished() { ui->btnSearchBT2Printer->setEnabled(true); }

void Widget::btDeviceDiscovered(QString device_name, QString device_address)
{
    qDebug().noquote() << device_name << device_address;
    PortListFiller::addUnique(ui->cbxBt2Address, device_address);
}

void Widget::on_btnSelectFile_clicked()
{
    const QString path = dialogs->askFileName(DialogPresenter::FileMode::Save, this,
                                              tr("Select File"), QString(),
                                              tr("Bin File(*.bin)"));
    if (path.isEmpty())
        return;  // cancelled
    ui->lineEditFileName->setText(path);
    ui->rbFile->setChecked(true);
}

void Widget::on_btnEnumPort_clicked()
{
    for (PortList list : {PortList::Serial, PortList::UsbPath, PortList::Parallel,
                          PortList::PrinterQueue, PortList::UsbVidPid}) {
        // A name typed by hand (a device the enumeration cannot see) survives the refill.
        QComboBox* box = portListBox(list);
        const QString typed = box->currentText();
        const bool byHand = !typed.isEmpty() && box->findText(typed) < 0;
        enumeratePorts(list);
        if (byHand && box->findText(typed) < 0)
            box->setEditText(typed);
    }
    // A click reaches its slot even on a hidden button, as long as the button is enabled.
    ui->btnSearchNetPrinter->click();
    ui->btnSearchBT2Printer->click();
    ui->btnSearchBT4Printer->click();
}

void Widget::on_btnOpenPort_clicked()
{
    requestedPort = readPortChoice(*ui);
    // Nothing else can be started until the worker answers, but Cancel stays usable.
    opening = true;
    setPortPanelsEnabled(false);
    const QString target = portTarget(requestedPort);
    setStatus(requestedPort.portType == VKIOPortConfiguration::kTcp
                  ? tr("Connecting to %1 …").arg(target)
                  : tr("Opening %1 …").arg(target));
    showActivity(true);
    emit controller.doOpenPort(requestedPort);
}

void Widget::doOpenPortReason(QString reason, QString detail)
{
    pendingOpenReason = reason;
    pendingOpenDetail = detail;
}

void Widget::doOpenPortFinished(void* handle, QString text)
{
    if (abandonedOpens > 0) {
        // The operator cancelled this request: whatever it opened is not wanted.
        --abandonedOpens;
        portCloser.close(static_cast<PrinterHandle*>(handle));
        return;
    }
    opening = false;
    printerHandle = static_cast<PrinterHandle*>(handle);
    portLost = false;
    ui->lineEditListenedBT2Address->setText(text);
    // Both do nothing for a null handle.
    Port_SetReceivedCallback(printerHandle, onPortBytesReceived, portEvents.get());
    Port_SetClosedCallback(printerHandle, onPortClosed, portEvents.get());
    setPortPanelsEnabled(true);
    if (printerHandle)
        setStatus(tr("Open: %1").arg(portDescription(requestedPort)));
    else if (pendingOpenDetail.isEmpty())
        setStatus(pendingOpenReason);  // the library's sentence names the port already
    else
        setStatus(tr("%1 was not opened: %2").arg(portTarget(requestedPort), pendingOpenReason),
                  pendingOpenDetail);
    pendingOpenReason.clear();
    pendingOpenDetail.clear();
    showActivity(jobs.busy());
    refreshUI();
}

void Widget::onPortLost()
{
    if (!printerHandle)
        return;
    portLost = true;
    // The closed port kept its reason; a call that fails on it hands the reason over.
    FailureReason reason;
    if (Port_Write(printerHandle, "", 0, 1) < 0)
        reason = lastFailureReason();
    if (reason.sentence.isEmpty())
        reason.sentence = tr("the printer closed the connection.");
    setStatus(tr("Connection lost: %1").arg(reason.sentence), reason.detail);
}

void Widget::on_btnClosePort_clicked()
{
    // Also reached queued from the closed callback: after a close the window started there is
    // nothing left to do; a port that closed itself (a dropped connection) still holds its
    // handle, which the close gives up.
    startPortClose();
}

void Widget::startPortClose()
{
    if (!printerHandle || closingHandle) {
        refreshUI();
        return;
    }
    // Pending work would only fail on a closed port; the close ends the call the running
    // job waits in, so the job cannot hold the close up.
    jobs.cancelAll();
    closingHandle = printerHandle;
    closingLostPort = portLost;
    printerHandle = nullptr;
    portCloser.close(closingHandle, portEvents);
    // Most ports close at once; showing "Closing …" for those would only flicker.
    if (portCloser.waitUntilDone(kCloseGraceMs)) {
        onPortCloseFinished(closingHandle);
        return;
    }
    if (!closingLostPort)
        setStatus(tr("Closing …"));
    showActivity(true);
    refreshUI();
}

void Widget::onPortCloseFinished(void* handle)
{
    // Also hears of closes it finished already, and of abandoned opens.
    if (!handle || handle != closingHandle)
        return;
    closingHandle = nullptr;
    if (!closingLostPort)
        setStatus(tr("Port closed."));
    showActivity(jobs.busy() || opening);
    refreshUI();
    if (quitting && isVisible())
        close();
}

void Widget::on_btnCancelJob_clicked()
{
    if (opening) {
        // The worker still finishes the open (bounded by its time-out); its result is dropped.
        ++abandonedOpens;
        opening = false;
        setPortPanelsEnabled(true);
        setStatus(tr("Cancelled: %1 was not opened.").arg(portTarget(requestedPort)));
        showActivity(jobs.busy());
        return;
    }
    if (jobs.busy()) {
        const QString title = runningJobTitle;
        jobs.cancelAll();
        // Ends the SDK call the running job waits in (a long write, a query), so the next
        // job need not wait for that call's own time-out. The port stays open.
        if (printerHandle)
            Port_Cancel(printerHandle);
        setStatus(tr("Cancelled: %1").arg(title));
    }
}

void Widget::on_btnClearRecv_clicked() { ui->plainTextEditRecvCmd->clear(); }

void Widget::setPortPanelsEnabled(bool enabled)
{
    ui->groupBoxEnumSelectPort->setEnabled(enabled);
    ui->groupBoxOpenClosePort->setEnabled(enabled);
}

void Widget::setStatus(const QString& text, const QString& detail)
{
    ui->labelPortStatus->setText(text);
    ui->labelPortStatus->setToolTip(detail);
}

void Widget::showActivity(bool active)
{
    ui->progressBarJob->setVisible(active);
    ui->btnCancelJob->setVisible(active);
    if (!active) {
        waitTimer.stop();
        ui->progressBarJob->setRange(0, kProgressSteps);
        ui->progressBarJob->setValue(0);
        return;
    }
    // Busy until a job says how far it is.
    ui->progressBarJob->setRange(0, 0);
    ui->progressBarJob->setFormat(QString());
}

void Widget::submitPrinterJob(const QString& title, PrinterWork work)
{
    if (!work)
        return;
    PrinterHandle* handle = printerHandle;
    jobs.submit(title, [handle, work] { work(handle); });
    showActivity(true);
}

void Widget::onJobStarted(const QString& title)
{
    runningJobTitle = title;
    waitTimer.stop();
    showActivity(true);
    setStatus(tr("Running: %1").arg(title));
}

void Widget::onJobProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    waitTimer.stop();
    ui->progressBarJob->setRange(0, kProgressSteps);
    ui->progressBarJob->setValue(static_cast<int>(done * kProgressSteps / total));
    ui->progressBarJob->setFormat(
        tr("%1 of %2 KiB").arg(done / 1024).arg(std::max<qint64>(total / 1024, 1)));
}

void Widget::onJobWait(int milliseconds)
{
    waitDeadline.setRemainingTime(milliseconds);
    ui->progressBarJob->setRange(0, std::max(milliseconds, 1));
    waitTimer.start();
    updateWaitCountdown();
}

void Widget::updateWaitCountdown()
{
    const qint64 left = std::max<qint64>(waitDeadline.remainingTime(), 0);
    ui->progressBarJob->setValue(static_cast<int>(left));
    ui->progressBarJob->setFormat(tr("%1 s left").arg((left + 999) / 1000));
    if (left == 0)
        waitTimer.stop();
}

void Widget::onJobFinished(const QString& title)
{
    runningJobTitle.clear();
    waitTimer.stop();
    setStatus(tr("Finished: %1").arg(title));
}

void Widget::onJobsIdle()
{
    runningJobTitle.clear();
    showActivity(opening);
}

void Widget::on_btnTestPort_clicked()
{
    constexpr int kRounds = 520;
    for (int i = 0; i < kRounds; ++i) {
        qDebug().noquote() << QString::asprintf("TestPort %d\r\n", i);
        on_btnOpenPort_clicked();
        // The worker's answer arrives queued and enables the window again.
        while (opening)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QByteArray line = portTestCheckLine(i, Pos_QueryPrinterStatus(printerHandle, 3000));
        Port_Write(printerHandle, line.constData(), line.size(), 1000);
        Port_Close(printerHandle);
        printerHandle = nullptr;
        refreshUI();
    }
}

void Widget::on_listWidgetFunctionTest_itemClicked(QListWidgetItem* item)
{
    ui->listWidgetDetailTest->clear();
    const int row = ui->listWidgetFunctionTest->row(item);
    if (row < 0 || row >= functionTestGroups.size())
        return;
    const FunctionTestGroup& group = functionTestGroups.at(row);
    if (group.itemNames.size() == 1) {
        runFunctionTest(row, group.itemNames.first());
        return;
    }
    ui->listWidgetDetailTest->addItems(group.itemNames);
}

void Widget::on_listWidgetDetailTest_itemClicked(QListWidgetItem* item)
{
    runFunctionTest(ui->listWidgetFunctionTest->currentRow(), item->text());
}

void Widget::runFunctionTest(int groupRow, const QString& itemName)
{
    // The tests that ask first ask through this window's presenter.
    DialogPresenter::Scope scope(*dialogs);
    submitPrinterJob(itemName, prepareFunctionTest(functionTestGroups, groupRow, itemName));
}

void Widget::on_btnPrintText_clicked()
{
    const QString text = ui->plainTextEditText->toPlainText();
    const QByteArray encoding = ui->cbxTextEncoding->currentText().toLatin1();
    submitPrinterJob(ui->btnPrintText->text(), [text, encoding](PrinterHandle* h) {
        if (encoding == "UTF-8") {
            // utf16() is zero-terminated. Only the line feed's result tells whether the port
            // took it.
            const auto* utf16 = reinterpret_cast<const char16_t*>(text.utf16());
            Pos_SetMultiByteMode(h);
            Pos_SetMultiByteEncoding(h, kUtf8MultiByteEncoding);
            Pos_PrintTextUTF8(h, utf16);
        } else {
            if (encoding == "GBK") {
                Pos_SetMultiByteMode(h);
                Pos_SetMultiByteEncoding(h, kGbkMultiByteEncoding);
            }
            // A text the encoding cannot hold sends nothing; the reason names the character.
            if (!Pos_PrintTextUtf8Bytes(h, text.toUtf8().constData(), encoding.constData())) {
                presentWriteFailed();
                Port_Flush(h);
                return;
            }
        }
        if (!Pos_FeedLines(h, kTextFeedLines))
            presentWriteFailed();
        Port_Flush(h);
    });
}

void Widget::on_cbxBarcodeType_currentIndexChanged(int index)
{
    if (index >= 0 && index < barcodeDefaultContents.size())
        ui->lineEditBarcode->setText(barcodeDefaultContents.at(index));
    else
        ui->lineEditBarcode->clear();
}

void Widget::on_btnPrintBarcode_clicked()
{
    const int type = ui->cbxBarcodeType->currentIndex();
    const QString content = ui->lineEditBarcode->text();
    submitPrinterJob(ui->btnPrintBarcode->text(),
                     [type, content](PrinterHandle* h) { printBarcodePage(h, type, content); });
}

void Widget::on_btnPrintQRCode_clicked()
{
    const QString content = ui->plainTextEditQRCode->toPlainText();
    submitPrinterJob(ui->btnPrintQRCode->text(),
                     [content](PrinterHandle* h) { printQRCodePage(h, content); });
}

void Widget::on_btnSelectImageFile_clicked()
{
    const QString path = dialogs->askFileName(DialogPresenter::FileMode::Open, nullptr,
                                              tr("Select Image"), QString(),
                                              tr("Image File(*.bmp *.jpg *.png)"));
    if (path.isEmpty())
        return;  // cancelled
    ui->lineEditImageFile->setText(path);
    const QSize size = proposedPrintSize(loadPicture(path));
    ui->lineEditImagePrintWidth->setText(QString::number(size.width()));
    ui->lineEditImagePrintHeight->setText(QString::number(size.height()));
}

void Widget::on_btnPrintImage_clicked()
{
    // Stops silently, sending nothing, when the picture or its size is unusable.
    const int width = ui->lineEditImagePrintWidth->text().toInt(nullptr, 10);
    const int height = ui->lineEditImagePrintHeight->text().toInt(nullptr, 10);
    const QImage gray = preparePrintPicture(loadPicture(ui->lineEditImageFile->text()), width,
                                            height);
    if (gray.isNull())
        return;
    const int method = ui->cbxImageBinarizationMethod->currentIndex();
    const int kind = ui->cbxImageCmdConversionMethod->currentIndex();
    submitPrinterJob(ui->btnPrintImage->text(), [gray, method, kind](PrinterHandle* h) {
        printPreparedPicture(h, gray, method, kind);
    });
}

void Widget::on_btnSendCmd_clicked()
{
    QByteArray bytes;
    const QByteArray text = ui->plainTextEditSendCmd->toPlainText().toLocal8Bit();
    if (ui->radioButtonHexSend->isChecked()) {
        // parseHexText never writes more bytes than it reads.
        bytes.resize(text.size());
        const int count = parseHexText(text.constData(), text.size(),
                                       reinterpret_cast<unsigned char*>(bytes.data()));
        bytes.truncate(count);
    } else if (ui->radioButtonAsciiSend->isChecked()) {
        bytes = text;
    } else {
        return;
    }
    // A text without digits still makes a write of 0 bytes, and a port that takes it is fine.
    submitPrinterJob(ui->btnSendCmd->text(), [bytes](PrinterHandle* h) {
        if (writeInSlices(h, bytes.constData(), bytes.size(), kSendCmdTimeoutMs) != bytes.size())
            presentWriteFailed();
        Port_Flush(h);
    });
}

void Widget::onBytesReaded(QByteArray bytes)
{
    // Each batch is formatted on its own: the sixteen-byte lines restart with every batch.
    if (ui->radioButtonHexRecv->isChecked())
        appendReceivedText(formatHexBytes(bytes));
    else if (ui->radioButtonAsciiRecv->isChecked())
        appendReceivedText(textUpToZero(bytes));
}

void Widget::appendReceivedText(const QString& text)
{
    if (text.isEmpty())
        return;
    // Inserting at the end gives old text plus new without copying the whole content.
    QTextCursor cursor(ui->plainTextEditRecvCmd->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void Widget::on_btnBarcodeLabelTabPrintBarcode_clicked()
{
    BarcodeLabelInputs inputs;
    inputs.paperWidthMm = ui->lineEditBarcodeLabelTabPaperWidth->text().toInt(nullptr, 10);
    inputs.paperHeightMm = ui->lineEditBarcodeLabelTabPaperHeight->text().toInt(nullptr, 10);
    inputs.labelsPerRow = ui->lineEditBarcodeLabelTabBarcodeCountPerRow->text().toInt(nullptr, 10);
    inputs.gapMm = ui->lineEditBarcodeLabelTabBarcodeInterval->text().toInt(nullptr, 10);
    inputs.count = ui->lineEditBarcodeLabelTabBarcodeCount->text().toInt(nullptr, 10);
    inputs.content = ui->lineEditBarcodeLabelTabBarcodeContent->text().toUtf8();
    QByteArray run;
    if (!buildBarcodeLabelRun(inputs, &run)) {
        DialogPresenter::Scope scope(*dialogs);
        presentWriteFailed();  // refused: nothing sent
        return;
    }
    submitPrinterJob(ui->btnBarcodeLabelTabPrintBarcode->text(), [run](PrinterHandle* h) {
        if (writeInSlices(h, run.constData(), run.size(), 60000) != run.size())
            presentWriteFailed();
        Port_Flush(h);
    });
}
