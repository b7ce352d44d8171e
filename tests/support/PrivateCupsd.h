// A cupsd of the test's own: own ServerRoot, ServerBin, spool, cache, state and logs,
// reachable only through a domain socket in a temporary folder. Its ServerBin holds one
// backend, "jobfile", which stores every job it is given as a file, so a test sees exactly
// what a queue printed. The daemon is stopped by its pid when the object goes.
#ifndef VK_TESTS_PRIVATECUPSD_H
#define VK_TESTS_PRIVATECUPSD_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "TempDir.h"

class PrivateCupsd {
public:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";

    // extraConf: more cupsd.conf lines (e.g. "Timeout 2\n").
    explicit PrivateCupsd(const std::string& extraConf = std::string());
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    static bool Installed();

    // Starts the daemon and waits until it accepts connections; false (with the reason in
    // failure) when it does not come up within ten seconds.
    bool Start(std::string& failure);

    // An enabled raw queue that prints into /dev/null.
    bool AddQueue(const std::string& name);
    // An enabled raw queue whose jobs land as files (see JobFiles).
    bool AddJobFileQueue(const std::string& name);

    // What the jobfile queues printed so far, one entry per job in job-id order.
    std::vector<std::vector<unsigned char>> PrintedJobs() const;
    // True once at least `count` jobs were printed; false when the time-out passed first.
    bool WaitForPrintedJobs(std::size_t count, std::chrono::milliseconds timeout) const;

    // Runs an administration command ("cancel -a", "lpadmin -x Q" ...) against this daemon;
    // true when it succeeded.
    bool Admin(const std::string& command);
    // Freezes and thaws the daemon (SIGSTOP / SIGCONT to its own pid): it accepts connections
    // but answers nothing meanwhile.
    void Pause();
    void Resume();
    // Ends the daemon at once (SIGKILL), as a crash would.
    void Kill();

    const std::string& socketPath() const { return socket_; }
    std::string lpadminLog() const;
    std::string errorLog() const;

private:
    bool Accepts() const;

    TempDir dir_;
    std::string socket_;
    std::string jobs_;
    pid_t pid_ = -1;
};

// Points libcups of this thread at a server for the scope (and the environment, for children).
class CupsServerScope {
public:
    explicit CupsServerScope(const std::string& server);
    ~CupsServerScope();
    CupsServerScope(const CupsServerScope&) = delete;
    CupsServerScope& operator=(const CupsServerScope&) = delete;
};

#endif
