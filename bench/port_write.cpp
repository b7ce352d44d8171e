// Port_Write of 64 MiB in 1 MiB calls to a loopback sink, beside a plain blocking send() loop
// of the same data to the same kind of sink, in one run; the throughput ratio of the two is
// printed at the end (target: at least 0.9). Both count until the sink has every byte.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

namespace {

constexpr int kChunk = 1 << 20;
constexpr int kChunks = 64;

const std::vector<unsigned char>& Chunk() {
    static const std::vector<unsigned char> chunk = [] {
        std::vector<unsigned char> bytes(kChunk);
        for (int i = 0; i < kChunk; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 131 + 7);
        return bytes;
    }();
    return chunk;
}

// A sink that only counts: no recording, no answers.
void StartSink(VirtualPrinter& sink) {
    sink.SetRecording(false);
    sink.SetSilent(true);
    sink.ListenTcp();
}

bool WaitForSink(VirtualPrinter& sink, std::size_t total) {
    return sink.WaitForBytes(total, std::chrono::seconds(60));
}

void PortWrite(benchmark::State& state) {
    VirtualPrinter sink;
    StartSink(sink);
    PrinterHandle* handle = Port_OpenTcp("127.0.0.1", sink.Port(), 5000);
    if (!handle) {
        state.SkipWithError("Port_OpenTcp failed");
        return;
    }
    std::size_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChunks; ++i) {
            if (Port_Write(handle, Chunk().data(), kChunk, 10000) != kChunk) {
                state.SkipWithError("short write");
                break;
            }
        }
        expected += static_cast<std::size_t>(kChunk) * kChunks;
        if (!WaitForSink(sink, expected)) state.SkipWithError("sink fell behind");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kChunk) * kChunks);
    Port_Close(handle);
}

void PlainSend(benchmark::State& state) {
    VirtualPrinter sink;
    StartSink(sink);
    const int fd = bench::ConnectLoopback(sink.Port());
    if (fd < 0) {
        state.SkipWithError("connect failed");
        return;
    }
    std::size_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChunks; ++i) {
            std::size_t sent = 0;
            while (sent < static_cast<std::size_t>(kChunk)) {
                const ssize_t n = send(fd, Chunk().data() + sent, kChunk - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        }
        expected += static_cast<std::size_t>(kChunk) * kChunks;
        if (!WaitForSink(sink, expected)) state.SkipWithError("sink fell behind");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kChunk) * kChunks);
    close(fd);
}

class RatioReporter : public bench::RatioReporterBase {
public:
    RatioReporter() : RatioReporterBase(Time::Wall) {}

    void PrintRatios() const override {
        const auto port = seconds_.find("PortWrite"), plain = seconds_.find("PlainSend");
        if (port == seconds_.end() || plain == seconds_.end() || port->second <= 0) return;
        // Throughput of Port_Write relative to the plain loop: time of the plain loop over ours.
        const double ratio = plain->second / port->second;
        std::printf("\nThroughput ratio (wall time, same run)   Port_Write / send loop  %.3f   >= 0.9 %s\n",
                    ratio, ratio >= 0.9 ? "met" : "MISSED");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Wall time: the work is split between the writer, the kernel and the sink's thread.
    for (const char* name : {"PlainSend", "PortWrite"}) {
        benchmark::RegisterBenchmark(name, std::string(name) == "PortWrite" ? PortWrite : PlainSend)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    return bench::RunAndReport(argc, argv, reporter, bench::Interleave::Yes);
}
