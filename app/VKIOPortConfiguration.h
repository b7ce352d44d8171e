// The port the operator chose and its settings, handed from the window to the port-opening
// worker by value through a queued signal.
#ifndef VKIOPORTCONFIGURATION_H
#define VKIOPORTCONFIGURATION_H

#include <QMetaType>

struct VKIOPortConfiguration {
    // Texts are zero-terminated and in the local 8-bit encoding; a longer text is cut short.
    static constexpr int kTextSize = 300;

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
};

Q_DECLARE_METATYPE(VKIOPortConfiguration)

// Makes the record passable through queued connections under the name "VKIOPortConfiguration".
void registerVKIOPortConfigurationMetaType();

#endif
