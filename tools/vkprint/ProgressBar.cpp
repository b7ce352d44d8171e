/*
 * Draws one progress line on standard error. A carriage return and an erase-to-end-of-line escape
 * make each redraw overwrite the last one. Update draws nothing when standard error is no
 * terminal, during the first second, or within 100 ms of the last draw. The destructor erases the
 * line only if something was drawn.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

// Integer division truncates. 10239 gives "10239 bytes", 10240 gives "10 KiB", and 15 MiB minus
// one byte gives "14 MiB".
std::string Amount(std::size_t bytes) {
    char text[32];
    if (bytes < 10 * 1024)
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    else if (bytes < 10 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%zu KiB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%zu MiB", bytes / (1024 * 1024));
    return text;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, std::size_t total)
    : label_(std::move(label)),
      total_(total),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
}

std::string ProgressBar::Line(const std::string& label, std::size_t done, std::size_t total) {
    // A total of zero counts as a full bar, which avoids dividing by zero.
    const double share = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    // For example, done 12 of total 34 gives a share of 0.35, so 10 of 30 cells are filled and the
    // line shows " 35%".
    const int filled = static_cast<int>(share * kBarWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(share * 100));
    return label + " [" + bar + "] " + percent + "  " + Amount(done) + " of " + Amount(total);
}

void ProgressBar::Update(std::size_t done, const std::string& note) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // Before the first draw, drawn_ is false, so only the one-second quiet start holds it back.
    // After that, the 100 ms spacing applies.
    if (now - start_ < kQuietStart || (drawn_ && now - lastDraw_ < kRedrawEvery)) return;
    const std::string line = Line(label_, done, total_) + (note.empty() ? "" : "  (" + note + ")");
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
    lastDraw_ = now;
}
