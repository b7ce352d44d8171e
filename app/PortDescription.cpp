/*
 * Names a port for display. portTarget turns each record kind into the device, address, queue or
 * file it names, decoding the char fields with the local 8-bit encoding. portDescription adds a
 * label for the kind and, for serial ports, the settings from serialSettings. An unknown kind,
 * including 0, gives an empty string from both.
 */
#include "PortDescription.h"

#include <QCoreApplication>

namespace {

QString local(const char* text) { return QString::fromLocal8Bit(text); }

// Serial and parallel names without a folder name a device in /dev, as the open treats them.
QString devicePath(const char* name)
{
    const QString text = local(name);
    // "ttyUSB0" becomes "/dev/ttyUSB0"; "/dev/ttyS1" is kept as it is.
    return text.startsWith(QLatin1Char('/')) ? text : QStringLiteral("/dev/") + text;
}

QString serialSettings(const VKIOPortConfiguration& port)
{
    static const char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    // Parity codes outside 0..4 show as N.
    const int parity = port.comParity >= 0 && port.comParity < 5 ? port.comParity : 0;
    // Stop-bit code 2 shows "2" and 1 shows "1.5"; any other code shows "1".
    const char* stop = port.comStopBits == 2 ? "2" : port.comStopBits == 1 ? "1.5" : "1";
    // Data bits outside 4..8 show as 8.
    const int dataBits = port.comDataBits >= 4 && port.comDataBits <= 8 ? port.comDataBits : 8;
    // Baud 115200, 8 data bits, parity 0, stop 0 and flow 1 give "115200 8N1 XON/XOFF".
    QString text = QStringLiteral("%1 %2%3%4")
                       .arg(port.comBaudRate)
                       .arg(dataBits)
                       .arg(QLatin1Char(kParity[parity]))
                       .arg(QLatin1String(stop));
    // Flow codes other than 1 and 2 add nothing.
    if (port.comFlowControl == 1)
        text += QStringLiteral(" XON/XOFF");
    else if (port.comFlowControl == 2)
        text += QStringLiteral(" RTS/CTS");
    return text;
}

}  // namespace

QString portTarget(const VKIOPortConfiguration& port)
{
    using Port = VKIOPortConfiguration;
    switch (port.portType) {
    case Port::kCom:
        return devicePath(port.comName);
    case Port::kTcp:
        // Only the low 16 bits show: 9100 stays 9100, 74636 shows 9100 and -1 shows 65535.
        return QStringLiteral("%1:%2").arg(local(port.tcpHost)).arg(port.tcpPort & 0xFFFF);
    case Port::kUsb:
        return local(port.usbPath);
    case Port::kLpt:
        return devicePath(port.lptName);
    case Port::kPrn:
        return local(port.prnName);
    case Port::kFile:
        return local(port.filePath);
    case Port::kBt2:
        return local(port.bt2Address);
    case Port::kListenBt2:
        // A listening port names no address, so a fixed word stands in its place.
        return QStringLiteral("Bluetooth");
    case Port::kBt4:
        return local(port.bt4Address);
    case Port::kUsbVidPid:
        return local(port.usbVidPid);
    default:
        return QString();
    }
}

QString portDescription(const VKIOPortConfiguration& port)
{
    using Port = VKIOPortConfiguration;
    const QString target = portTarget(port);
    switch (port.portType) {
    case Port::kCom:
        return target + QLatin1Char(' ') + serialSettings(port);
    case Port::kTcp:
        return QStringLiteral("TCP ") + target;
    case Port::kUsb:
    case Port::kUsbVidPid:
        return QStringLiteral("USB ") + target;
    case Port::kLpt:
        return target;
    case Port::kPrn:
        // Only this label and "File %1" go through translate; the other labels are literal.
        return QCoreApplication::translate("PortDescription", "Printer queue %1").arg(target);
    case Port::kFile:
        return QCoreApplication::translate("PortDescription", "File %1").arg(target);
    case Port::kBt2:
    case Port::kListenBt2:
        return QStringLiteral("Bluetooth ") + target;
    case Port::kBt4:
        return QStringLiteral("Bluetooth LE ") + target;
    default:
        return target;
    }
}
