// The object behind every handle of the call interface: one port of every kind (so any kind
// opens without further allocation), the port that was opened and the printer objects
// attached to it.
#ifndef VK_API_PRINTERHANDLE_H
#define VK_API_PRINTERHANDLE_H

#include <atomic>
#include <mutex>

#include "api/PageLayout.h"
#include "vkprinter.h"
#include "io/VKFileIO.h"
#include "io/PlatformPorts.h"
#include "io/VKMemoryIO.h"
#include "printer/CodePageText.h"
#include "printer/VKLabelPrinter.h"
#include "printer/VKPosPrinter.h"

struct PrinterHandle {
    PrinterHandle() = default;
    // Destroys the embedded ports (stopping their threads) but does not close an open
    // transport: that is Port_Close's job.
    ~PrinterHandle() = default;

    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    // Points both printer objects at the opened port.
    void Attach(VKIO* port);

    VKMemoryIO memoryPort;
    VKFileIO filePort;
    PlatformComIO comPort;
    PlatformUsbIO usbPort;
    PlatformLptIO lptPort;
    PlatformPrnIO prnPort;
    PlatformTcpClientIO tcpPort;
    PlatformUdpClientIO udpPort;  // opened by no call of the interface
    PlatformUsbBaseOnVidPidIO usbVidPidPort;
    PlatformBtSppBaseIO btSppPort;
    PlatformBtSppServerSocket btServerSocket;  // used while Port_OpenBtSppServer waits
    PlatformBleBaseIO blePort;

    VKIO* currentPort = nullptr;  // fixed for the handle's life once opened
    VKPosPrinter posPrinter;
    VKLabelPrinter labelPrinter;
    PageLayout pageLayout;
    // The printable width in dots that Pos_SetPaperWidth gave; 0 while never told, when
    // pictures go out as they are.
    std::atomic<int> paperDots{0};
    // Code-page text: the printer's numbering, what it was last switched to, and the
    // multi-byte encoding last chosen with Pos_SetMultiByteEncoding (GBK until then). Calls
    // on one handle may come from several threads, so the record has its own lock.
    struct CodePageRecord {
        std::mutex mutex;
        CodePageProfile profile = CodePageProfile::Default();
        PrinterTextState state;
        MultiByteText multiByte = MultiByteText::Gbk;
        char replacement = 0;  // sent for a character no page holds; 0: such text is refused
    } codePageText;
};

#endif
