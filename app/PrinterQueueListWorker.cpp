/*
 * Lists the printer queues into a zeroed buffer of bufferBytes and emits them through listed. When
 * Port_EnumPrn returns 0 the list is empty; otherwise the texts are cut from the buffer as
 * PortListFiller::entries does.
 */
#include "PrinterQueueListWorker.h"

#include <vector>

#include "PortListFiller.h"
#include "vkprinter.h"

PrinterQueueListWorker::PrinterQueueListWorker(int bufferBytes) : bufferBytes(bufferBytes) {}

void PrinterQueueListWorker::list()
{
    // bufferBytes / 2 UTF-16 units, so an odd last byte is never handed out.
    std::vector<char16_t> buffer(static_cast<size_t>(bufferBytes) / 2, u'\0');
    QStringList queues;
    if (Port_EnumPrn(buffer.data(), bufferBytes, nullptr) != 0)
        queues = PortListFiller::entries(buffer.data(), bufferBytes);
    emit listed(queues);
}
