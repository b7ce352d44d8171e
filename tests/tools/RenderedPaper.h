// Test helpers around the paper simulator: the jobs a byte stream prints (copied out of the
// interpreter) and the barcodes and QR codes a person's scanner would read on them.
#ifndef VK_TESTS_TOOLS_RENDEREDPAPER_H
#define VK_TESTS_TOOLS_RENDEREDPAPER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandInterpreter.h"
#include "MonoImage.h"

struct PrinterHandle;

struct Rendered {
    std::vector<MonoImage> jobs;  // the last state of every job, in job order
    std::vector<CommandInterpreter::LogEntry> log;
    // The log's texts joined by "|", for failure messages and searches.
    std::string LogText() const;
    bool Logged(const std::string& part) const { return LogText().find(part) != std::string::npos; }
};

// Feeds the bytes in pieces of `chunk` bytes (0: all at once), then ends the stream.
Rendered RenderBytes(const std::vector<std::uint8_t>& bytes, int paperDots, std::size_t chunk = 0);

// The bytes a sequence of SDK calls writes, through a file port.
std::vector<std::uint8_t> BytesOfCalls(const std::function<void(PrinterHandle*)>& calls);

// Every symbol zbar finds, as "TYPE:data" (TYPE as zbar names it: QR-Code, CODE-128, EAN-13 ...).
std::vector<std::string> ScanSymbols(const MonoImage& paper);

// Dots set in the rectangle (inclusive corners).
int BlackDots(const MonoImage& paper, int x0, int y0, int x1, int y1);

#endif
