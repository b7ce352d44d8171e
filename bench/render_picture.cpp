// Printing a 576 x 4000 picture job on virtual paper and saving it as PNG (the paper
// simulator's whole path: interpreting the command stream, drawing, PNG writing) beside
// writing the same bitmap as a PNG alone, the floor no renderer can beat. Target: at most
// twice the floor for the plain raster form; the compressed forms are shown beside it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "CommandInterpreter.h"
#include "PngWriter.h"
#include "vkprinter.h"

namespace {

// Picture width in pixels; it is also the row stride of the gray buffer, and kWidth / 8 = 72 is
// the packed bytes per row passed to WriteMonoPng.
constexpr int kWidth = 576;
constexpr int kHeight = 4000;

// The process id keeps concurrent runs from sharing files; JobBytes appends ".bin", giving a name
// ending "-job.png.bin".
std::string ScratchPath(const char* name) {
    return std::string("/tmp/vk-bench-render-") + std::to_string(::getpid()) + "-" + name + ".png";
}

// A photo-like gray picture: smooth gradients with some texture, dithered by the SDK.
std::vector<std::uint8_t> JobBytes(int commandKind) {
    // One byte per pixel, row-major. The wave term spans 27..227 and the texture term (x*7 + y*13)
    // % 23 adds 0..22, so values stay within 27..249 and the cast never wraps; at x = 0, y = 0 the
    // value is 127.
    std::vector<unsigned char> gray(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            gray[static_cast<std::size_t>(y) * kWidth + x] = static_cast<unsigned char>(
                127 + 100 * std::sin(x / 37.0 + y / 91.0) * std::cos(y / 53.0) + (x * 7 + y * 13) % 23);
    const std::string path = ScratchPath("job") + ".bin";
    PrinterHandle* handle = Port_OpenFile(path.c_str());
    // commandKind is 0, 1 or 2, matching the plain, run-length and JBIG benchmarks registered in
    // main.
    Pos_PrintPicture(handle, gray.data(), static_cast<int>(gray.size()), kWidth, kHeight, kWidth, 3, 0,
                     commandKind);
    Pos_FullCutPaper(handle);
    Port_Close(handle);
    std::vector<std::uint8_t> bytes;
    // If the file cannot be read back, the result is empty, and RenderJob then reports that the
    // job did not end.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    std::remove(path.c_str());
    return bytes;
}

void RenderJob(benchmark::State& state, int commandKind) {
    // The command stream is built once, outside the timed loop, so only interpreting, drawing and
    // PNG writing are measured.
    const std::vector<std::uint8_t> bytes = JobBytes(commandKind);
    const std::string path = ScratchPath("rendered");
    // Accumulates over every iteration, so one failed write anywhere marks the whole run.
    bool saved = true;
    for (auto _ : state) {
        // A fresh interpreter each iteration keeps state from carrying between iterations; each
        // finished job's paper overwrites the same PNG path.
        CommandInterpreter interpreter(CommandInterpreter::kPaper80mm,
                                       [&](const CommandInterpreter::Job& job) {
                                           saved = saved && WritePaperPng(path, job.paper);
                                       });
        // In the pieces a connection delivers.
        for (std::size_t at = 0; at < bytes.size(); at += 65536)
            interpreter.Feed(bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at));
        interpreter.EndOfStream();
        // Exactly one job must end per stream; zero or several means the stream was not read as
        // built.
        if (interpreter.JobsEnded() != 1) state.SkipWithError("the job did not end");
    }
    if (!saved) state.SkipWithError("PNG not written");
    std::remove(path.c_str());
}

void PngOfTheSameBitmap(benchmark::State& state) {
    // The bitmap the plain-raster job prints, taken from its own paper.
    const std::vector<std::uint8_t> bytes = JobBytes(0);
    // Filled once, untimed, from the paper of the plain-raster job, so the floor writes exactly
    // what that job drew.
    std::vector<std::uint8_t> bitmap;
    CommandInterpreter interpreter(CommandInterpreter::kPaper80mm, [&](const CommandInterpreter::Job& job) {
        // At most kHeight rows are copied, so the bitmap matches the height passed to WriteMonoPng
        // even if the paper holds more rows.
        for (int y = 0; y < kHeight && y < job.paper.Rows(); ++y)
            bitmap.insert(bitmap.end(), job.paper.Row(y), job.paper.Row(y) + job.paper.BytesPerRow());
    });
    interpreter.Feed(bytes.data(), bytes.size());
    interpreter.EndOfStream();
    const std::string path = ScratchPath("floor");
    for (auto _ : state)
        if (!WriteMonoPng(path, bitmap.data(), kWidth / 8, kWidth, kHeight)) state.SkipWithError("PNG not written");
    std::remove(path.c_str());
}

class RatioReporter : public bench::RatioReporterBase {
public:
    RatioReporter() : RatioReporterBase(Time::Cpu) {}

    void PrintRatios() const override {
        const auto floor = seconds_.find("PngOfTheSameBitmap");
        // Without a positive floor time no ratio can be formed, so nothing is printed.
        if (floor == seconds_.end() || floor->second <= 0) return;
        std::printf("\nRendering a %d x %d picture job to PNG / writing the same bitmap as PNG "
                    "(CPU-time medians, same run)\n", kWidth, kHeight);
        for (const char* name : {"RenderPlainRasterJob", "RenderRunLengthRasterJob", "RenderJbigRasterJob"}) {
            const auto found = seconds_.find(name);
            if (found == seconds_.end()) continue;
            // For example, a floor of 10 ms and a render of 18 ms give 1.80, which meets the
            // target.
            const double ratio = found->second / floor->second;
            // Only the plain raster form has the at-most-twice target; the compressed forms print
            // their ratio alone.
            const bool target = std::string(name) == "RenderPlainRasterJob";
            std::printf("  %-26s %.2f%s\n", name, ratio,
                        target ? (ratio <= 2.0 ? "   <= 2 met" : "   <= 2 MISSED") : "");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Gives every benchmark the same settings: milliseconds, five repetitions, and only the
    // aggregate rows reported.
    const auto settle = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    };
    settle(benchmark::RegisterBenchmark("PngOfTheSameBitmap", PngOfTheSameBitmap));
    settle(benchmark::RegisterBenchmark("RenderPlainRasterJob", [](benchmark::State& s) { RenderJob(s, 0); }));
    settle(benchmark::RegisterBenchmark("RenderRunLengthRasterJob", [](benchmark::State& s) { RenderJob(s, 1); }));
    settle(benchmark::RegisterBenchmark("RenderJbigRasterJob", [](benchmark::State& s) { RenderJob(s, 2); }));
    RatioReporter reporter;
    return bench::RunAndReport(argc, argv, reporter, bench::Interleave::Yes);
}
