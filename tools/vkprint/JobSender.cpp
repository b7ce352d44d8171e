#include "JobSender.h"

#include <algorithm>

#include "Failure.h"
#include "Interruption.h"
#include "ProgressBar.h"

namespace {

// Small enough for a progress step and a prompt stop on a slow serial line (2 s at 9600
// baud), large enough not to matter on a network.
constexpr std::size_t kChunkBytes = 2048;
// Per chunk: a printer that takes nothing for this long is stuck (out of paper, cover open).
constexpr int kChunkTimeoutMs = 20000;

std::string HowFar(std::size_t sent, std::size_t total) {
    return std::to_string(sent) + " of " + std::to_string(total) + " bytes sent";
}

}  // namespace

void SendJob(PrinterHandle* handle, const std::vector<unsigned char>& bytes,
             const std::string& label) {
    ProgressBar progress(label, bytes.size());
    Interruption::Guard(handle);
    std::size_t sent = 0;
    while (sent < bytes.size() && !Interruption::Requested()) {
        const int length = static_cast<int>(std::min(kChunkBytes, bytes.size() - sent));
        const int written = Port_Write(handle, bytes.data() + sent, length, kChunkTimeoutMs);
        if (written > 0) sent += static_cast<std::size_t>(written);
        if (written != length) break;
        progress.Update(sent);
    }
    Interruption::Unguard();
    if (Interruption::Requested()) throw Failure("interrupted: " + HowFar(sent, bytes.size()));
    if (sent < bytes.size())
        throw Failure(WithLibraryReason("the printer stopped taking data (" +
                                        HowFar(sent, bytes.size()) + ")"));
}
