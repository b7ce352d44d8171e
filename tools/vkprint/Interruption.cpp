#include "Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Failure.h"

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
        if (requested.exchange(true)) _exit(kExitInterrupted);
        __atomic_store_n(&stopFlag, 1, __ATOMIC_SEQ_CST);
        PrinterHandle* handle = guarded.load();
        if (handle) {
            // Cancelling ends the write or query the main thread is blocked in without closing
            // the port: the main thread then closes it and learns what the printer took. A
            // cancel ends only calls already waiting, so it is repeated until the main thread
            // lets the port go (a call may have been about to start); a handle closed
            // meanwhile is ignored by the library. Its own thread: this one must stay free
            // for a second Ctrl-C.
            std::thread([] {
                while (PrinterHandle* pending = guarded.load()) {
                    Port_Cancel(pending);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }).detach();
        } else if (!searching.load()) {
            static const char kLine[] = "\nvkprint: interrupted\n";
            ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
            (void)ignored;
            _exit(kExitInterrupted);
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
