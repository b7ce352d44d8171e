// vkprint: the printer SDK from the shell, for machines without a desktop. One port per run,
// named by a URI; one subcommand per run. Uses only the library's call interface.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "CommandLine.h"
#include "Failure.h"
#include "Interruption.h"
#include "PrinterPort.h"
#include "SubcommandTable.h"
#include "vkprinter.h"

namespace {

const std::vector<OptionSpec>* OptionsOf(const std::string& name) {
    const Subcommand* subcommand = FindSubcommand(name);
    return subcommand ? &subcommand->options : nullptr;
}

// The library's diagnostic lines (print-result tracing, close threads ...) would mix with
// the output scripts read; they appear on standard error with --verbose only.
void ShowLibraryLine(const char* line, void*) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::fprintf(stderr, "vkprint: library: %s\n", text.c_str());
}
void DropLibraryLine(const char*, void*) {}

int Run(int argc, char** argv, std::string* command) {
    const Invocation invocation = ParseCommandLine(argc, argv, OptionsOf, command);
    *command = invocation.command;
    Port_SetLogCallback(invocation.verbose ? ShowLibraryLine : DropLibraryLine, nullptr);
    if (invocation.version) {
        std::printf("vkprint %s (library %s)\n", VKPRINTER_VERSION_STRING, Port_GetVersion());
        return 0;
    }
    if (invocation.command.empty() || invocation.command == "help") {
        const Subcommand* about = invocation.arguments.empty() ? nullptr : FindSubcommand(invocation.arguments[0]);
        if (invocation.command.empty() && !invocation.help) {
            std::fputs(GeneralHelp().c_str(), stderr);
            return 2;
        }
        std::fputs((about ? SubcommandHelp(*about) : GeneralHelp()).c_str(), stdout);
        return 0;
    }
    const Subcommand* subcommand = FindSubcommand(invocation.command);
    if (!subcommand) {
        command->clear();
        throw UsageError("unknown subcommand \"" + invocation.command + "\"");
    }
    if (invocation.help) {
        std::fputs(SubcommandHelp(*subcommand).c_str(), stdout);
        return 0;
    }
    const int count = static_cast<int>(invocation.arguments.size());
    if (count < subcommand->minArguments ||
        (subcommand->maxArguments >= 0 && count > subcommand->maxArguments))
        throw UsageError(std::string("usage: vkprint ") + subcommand->synopsis);
    if (invocation.json && !subcommand->takesJson)
        throw UsageError(std::string(subcommand->name) + " has no --json output");
    if (subcommand->usesPort) RequirePortUri(invocation);
    return subcommand->run(invocation);
}

// Output that never reached its reader is a failure: a script must not take a full disk or a
// closed pipe for success.
int CheckOutputWritten(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int error = errno;
    std::fprintf(stderr, "vkprint: cannot write the output: %s\n", std::strerror(error ? error : EIO));
    return status == 0 ? 1 : status;
}

int RunCatchingEverything(int argc, char** argv) {
    std::string command;
    try {
        return Run(argc, argv, &command);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vkprint: %s\nTry 'vkprint%s --help'.\n", error.what(),
                     command.empty() ? "" : (" " + command).c_str());
        return 2;
    } catch (const Failure& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "vkprint: %s\n", error.what());
        // A run that Ctrl-C ended says so in its exit status, as shells expect (128 + SIGINT).
        return Interruption::Requested() ? kExitInterrupted : 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vkprint: out of memory\n");
        return 1;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "vkprint: cannot go on: %s\n", error.what());
        return 1;
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "vkprint: cannot go on: an unexpected error\n");
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Interruption::Install();
    return CheckOutputWritten(RunCatchingEverything(argc, argv));
}
