// Pos_QueryPrinterStatus against the virtual test printer, beside a raw socket write of the
// same 12 request bytes and a read of the 4 reply bytes, in one run; the ratio of the median
// round trips is printed at the end (target: at most 3).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VirtualPrinter.h"
#include "api/vkprinter.h"

namespace {

const unsigned char kRequest[12] = {0x10, 0x04, 0x01, 0x10, 0x04, 0x02,
                                    0x10, 0x04, 0x03, 0x10, 0x04, 0x04};

void QueryStatus(benchmark::State& state) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    PrinterHandle* handle = Port_OpenTcp("127.0.0.1", printer.ListenTcp(), 5000);
    if (!handle) {
        state.SkipWithError("Port_OpenTcp failed");
        return;
    }
    for (auto _ : state) {
        if (Pos_QueryPrinterStatus(handle, 3000) == -1) state.SkipWithError("no answer");
    }
    Port_Close(handle);
}

void RawRoundTrip(benchmark::State& state) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(printer.ListenTcp());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    for (auto _ : state) {
        send(fd, kRequest, sizeof kRequest, MSG_NOSIGNAL);
        unsigned char reply[4];
        std::size_t got = 0;
        while (got < sizeof reply) {
            const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof reply) state.SkipWithError("no answer");
    }
    close(fd);
}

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
        const auto query = seconds_.find("QueryStatus"), raw = seconds_.find("RawRoundTrip");
        if (query == seconds_.end() || raw == seconds_.end() || raw->second <= 0) return;
        const double ratio = query->second / raw->second;
        std::printf("\nRound-trip ratio (wall time medians, same run)   query / raw  %.2f   <= 3 %s\n",
                    ratio, ratio <= 3.0 ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"RawRoundTrip", "QueryStatus"}) {
        benchmark::RegisterBenchmark(name, std::string(name) == "QueryStatus" ? QueryStatus : RawRoundTrip)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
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
