#include "Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> requested(false);
std::atomic<PrinterHandle*> guarded(nullptr);
std::atomic<bool> searching(false);
int stopFlag = 0;  // read by the search through its pointer; written with an atomic store

void Watch(sigset_t signals) {
    while (true) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        // A second Ctrl-C while the first is being handled ends the run at once.
        if (requested.exchange(true)) _exit(1);
        __atomic_store_n(&stopFlag, 1, __ATOMIC_SEQ_CST);
        PrinterHandle* handle = guarded.load();
        if (handle) {
            // Closing from here ends the write the main thread is blocked in; the main thread
            // then reports how far it got. A handle closed meanwhile is ignored by the library.
            Port_Close(handle);
        } else if (!searching.load()) {
            static const char kLine[] = "\nvkprint: interrupted\n";
            ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
            (void)ignored;
            _exit(1);
        }
    }
}

}  // namespace

namespace Interruption {

void Install() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(Watch, signals).detach();
}

bool Requested() { return requested.load(); }

void Guard(PrinterHandle* handle) { guarded.store(handle); }
void Unguard() { guarded.store(nullptr); }

const int* StopFlag() { return &stopFlag; }
void GuardSearch(bool on) { searching.store(on); }

}  // namespace Interruption
