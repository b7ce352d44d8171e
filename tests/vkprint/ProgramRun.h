// Runs a program as a child process with its standard input given and its standard output
// and error captured, the way a shell would, and reports how it ended.
#ifndef VK_TESTS_VKPRINT_PROGRAMRUN_H
#define VK_TESTS_VKPRINT_PROGRAMRUN_H

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
    int exitStatus = -1;  // -1: killed by a signal, or did not end in time (then killed)
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::string input;                 // written to its standard input, then closed
    std::vector<std::string> environment;  // NAME=VALUE added to ours
    std::vector<std::string> unset;        // names removed from ours
    int interruptAfterMs = -1;         // >= 0: SIGINT after this long
    std::function<bool()> interruptWhen;   // set: SIGINT once it returns true (asked every 50 ms)
    int limitMs = 60000;               // killed after this long
};

ProgramRun RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {});

#endif
