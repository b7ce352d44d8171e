// Pos_QueryPrinterStatus against the virtual test printer, beside a raw socket write of the
// same 12 request bytes and a read of the 4 reply bytes, in one run; the ratio of the median
// round trips is printed at the end (target: at most 3).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

namespace {

// The raw loop sends these bytes whole in each iteration and then waits for exactly 4 reply bytes.
const unsigned char kRequest[12] = {0x10, 0x04, 0x01, 0x10, 0x04, 0x02,
                                    0x10, 0x04, 0x03, 0x10, 0x04, 0x04};

void QueryStatus(benchmark::State& state) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    // ListenTcp's return value is used directly as the port to connect to.
    PrinterHandle* handle = Port_OpenTcp("127.0.0.1", printer.ListenTcp(), 5000);
    if (!handle) {
        state.SkipWithError("Port_OpenTcp failed");
        return;
    }
    for (auto _ : state) {
        // A -1 result ends the benchmark with an error; any other value counts as an answer.
        if (Pos_QueryPrinterStatus(handle, 3000) == -1) state.SkipWithError("no answer");
    }
    Port_Close(handle);
}

void RawRoundTrip(benchmark::State& state) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    const int fd = bench::ConnectLoopback(printer.ListenTcp());
    if (fd < 0) {
        state.SkipWithError("connect failed");
        return;
    }
    for (auto _ : state) {
        send(fd, kRequest, sizeof kRequest, MSG_NOSIGNAL);
        unsigned char reply[4];
        std::size_t got = 0;
        // Replies may arrive split across reads. The loop stops once 4 bytes are in, or when recv
        // returns 0 (peer closed) or an error.
        while (got < sizeof reply) {
            const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof reply) state.SkipWithError("no answer");
    }
    close(fd);
}

class RatioReporter : public bench::RatioReporterBase {
public:
    RatioReporter() : RatioReporterBase(Time::Wall) {}

    void PrintRatios() const override {
        const auto query = seconds_.find("QueryStatus"), raw = seconds_.find("RawRoundTrip");
        // If either median is missing, nothing is printed; a zero raw time is refused so the
        // division below is safe.
        if (query == seconds_.end() || raw == seconds_.end() || raw->second <= 0) return;
        // Example: a 30 µs query median over a 12 µs raw median prints 2.50, which is "met".
        const double ratio = query->second / raw->second;
        std::printf("\nRound-trip ratio (wall time medians, same run)   query / raw  %.2f   <= 3 %s\n",
                    ratio, ratio <= 3.0 ? "met" : "MISSED");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Both benchmarks use real time and 5 repetitions with only the aggregates reported, so the
    // reporter stores each one's median.
    for (const char* name : {"RawRoundTrip", "QueryStatus"}) {
        benchmark::RegisterBenchmark(name, std::string(name) == "QueryStatus" ? QueryStatus : RawRoundTrip)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    // The two benchmarks take turns, so any load from other work on the machine slows both alike.
    return bench::RunAndReport(argc, argv, reporter, bench::Interleave::Yes);
}
