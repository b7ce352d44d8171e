/*
 * Points both printer objects of a handle at its opened port.
 */
#include "api/PrinterHandle.h"

void PrinterHandle::Attach(VKIO* port) {
    currentPort = port;
    posPrinter.SetIO(port);
    labelPrinter.SetIO(port);
}
