// Lists the print queues on a thread of its own: the print server may take seconds to answer
// (or not answer at all, until the SDK's bound), and the window must not wait for it.
#ifndef PRINTERQUEUELISTER_H
#define PRINTERQUEUELISTER_H

#include <QObject>
#include <QStringList>

#include <mutex>
#include <thread>

class PrinterQueueLister : public QObject {
    Q_OBJECT
public:
    explicit PrinterQueueLister(int bufferBytes, QObject* parent = nullptr);
    // Waits for a listing in progress (bounded by the SDK's enumeration bound); a listing
    // asked for meanwhile is dropped.
    ~PrinterQueueLister() override;

    // Starts a listing; one asked for while another runs follows it, so the last request
    // always gets a fresh answer. Returns at once.
    void start();

signals:
    // Each finished listing, on the thread that owns this object.
    void listed(QStringList queues);

private:
    void run();

    const int bufferBytes;
    std::mutex mutex;     // guards running, again, stopping
    bool running = false;
    bool again = false;
    bool stopping = false;
    std::thread thread;   // touched only by the owning thread
};

#endif
