// The command line of one vkprint run: global options, the subcommand, its arguments and
// options. Options may stand before or after the subcommand and between its arguments;
// "--" ends them, so a text may start with a dash.
#ifndef VK_TOOLS_VKPRINT_COMMANDLINE_H
#define VK_TOOLS_VKPRINT_COMMANDLINE_H

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;  // "--width"
    bool takesValue;
    // For a flag that may carry a word: "full|partial". The word follows '=' or, when it is
    // one of these, stands as the next argument; the flag alone maps to "".
    const char* optionalWords = nullptr;
};

struct Invocation {
    std::string command;  // empty: none given
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options;  // subcommand options; flags map to ""
    std::string port;                            // --port/-p, else $VKPRINT_PORT
    std::string paper = "80";                    // --paper 58|80|DOTS
    bool json = false;
    bool verbose = false;
    bool help = false;
    bool version = false;

    bool Has(const std::string& option) const { return options.count(option) != 0; }
    std::string Value(const std::string& option, const std::string& fallback) const;
    // The option as a whole number within [low, high]; UsageError otherwise.
    long Number(const std::string& option, long fallback, long low, long high) const;
    // The option as seconds (decimals allowed) within [0, 3600], returned in milliseconds.
    int Milliseconds(const std::string& option, double fallbackSeconds) const;
    // The paper's printable width in dots from --paper: 58 and 80 (millimetres) give 384 and
    // 576, any other number is dots. UsageError for what Pos_SetPaperWidth would refuse.
    int PaperDots() const;
};

// Finds the subcommand's options through optionsOf(name) (null: unknown subcommand, which the
// caller reports). Throws UsageError for unknown options and missing values; *command holds
// the subcommand as soon as it is known, so the error can point to that subcommand's help.
Invocation ParseCommandLine(int argc, char** argv,
                            const std::vector<OptionSpec>* (*optionsOf)(const std::string&),
                            std::string* command = nullptr);

#endif
