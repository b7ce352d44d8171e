#include "Widget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QStandardPaths>

#include "BuildTimeLists.h"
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

}  // namespace

Widget::Widget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::Widget),
      printerHandle(nullptr),
      barcodeTypeNames{"UPC-A", "UPC-E", "EAN13", "EAN8", "CODE39", "ITF", "CODEBAR", "CODE93",
                       "CODE128"},
      barcodeDefaultContents{"12345678901", "123456", "123456789012", "1234567", "39", "25",
                             "A123456A", "93", "NO.123456"}
{
    // Builds the widgets, translates their texts and connects the on_<object>_<signal> slots;
    // every later step relies on the slots being connected already.
    ui->setupUi(this);

    applyListStyleSheets();
    fillSerialSettings();
    ui->lineEditFileName->setText(defaultOutputFilePath());

    functionTestGroups = buildFunctionTestGroups();
    for (const FunctionTestGroup& group : functionTestGroups)
        ui->listWidgetFunctionTest->addItem(group.name);

    // Adding the first type selects it, and its change handler fills lineEditBarcode.
    ui->cbxBarcodeType->addItems(barcodeTypeNames);

    ui->cbxImageBinarizationMethod->addItem(tr("Dithering"));
    ui->cbxImageBinarizationMethod->addItem(tr("Thresholding"));
    ui->cbxImageBinarizationMethod->setCurrentIndex(1);
    ui->cbxImageCmdConversionMethod->addItem(tr("StandardRasterCmd"));
    ui->cbxImageCmdConversionMethod->addItem(tr("CompressRasterCmd1"));
    ui->cbxImageCmdConversionMethod->addItem(tr("CompressRasterCmd2"));
    ui->cbxImageCmdConversionMethod->addItem(tr("LabelRasterCmd"));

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
    connect(&netPrinterDiscoverThread, &NetPrinterDiscoverThread::netPrinterDiscovered, this,
            &Widget::netPrinterDiscovered);
    connect(&netPrinterDiscoverThread, &QThread::finished, this,
            &Widget::onNetPrinterDiscoverThreadFinished);
    connect(&bleDeviceDiscoverThread, &BleDeviceDiscoverThread::bleDeviceDiscovered, this,
            &Widget::bleDeviceDiscovered);
    connect(&bleDeviceDiscoverThread, &QThread::finished, this,
            &Widget::onBleDeviceDiscoverThreadFinished);
    connect(&btDeviceDiscoverThread, &BtDeviceDiscoverThread::btDeviceDiscovered, this,
            &Widget::btDeviceDiscovered);
    connect(&btDeviceDiscoverThread, &QThread::finished, this,
            &Widget::onBtDeviceDiscoverThreadFinished);
    connect(controller.portWorker(), &Worker::doOpenPortFinished, this,
            &Widget::doOpenPortFinished);

    registerVKIOPortConfigurationMetaType();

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
    delete ui;
    // The members then go in reverse order: the lists, the controller (which waits for its
    // worker thread), the three search threads and the button groups.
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
    netPrinterDiscoverThread.requestStop();
    bleDeviceDiscoverThread.requestStop();
    btDeviceDiscoverThread.requestStop();

    Port_Close(printerHandle);  // a null handle is ignored
    printerHandle = nullptr;
    refreshUI();

    // Each search polls its stop flag, so these waits end within its poll interval.
    netPrinterDiscoverThread.wait();
    bleDeviceDiscoverThread.wait();
    btDeviceDiscoverThread.wait();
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
    ui->cbxComParity->addItems(
        {"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY"});
    ui->cbxComParity->setCurrentIndex(0);
    ui->cbxComStopbits->addItems({"ONESTOPBITS", "ONE5STOPBITS", "TWOSTOPBITS"});
    ui->cbxComStopbits->setCurrentIndex(0);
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
    // Whatever was there, typed or listed before, gives way to the fresh list. clear() alone
    // would keep a typed text when the box had no items. The SDK lists no port of any kind
    // yet, so the box stays empty, as after an enumeration that finds nothing.
    QComboBox* box = portListBox(list);
    box->clear();
    box->clearEditText();
}

void Widget::refreshUI()
{
    const bool portOpen = printerHandle != nullptr;
    ui->groupBoxEnumSelectPort->setVisible(!portOpen);
    ui->btnEnumPort->setVisible(!portOpen);
    ui->btnOpenPort->setVisible(!portOpen);
    ui->btnClosePort->setVisible(portOpen);
    ui->btnTestPort->setVisible(false);
    ui->groupBoxFunctionTest->setVisible(portOpen);
}

void Widget::on_btnSearchNetPrinter_clicked() {}

void Widget::onNetPrinterDiscoverThreadFinished() {}

void Widget::netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                                  QString discovered_name)
{
    Q_UNUSED(local_ip);
    Q_UNUSED(discovered_mac);
    Q_UNUSED(discovered_ip);
    Q_UNUSED(discovered_name);
}

void Widget::on_btnSearchBT4Printer_clicked() {}

void Widget::onBleDeviceDiscoverThreadFinished() {}

void Widget::bleDeviceDiscovered(QString device_name, QString device_address)
{
    Q_UNUSED(device_name);
    Q_UNUSED(device_address);
}

void Widget::on_btnSearchBT2Printer_clicked() {}

void Widget::onBtDeviceDiscoverThreadFinished() {}

void Widget::btDeviceDiscovered(QString device_name, QString device_address)
{
    Q_UNUSED(device_name);
    Q_UNUSED(device_address);
}

void Widget::on_btnSelectFile_clicked() {}

void Widget::on_btnEnumPort_clicked()
{
    for (PortList list : {PortList::Serial, PortList::UsbPath, PortList::Parallel,
                          PortList::PrinterQueue, PortList::UsbVidPid})
        enumeratePorts(list);
    // A click reaches its slot even on a hidden button, as long as the button is enabled.
    ui->btnSearchNetPrinter->click();
    ui->btnSearchBT2Printer->click();
    ui->btnSearchBT4Printer->click();
}

void Widget::on_btnOpenPort_clicked() {}

void Widget::doOpenPortFinished(void* handle, QString text)
{
    Q_UNUSED(handle);
    Q_UNUSED(text);
}

void Widget::on_btnClosePort_clicked()
{
    Port_Close(printerHandle);
    printerHandle = nullptr;
    refreshUI();
}

void Widget::on_btnTestPort_clicked() {}

void Widget::on_listWidgetFunctionTest_itemClicked(QListWidgetItem* item)
{
    Q_UNUSED(item);
}

void Widget::on_listWidgetDetailTest_itemClicked(QListWidgetItem* item)
{
    Q_UNUSED(item);
}

void Widget::on_btnPrintText_clicked() {}

void Widget::on_cbxBarcodeType_currentIndexChanged(int index)
{
    if (index >= 0 && index < barcodeDefaultContents.size())
        ui->lineEditBarcode->setText(barcodeDefaultContents.at(index));
    else
        ui->lineEditBarcode->clear();
}

void Widget::on_btnPrintBarcode_clicked() {}

void Widget::on_btnPrintQRCode_clicked() {}

void Widget::on_btnSelectImageFile_clicked() {}

void Widget::on_btnPrintImage_clicked() {}

void Widget::on_btnSendCmd_clicked() {}

void Widget::onBytesReaded(QByteArray bytes)
{
    Q_UNUSED(bytes);
}

void Widget::on_btnBarcodeLabelTabPrintBarcode_clicked() {}
