// The port the operator chose and its settings, handed from the window to the port-opening
// worker by value through a queued signal.
#ifndef VKIOPORTCONFIGURATION_H
#define VKIOPORTCONFIGURATION_H

#include <QMetaType>
#include <QString>

struct VKIOPortConfiguration {
    // Texts are zero-terminated and in the local 8-bit encoding.
    static constexpr int kTextSize = 300;

    // Values of portType: one bit per port kind.
    enum PortType {
        kCom = 1,
        kTcp = 2,
        kUsb = 4,
        kLpt = 8,
        kPrn = 64,
        kFile = 128,
        kBt2 = 512,
        kListenBt2 = 1024,
        kBt4 = 2048,
        kUsbVidPid = 4096,
    };

    int portType = 0;
    char comName[kTextSize] = {};
    int comBaudRate = 0;
    int comDataBits = 0;
    int comParity = 0;
    int comStopBits = 0;
    int comFlowControl = 0;
    char tcpHost[kTextSize] = {};
    int tcpPort = 0;
    char usbPath[kTextSize] = {};
    char lptName[kTextSize] = {};
    char filePath[kTextSize] = {};
    char prnName[kTextSize] = {};
    char bt2Address[kTextSize] = {};
    int listenBt2TimeoutMs = 0;
    char bt4Address[kTextSize] = {};
    bool bt4HighSpeed = false;
    char usbVidPid[kTextSize] = {};

    // Puts text into a field in the local 8-bit encoding. A text that would not fit with its
    // terminating zero, or that the local encoding cannot represent exactly, is refused and
    // leaves the field empty: a shortened or altered path or host would open another port.
    static bool setText(char (&field)[kTextSize], const QString& text);
};

Q_DECLARE_METATYPE(VKIOPortConfiguration)

// Makes the record passable through queued connections under the name "VKIOPortConfiguration".
void registerVKIOPortConfigurationMetaType();

#endif
