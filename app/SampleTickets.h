// The six sample tickets of the PrintTicket group: receipts in standard mode, tickets composed
// in page mode and two labels. Each ends with a beep that alone decides "Write failed", then
// flushes.
#ifndef SAMPLETICKETS_H
#define SAMPLETICKETS_H

#include <QList>
#include <QString>

#include "vkprinter.h"

void printStandardMode58mmSampleTicket1(PrinterHandle* handle);
void printStandardMode80mmSampleTicket1(PrinterHandle* handle);
void printPageMode58mmSampleTicket1(PrinterHandle* handle);
void printPageMode80mmSampleTicket1(PrinterHandle* handle);
void printLabelMode55mmx30mmSampleTicket1(PrinterHandle* handle);
void printLabelMode76mmx50mmSampleTicket1(PrinterHandle* handle);

// The waybill grid of the 80 mm page-mode ticket, printed sideways across 1400 dots: each
// cell's text starts at x and must end before the next cell of its row.
struct WaybillCell {
    int x;
    QString text;
};
struct WaybillRow {
    int y;
    QList<WaybillCell> cells;
    int ruleY;  // -1: no rule after the row
};
QList<WaybillRow> pageMode80mmWaybillRows();

#endif
