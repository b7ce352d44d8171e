// A progress line on standard error for writes that take a while: it appears only once a
// write has run for more than a second, only when standard error is a terminal, is redrawn at
// most ten times a second and is wiped when the write ends.
#ifndef VK_TOOLS_VKPRINT_PROGRESSBAR_H
#define VK_TOOLS_VKPRINT_PROGRESSBAR_H

#include <chrono>
#include <cstddef>
#include <string>

class ProgressBar {
public:
    ProgressBar(std::string label, std::size_t total);
    ~ProgressBar();  // wipes the line if it was drawn

    // note, when not empty, follows the line (e.g. that the printer has taken nothing lately).
    void Update(std::size_t done, const std::string& note = "");

    // The line for done of total bytes, e.g. "image [#######.............]  35%  12 of 34 KiB".
    static std::string Line(const std::string& label, std::size_t done, std::size_t total);

private:
    std::string label_;
    std::size_t total_;
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

#endif
