/*
 * Builds a port record from the panel. The first checked radio button picks the kind, and only
 * that kind's fields are copied from the form. Each text goes through Port::setText, and any
 * refusal clears textsFit, which sets portType to 0 so nothing is opened. Numbers typed on the
 * form pass through decimalOrZero.
 */
#include "PortChoice.h"

#include <QDebug>

#include "ui_Widget.h"

namespace {

// The serial open takes the flow control code 1 whatever the form shows.
constexpr int kComFlowControl = 1;
// The listening Bluetooth wait has no field on the form; it is always 30000 ms.
constexpr int kListenBt2TimeoutMs = 30000;

int decimalOrZero(const QString& text)
{
    bool ok = false;
    // Base 10 only: "9100" gives 9100, while "0x10" and "91a" give 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

int tcpPortFromText(const QString& text) { return decimalOrZero(text); }

VKIOPortConfiguration readPortChoice(const Ui::Widget& ui)
{
    using Port = VKIOPortConfiguration;
    Port port;
    bool textsFit = true;
    // The field parameter takes only char arrays of kTextSize, and a refusal is logged rather than
    // stopping the remaining fields.
    auto setText = [&textsFit](char (&field)[Port::kTextSize], const QString& text) {
        if (!Port::setText(field, text)) {
            qDebug() << "port text refused (too long for its field or not encodable):" << text;
            textsFit = false;
        }
    };

    if (ui.rbCom->isChecked()) {
        port.portType = Port::kCom;
        setText(port.comName, ui.cbxComPort->currentText());
        port.comBaudRate = decimalOrZero(ui.cbxComBaudrate->currentText());
        port.comDataBits = decimalOrZero(ui.cbxComDatabits->currentText());
        // Parity and stop bits are sent as combo indexes, not texts, so reordering those items
        // changes the codes sent; serialSettings in PortDescription reads them the same way.
        port.comParity = ui.cbxComParity->currentIndex();
        port.comStopBits = ui.cbxComStopbits->currentIndex();
        // As a result, the description of a serial port opened from this panel always ends in
        // XON/XOFF.
        port.comFlowControl = kComFlowControl;
    } else if (ui.rbUsb->isChecked()) {
        port.portType = Port::kUsb;
        setText(port.usbPath, ui.cbxUsbPort->currentText());
    } else if (ui.rbLpt->isChecked()) {
        port.portType = Port::kLpt;
        setText(port.lptName, ui.cbxLptPort->currentText());
    } else if (ui.rbFile->isChecked()) {
        port.portType = Port::kFile;
        setText(port.filePath, ui.lineEditFileName->text());
    } else if (ui.rbTcp->isChecked()) {
        port.portType = Port::kTcp;
        setText(port.tcpHost, ui.cbxNetPrinterIP->currentText());
        port.tcpPort = tcpPortFromText(ui.lineEditTcpPort->text());
    } else if (ui.rbDriver->isChecked()) {
        port.portType = Port::kPrn;
        setText(port.prnName, ui.cbxDriverPort->currentText());
    } else if (ui.rbBt2->isChecked()) {
        port.portType = Port::kBt2;
        setText(port.bt2Address, ui.cbxBt2Address->currentText());
    } else if (ui.rbListenBt2->isChecked()) {
        port.portType = Port::kListenBt2;
        // No address is read for this kind; only the wait time is set.
        port.listenBt2TimeoutMs = kListenBt2TimeoutMs;
    } else if (ui.rbBt4->isChecked()) {
        port.portType = Port::kBt4;
        setText(port.bt4Address, ui.cbxBt4Address->currentText());
        // The record's flag follows the checkbox directly.
        port.bt4HighSpeed = ui.chkBt4HighSpeed->isChecked();
    } else if (ui.rbUsbVidPid->isChecked()) {
        port.portType = Port::kUsbVidPid;
        setText(port.usbVidPid, ui.cbxUsbVidPid->currentText());
    }

    // A refused text opens nothing, like any failed open.
    if (!textsFit)
        port.portType = 0;
    return port;
}
