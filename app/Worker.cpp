/*
 * Runs one open request per call on the worker's thread. It picks the SDK open call that matches
 * the record's port kind, then emits the failure reason and the resulting handle as two signals,
 * always in that order, so the receiver can pair them.
 */
#include "Worker.h"

#include <cstring>

#include "ErrorSentences.h"
#include "vkprinter.h"

namespace {

constexpr int kTcpConnectTimeoutMs = 5000;
constexpr int kPeerAddressSize = 30;

// The record arrived by value from anywhere: make sure each text ends inside its field.
const char* fieldText(char (&field)[VKIOPortConfiguration::kTextSize])
{
    // A text that fills its whole field loses its last byte here rather than being read past the
    // field's end.
    field[VKIOPortConfiguration::kTextSize - 1] = '\0';
    return field;
}

}  // namespace

Worker::Worker(QObject* parent) : QObject(parent) {}

void Worker::doOpenPort(VKIOPortConfiguration port)
{
    using Port = VKIOPortConfiguration;
    PrinterHandle* handle = nullptr;
    QString text;

    switch (port.portType) {
    case Port::kCom:
        handle = Port_OpenCom(fieldText(port.comName), port.comBaudRate, port.comDataBits,
                              port.comParity, port.comStopBits, port.comFlowControl);
        break;
    case Port::kTcp:
        // Only the low 16 bits name the port: "70000" reaches port 4464.
        handle = Port_OpenTcp(fieldText(port.tcpHost),
                              static_cast<unsigned short>(port.tcpPort & 0xFFFF),
                              kTcpConnectTimeoutMs);
        break;
    case Port::kUsb:
        handle = Port_OpenUsb(fieldText(port.usbPath));
        break;
    case Port::kLpt:
        handle = Port_OpenLpt(fieldText(port.lptName));
        break;
    case Port::kPrn:
        handle = Port_OpenPrn(fieldText(port.prnName));
        break;
    case Port::kFile:
        handle = Port_OpenFile(fieldText(port.filePath));
        break;
    case Port::kBt2:
        handle = Port_OpenBtSpp(fieldText(port.bt2Address));
        break;
    case Port::kListenBt2: {
        char peer[kPeerAddressSize] = {};
        handle = Port_OpenBtSppServer(port.listenBt2TimeoutMs, peer);
        // Read no further than the buffer, terminated or not.
        const void* zero = std::memchr(peer, '\0', sizeof peer);
        // A missing terminator means the peer filled all 30 bytes. Example: "AB" followed by zeros
        // gives a length of 2.
        const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - peer)
                                : kPeerAddressSize;
        text = QString::fromUtf8(peer, length);
        break;
    }
    case Port::kBt4:
        handle = Port_OpenBle(fieldText(port.bt4Address));
        // The options are set only on a handle that opened and only when high speed was asked for;
        // their result is not checked.
        if (handle && port.bt4HighSpeed)
            Port_SetBleOptions(handle, 1, 160, 3000, 1);
        break;
    case Port::kUsbVidPid:
        handle = Port_OpenUsbVidPid(fieldText(port.usbVidPid));
        break;
    default:
        // No port kind: nothing to open, so no call left a reason either.
        emit doOpenPortReason(tr("No port was chosen, or its name is too long."), QString());
        emit doOpenPortFinished(nullptr, text);
        return;
    }

    // Stays empty on success, so the reason signal then carries an empty sentence and detail.
    FailureReason reason;
    if (!handle) {
        // Read right after the failing call and on the same thread, before any other SDK call can
        // replace it.
        reason = lastFailureReason();
        // A fallback for when the SDK left no sentence of its own.
        if (reason.sentence.isEmpty())
            reason.sentence = tr("The port could not be opened.");
    }
    emit doOpenPortReason(reason.sentence, reason.detail);
    emit doOpenPortFinished(handle, text);
}
