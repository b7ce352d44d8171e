// Scaffolding every benchmark program shares: the reporter that keeps each benchmark's time
// for the ratios, a plain TCP connection for the reference loops, and the run itself.
// Header-only because bench/CMakeLists.txt turns every bench/*.cpp into its own program.
#ifndef VK_BENCH_BENCHSUPPORT_H
#define VK_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's time so the ratios can be printed once everything has run.
class RatioReporterBase : public benchmark::ConsoleReporter {
public:
    // Wall time where the work is spread over several threads, CPU time where one thread does
    // it all (CPU time stays comparable when other work shares the machine).
    enum class Time { Wall, Cpu };
    explicit RatioReporterBase(Time time) : time_(time) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; a single run stands for itself.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if ((run.run_type == Run::RT_Iteration && run.repetitions <= 1) ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
                seconds_[run.run_name.function_name] =
                    time_ == Time::Wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    virtual void PrintRatios() const = 0;

protected:
    std::map<std::string, double> seconds_;

private:
    Time time_;
};

// A blocking TCP connection to a loopback port, or -1.
inline int ConnectLoopback(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

enum class Interleave { No, Yes };

// Runs the registered benchmarks, then prints the reporter's ratios; main's return value.
inline int RunAndReport(int argc, char** argv, RatioReporterBase& reporter, Interleave interleave) {
    std::vector<char*> args(argv, argv + argc);
    // Taking turns makes a machine busy with other work slow the compared benchmarks alike.
    char interleaveFlag[] = "--benchmark_enable_random_interleaving=true";
    if (interleave == Interleave::Yes) args.insert(args.begin() + 1, interleaveFlag);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

#endif
