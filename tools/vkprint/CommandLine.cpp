/*
 * Walks argv once, left to right. Global options are recognised anywhere, and the first plain word
 * becomes the subcommand and selects its option specs through the caller's lookup. Later plain
 * words are arguments, and every other dashed word must match one of those specs. Values are
 * stored as strings; Number, Milliseconds and PaperDots convert and range-check them only when
 * asked, and throw UsageError quoting the offending text.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Failure.h"
#include "vkprinter.h"

namespace {

// Options every subcommand takes.
bool TakeGlobal(Invocation& invocation, const std::string& option, int& i, int argc, char** argv) {
    // Checked before the subcommand's specs, so these names always mean the global options.
    // Returns false for anything else so that the caller tries the specs.
    if (option == "--port" || option == "-p") {
        if (i + 1 >= argc) throw UsageError(option + " needs a port, e.g. --port tcp://192.168.1.50");
        invocation.port = argv[++i];
    } else if (option.compare(0, 7, "--port=") == 0) {
        invocation.port = option.substr(7);
    } else if (option == "--paper") {
        if (i + 1 >= argc) throw UsageError("--paper needs a width: 58, 80 or dots, e.g. --paper 58");
        invocation.paper = argv[++i];
    } else if (option.compare(0, 8, "--paper=") == 0) {
        invocation.paper = option.substr(8);
    } else if (option == "--json") {
        invocation.json = true;
    } else if (option == "--verbose" || option == "-v") {
        invocation.verbose = true;
    } else if (option == "--help" || option == "-h") {
        invocation.help = true;
    } else if (option == "--version") {
        invocation.version = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string Invocation::Value(const std::string& option, const std::string& fallback) const {
    const auto found = options.find(option);
    return found == options.end() ? fallback : found->second;
}

// strtol with errno cleared rejects empty text, trailing characters ("12x"), overflow and values
// outside [low, high]. A missing option returns fallback unchecked.
long Invocation::Number(const std::string& option, long fallback, long low, long high) const {
    const auto found = options.find(option);
    if (found == options.end()) return fallback;
    const std::string& text = found->second;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || value < low || value > high)
        throw UsageError(option + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

int Invocation::Milliseconds(const std::string& option, double fallbackSeconds) const {
    const auto found = options.find(option);
    // The fallback is truncated to milliseconds while the option's value is rounded: "1.5" gives
    // 1500 and "0.0004" gives 0.
    if (found == options.end()) return static_cast<int>(fallbackSeconds * 1000);
    const std::string& text = found->second;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // isfinite is needed because "nan" parses and fails both range comparisons, so it would
    // otherwise pass.
    if (text.empty() || *end || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        throw UsageError(option + " must be seconds from 0 to 3600, not \"" + text + "\"");
    return static_cast<int>(std::lround(seconds * 1000));
}

int Invocation::PaperDots() const {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(paper.c_str(), &end, 10);
    if (!paper.empty() && !*end && !errno) {
        // 58 and 80 are tested before the dots range, so they are always read as millimetres.
        if (value == 58) return VK_PAPER_58MM;
        if (value == 80) return VK_PAPER_80MM;
        if (value >= VK_PAPER_MIN_DOTS && value <= VK_PAPER_MAX_DOTS) return static_cast<int>(value);
    }
    throw UsageError("--paper must be 58, 80 (millimetres) or a width in dots from " +
                     std::to_string(VK_PAPER_MIN_DOTS) + " to " + std::to_string(VK_PAPER_MAX_DOTS) +
                     ", not \"" + paper + "\"");
}

Invocation ParseCommandLine(int argc, char** argv,
                            const std::vector<OptionSpec>* (*optionsOf)(const std::string&),
                            std::string* command) {
    Invocation invocation;
    // Read before the loop, so a --port on the command line overrides the environment.
    if (const char* fromEnvironment = std::getenv("VKPRINT_PORT")) invocation.port = fromEnvironment;
    const std::vector<OptionSpec>* specs = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" is not an option, so it can stand as an argument. After "--", no word is an
        // option.
        const bool looksLikeOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!looksLikeOption) {
            // A "--" that follows an earlier "--" is kept as an argument and is never taken as the
            // subcommand.
            if (invocation.command.empty() && word != "--") {
                invocation.command = word;
                specs = optionsOf(word);
                if (specs && command) *command = word;
                // An unknown subcommand is reported by the caller; its options cannot be told
                // apart from arguments, so stop parsing here.
                if (!specs) return invocation;
            } else {
                invocation.arguments.push_back(word);
            }
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (TakeGlobal(invocation, word, i, argc, argv)) continue;
        // --name=value or --name value
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec* spec = nullptr;
        // Until the subcommand is known, specs is null, so only global options may come before it.
        // If a name repeats in the specs, the last match wins.
        if (specs)
            for (const OptionSpec& candidate : *specs)
                if (name == candidate.name) spec = &candidate;
        if (!spec) {
            throw UsageError("unknown option " + name +
                             (invocation.command.empty() ? "" : " for " + invocation.command));
        }
        // Example with the words full|partial: "--x partial" stores partial, "--x hello" stores ""
        // and leaves hello as an argument, and "--x=" is refused because isWord rejects the empty
        // word.
        if (spec->optionalWords) {
            const std::string words = std::string("|") + spec->optionalWords + "|";
            const auto isWord = [&](const std::string& w) {
                return !w.empty() && words.find("|" + w + "|") != std::string::npos;
            };
            std::string value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
                if (!isWord(value))
                    throw UsageError(name + " takes " + spec->optionalWords + ", not \"" + value + "\"");
            } else if (i + 1 < argc && isWord(argv[i + 1])) {
                value = argv[++i];
            }
            // A repeated option overwrites its earlier value.
            invocation.options[name] = value;
        } else if (!spec->takesValue) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            invocation.options[name] = "";
        } else if (equals != std::string::npos) {
            invocation.options[name] = word.substr(equals + 1);
        } else {
            if (i + 1 >= argc) throw UsageError(name + " needs a value");
            // The next word is taken as the value even when it starts with a dash.
            invocation.options[name] = argv[++i];
        }
    }
    return invocation;
}
