#include "JobSender.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Failure.h"
#include "Interruption.h"
#include "ProgressBar.h"

namespace {

using Clock = std::chrono::steady_clock;

// Small enough for a progress step and a prompt stop on a slow serial line (2 s at 9600
// baud), large enough not to matter on a network.
constexpr std::size_t kChunkBytes = 2048;
// Per chunk: a printer that takes nothing for this long is stuck (out of paper, cover open).
constexpr int kChunkTimeoutMs = 20000;
// A printer that took nothing for this long is said to be waited for on the progress line.
constexpr auto kStallNotice = std::chrono::seconds(2);

// Redraws the progress line from its own thread, so a write blocked inside the library (a
// printer that stopped reading) still shows where it stands and for how long nothing moved.
class ProgressTicker {
public:
    ProgressTicker(const std::string& label, std::size_t total)
        : thread_([this, label, total] { Run(label, total); }) {}
    ~ProgressTicker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Moved(std::size_t sent) {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_ = sent;
        lastMove_ = Clock::now();
    }

private:
    void Run(const std::string& label, std::size_t total) {
        ProgressBar bar(label, total);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            const auto still = Clock::now() - lastMove_;
            std::string note;
            if (still >= kStallNotice)
                note = "waiting: the printer has taken nothing for " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(still).count()) + " s";
            bar.Update(sent_, note);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::size_t sent_ = 0;
    Clock::time_point lastMove_ = Clock::now();
    std::thread thread_;  // last: started once the members it reads exist
};

std::string Handed(std::size_t sent, std::size_t total) {
    return std::to_string(sent) + " of " + std::to_string(total) + " bytes handed to the system";
}

void WriteToStandardOutput(const std::vector<unsigned char>& bytes) {
    std::fflush(stdout);  // nothing of vkprint's own may come between
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw Failure("cannot write the job to standard output: " +
                          std::string(std::strerror(n < 0 ? errno : EIO)) + " (" +
                          std::to_string(sent) + " of " + std::to_string(bytes.size()) + " bytes written)");
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

void SendJob(PrinterPort& port, const std::vector<unsigned char>& bytes, const std::string& label) {
    if (port.IsStandardOutput()) {
        WriteToStandardOutput(bytes);
        return;
    }
    PrinterHandle* handle = port.Handle();
    std::size_t sent = 0;
    bool shortWrite = false;
    {
        ProgressTicker progress(label, bytes.size());
        Interruption::Guard(handle);
        while (sent < bytes.size() && !Interruption::Requested()) {
            const int length = static_cast<int>(std::min(kChunkBytes, bytes.size() - sent));
            const int written = Port_Write(handle, bytes.data() + sent, length, kChunkTimeoutMs);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                progress.Moved(sent);
            }
            if (written != length) {
                shortWrite = true;
                break;
            }
        }
        Interruption::Unguard();
    }
    if (Interruption::Requested()) {
        const std::string taken = port.CloseAfterInterruption(sent);
        throw Failure("interrupted: " + Handed(sent, bytes.size()) + (taken.empty() ? "" : ", " + taken));
    }
    if (shortWrite || sent < bytes.size())
        throw Failure(WithLibraryReason("the printer stopped taking data (" + Handed(sent, bytes.size()) + ")"));
}
