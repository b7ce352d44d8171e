#include "PrinterQueueLister.h"

#include <vector>

#include "PortListFiller.h"
#include "vkprinter.h"

PrinterQueueLister::PrinterQueueLister(int bufferBytes, QObject* parent)
    : QObject(parent), bufferBytes(bufferBytes)
{
}

PrinterQueueLister::~PrinterQueueLister()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        again = false;  // the listing in progress is the last
        stopping = true;
    }
    if (thread.joinable())
        thread.join();
}

void PrinterQueueLister::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (running) {
            again = true;
            return;
        }
        running = true;
    }
    if (thread.joinable())
        thread.join();  // it has finished: running was false
    thread = std::thread(&PrinterQueueLister::run, this);
}

void PrinterQueueLister::run()
{
    for (;;) {
        std::vector<char16_t> buffer(static_cast<size_t>(bufferBytes) / 2, u'\0');
        QStringList queues;
        if (Port_EnumPrn(buffer.data(), bufferBytes, nullptr) != 0)
            queues = PortListFiller::entries(buffer.data(), bufferBytes);
        std::lock_guard<std::mutex> lock(mutex);
        if (!again) {
            running = false;
            if (!stopping)
                emit listed(queues);  // queued to the owner's thread
            return;
        }
        again = false;
    }
}
