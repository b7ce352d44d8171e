// The two ways a vkprint run ends badly: a usage error (exit status 2: the command line is
// wrong) and a failure (exit status 1: the command line was fine, the printer or system said
// no). Each carries one sentence for standard error.
#ifndef VK_TOOLS_VKPRINT_FAILURE_H
#define VK_TOOLS_VKPRINT_FAILURE_H

#include <stdexcept>
#include <string>

// Exit statuses besides 0, 1 (Failure) and 2 (UsageError).
constexpr int kExitPrinterProblem = 3;  // status: the printer reports a condition that stops printing
constexpr int kExitInterrupted = 130;   // Ctrl-C (SIGINT) or SIGTERM ended the run

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "what: <the library's reason for the calling thread's last failed call>", or just what
// when the library gave none.
std::string WithLibraryReason(const std::string& what);

#endif
