// Common part of the printer and device search threads: the stop flag the search polls and
// the search mode, both set by the window.
#ifndef DISCOVERYTHREAD_H
#define DISCOVERYTHREAD_H

#include <QThread>

class DiscoveryThread : public QThread {
    Q_OBJECT
public:
    explicit DiscoveryThread(QObject* parent = nullptr);
    // Stops the search and waits for it: destroying a running QThread would abort the program.
    ~DiscoveryThread() override;

    // Written by the window, read by the search on this thread. Only 0 -> 1 matters, but the
    // write is still atomic so the reader never races with it. Set to 0 only before start().
    int stopRequested = 0;
    int discoveryMode = 0;

    void requestStop();
};

#endif
