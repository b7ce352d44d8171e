// The object behind every handle of the call interface: one port of every kind (so any kind
// opens without further allocation), the port that was opened and the printer objects
// attached to it.
#ifndef VK_API_PRINTERHANDLE_H
#define VK_API_PRINTERHANDLE_H

#include "api/PageLayout.h"
#include "api/vkprinter.h"
#include "io/VKFileIO.h"
#include "io/VKBleBaseIO_posix.h"
#include "io/VKBtSppBaseIO_posix.h"
#include "io/VKBtSppServerSocket_posix.h"
#include "io/VKComIO_posix.h"
#include "io/VKLptIO_posix.h"
#include "io/VKMemoryIO.h"
#include "io/VKPrnIO_posix.h"
#include "io/VKTcpClientIO_posix.h"
#include "io/VKUdpClientIO_posix.h"
#include "io/VKUsbBaseOnVidPidIO_posix.h"
#include "io/VKUsbIO_posix.h"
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
    VKComIO_posix comPort;
    VKUsbIO_posix usbPort;
    VKLptIO_posix lptPort;
    VKPrnIO_posix prnPort;
    VKTcpClientIO_posix tcpPort;
    VKUdpClientIO_posix udpPort;  // opened by no call of the interface
    VKUsbBaseOnVidPidIO_posix usbVidPidPort;
    VKBtSppBaseIO_posix btSppPort;
    VKBtSppServerSocket_posix btServerSocket;  // used while Port_OpenBtSppServer waits
    VKBleBaseIO_posix blePort;

    VKIO* currentPort = nullptr;  // fixed for the handle's life once opened
    VKPosPrinter posPrinter;
    VKLabelPrinter labelPrinter;
    PageLayout pageLayout;
};

#endif
