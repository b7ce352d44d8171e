// Port_Write of 64 MiB in 1 MiB calls to a loopback sink, beside a plain blocking send() loop
// of the same data to the same kind of sink, in one run; the throughput ratio of the two is
// printed at the end (target: at least 0.9). Both count until the sink has every byte.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VirtualPrinter.h"
#include "api/vkprinter.h"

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
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(sink.Port());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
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

// Keeps each benchmark's median time so the ratio can be printed once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if ((run.run_type == Run::RT_Iteration && run.repetitions <= 1) ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const auto port = seconds_.find("PortWrite"), plain = seconds_.find("PlainSend");
        if (port == seconds_.end() || plain == seconds_.end() || port->second <= 0) return;
        // Throughput of Port_Write relative to the plain loop: time of the plain loop over ours.
        const double ratio = plain->second / port->second;
        std::printf("\nThroughput ratio (wall time, same run)   Port_Write / send loop  %.3f   >= 0.9 %s\n",
                    ratio, ratio >= 0.9 ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> seconds_;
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
    // The two take turns, so a machine busy with other work slows both alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
