// The six sample tickets of the PrintTicket group: receipts in standard mode, tickets composed
// in page mode and two labels. Each ends with a beep that alone decides "Write failed", then
// flushes.
#ifndef SAMPLETICKETS_H
#define SAMPLETICKETS_H

#include "vkprinter.h"

void printStandardMode58mmSampleTicket1(PrinterHandle* handle);
void printStandardMode80mmSampleTicket1(PrinterHandle* handle);
void printPageMode58mmSampleTicket1(PrinterHandle* handle);
void printPageMode80mmSampleTicket1(PrinterHandle* handle);
void printLabelMode55mmx30mmSampleTicket1(PrinterHandle* handle);
void printLabelMode76mmx50mmSampleTicket1(PrinterHandle* handle);

#endif
