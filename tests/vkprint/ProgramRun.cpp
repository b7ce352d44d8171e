/*
 * Runs a program as a child through fork and execv, with three pipes standing in for its standard
 * input, output and error. The input is written in one go and then closed; output and error are
 * drained with poll until both reach end of file. Meanwhile SIGINT may be sent once, after
 * interruptAfterMs or when interruptWhen first returns true, and SIGKILL at limitMs. The child is
 * then reaped and its exit code reported.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

ProgramRun RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    ProgramRun run;
    int in[2], out[2], err[2];
    // With O_CLOEXEC the pipe ends close in the child at exec, except the copies dup2 puts on 0, 1
    // and 2. If any pipe fails, the result keeps exitStatus -1 and no child is started.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child starts with default signal handling whatever the test runner set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGINT, SIG_DFL);
        for (const std::string& name : options.unset) unsetenv(name.c_str());
        // putenv keeps the pointer it is given, so each string is copied to memory that lasts
        // until exec.
        for (const std::string& pair : options.environment) putenv(strdup(pair.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // _exit with 127 reports that exec failed, without running the parent's exit handlers in
        // the child.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops the child's ends so that reading sees end of file once the child closes its
    // own.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Small inputs fit the pipe; the tests give no more than that.
    if (!options.input.empty()) {
        ssize_t ignored = write(in[1], options.input.data(), options.input.size());
        (void)ignored;
    }
    close(in[1]);

    const auto start = std::chrono::steady_clock::now();
    bool interrupted = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
        const bool due = (options.interruptAfterMs >= 0 && elapsed >= options.interruptAfterMs) ||
                         (options.interruptWhen && options.interruptWhen());
        if (!interrupted && due) {
            kill(pid, SIGINT);
            interrupted = true;
        }
        if (elapsed >= options.limitMs) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // The wait lasts until the limit, shortened to the time left before a timed interrupt and
        // capped at 50 ms while a callback is still pending. For example, a limit of 60000,
        // interruptAfterMs 1000 and elapsed 200 give 800.
        int wait = static_cast<int>(options.limitMs - elapsed);
        if (options.interruptAfterMs >= 0 && !interrupted)
            wait = static_cast<int>(std::max<long long>(0, options.interruptAfterMs - elapsed));
        if (options.interruptWhen && !interrupted) wait = std::min(wait, 50);
        if (poll(fds, 2, wait) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, so a closed pipe is read, returns 0 and is marked closed; poll
            // ignores entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal, including the SIGKILL sent at the limit, gives -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
