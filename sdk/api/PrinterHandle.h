// The object behind every handle of the call interface: one port of every kind (so any kind
// opens without further allocation), the port that was opened and the printer objects
// attached to it.
#ifndef VK_API_PRINTERHANDLE_H
#define VK_API_PRINTERHANDLE_H

#include "api/vkprinter.h"
#include "io/VKFileIO.h"
#include "io/VKIOHolder.h"
#include "io/VKMemoryIO.h"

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

    VKIO* currentPort = nullptr;  // fixed for the handle's life once opened
    VKIOHolder posPrinter;
    VKIOHolder labelPrinter;
};

#endif
