/*
 * Runs SDK calls and raw byte streams through the paper simulator and measures what comes out.
 * BytesOfCalls captures the bytes SDK calls write by aiming a file port at a temporary file and
 * reading it back. RenderBytes feeds those bytes to a CommandInterpreter in pieces and collects a
 * copy of each job's paper, plus every log entry, into a Rendered. ScanSymbols and BlackDots then
 * inspect one copied MonoImage: the first hands it to zbar as a gray picture, the second counts
 * set dots in a rectangle.
 */
#include "RenderedPaper.h"

#include <zbar.h>

using namespace zbar;  // the C interface, which zbar.h puts in a namespace for C++

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "vkprinter.h"

// Each entry becomes "offset: text", and entries are joined by "|". For example, entries at 1 and
// 4 give "1: unknown command: 1B 99|4: unknown command: 07". An empty log gives an empty string.
std::string Rendered::LogText() const {
    std::string text;
    for (const CommandInterpreter::LogEntry& entry : log)
        text += (text.empty() ? "" : "|") + std::to_string(entry.offset) + ": " + entry.text;
    return text;
}

Rendered RenderBytes(const std::vector<std::uint8_t>& bytes, int paperDots, std::size_t chunk) {
    Rendered rendered;
    CommandInterpreter interpreter(
        paperDots,
        [&](const CommandInterpreter::Job& job) {
            // The paper is reachable only through Row(y), so it is copied row by row into a
            // MonoImage that Rendered owns.
            MonoImage copy(job.paper.Width(), job.paper.Rows());
            for (int y = 0; y < job.paper.Rows(); ++y)
                std::memcpy(copy.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.bytesPerRow),
                            job.paper.Row(y), static_cast<std::size_t>(copy.bytesPerRow));
            // An amended job overwrites the last copy instead of adding one, so jobs holds each
            // job's last state. With nothing copied yet, it is appended.
            if (job.amended && !rendered.jobs.empty())
                rendered.jobs.back() = std::move(copy);
            else
                rendered.jobs.push_back(std::move(copy));
        },
        [&](const CommandInterpreter::LogEntry& entry) { rendered.log.push_back(entry); });
    // A chunk of 0 means a single Feed of every byte. With 10 bytes and a chunk of 3, the feeds
    // are 3, 3, 3 and 1 bytes. With no bytes, only EndOfStream runs.
    if (chunk == 0) chunk = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        interpreter.Feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
    interpreter.EndOfStream();
    return rendered;
}

std::vector<std::uint8_t> BytesOfCalls(const std::function<void(PrinterHandle*)>& calls) {
    // mkstemp fills in the XXXXXX and creates the file. Only its name is needed afterwards, so the
    // descriptor is closed at once. If creation fails, the result is empty.
    char path[] = "/tmp/vk-rendered-paper-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    std::vector<std::uint8_t> bytes;
    // If the port fails to open, the calls never run and the result is empty. The file is unlinked
    // either way.
    if (PrinterHandle* handle = Port_OpenFile(path)) {
        calls(handle);
        Port_Close(handle);
        // The file is read only after Port_Close, so it holds everything the port wrote.
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ::unlink(path);
    return bytes;
}

std::vector<std::string> ScanSymbols(const MonoImage& paper) {
    // A quiet zone around the paper, as the table under a scanned receipt gives.
    constexpr int kMargin = 40;
    // A 40-dot white margin goes on every side, so 384 x 100 dots become 464 x 180. Set dots
    // become 0 (black) on a 255 (white) background.
    const int width = paper.width + 2 * kMargin, height = paper.height + 2 * kMargin;
    std::vector<unsigned char> gray(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
    for (int y = 0; y < paper.height; ++y)
        for (int x = 0; x < paper.width; ++x)
            if (paper.Get(x, y))
                gray[static_cast<std::size_t>(y + kMargin) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x + kMargin)] = 0;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // Y800 is one 8-bit gray byte per pixel, which is the layout of gray. No cleanup handler is
    // given because gray owns the data and outlives image.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image, gray.data(), gray.size(), nullptr);
    std::vector<std::string> found;
    // zbar_scan_image returns the number of symbols found. Zero or a negative error leaves found
    // empty.
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol;
             symbol = zbar_symbol_next(symbol))
            found.push_back(std::string(zbar_get_symbol_name(zbar_symbol_get_type(symbol))) + ":" +
                            zbar_symbol_get_data(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// The corners are inclusive: (10, 20, 39, 59) covers 30 x 40 = 1200 dots. If x1 < x0 or y1 < y0,
// the result is 0.
int BlackDots(const MonoImage& paper, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) count += paper.Get(x, y) ? 1 : 0;
    return count;
}
