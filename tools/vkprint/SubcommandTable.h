// Every vkprint subcommand in one table: its name, what it takes, its help text and the
// function that runs it. The general help, the per-subcommand help and the argument checks
// are all read from here.
#ifndef VK_TOOLS_VKPRINT_SUBCOMMANDTABLE_H
#define VK_TOOLS_VKPRINT_SUBCOMMANDTABLE_H

#include <string>
#include <vector>

#include "CommandLine.h"

struct Subcommand {
    const char* name;
    const char* synopsis;  // after "vkprint "
    const char* summary;   // one line for the general help
    const char* details;   // the rest of its --help
    std::vector<OptionSpec> options;
    int minArguments;
    int maxArguments;  // -1: any number
    bool usesPort;
    bool takesJson;
    int (*run)(const Invocation&);
};

const std::vector<Subcommand>& Subcommands();
const Subcommand* FindSubcommand(const std::string& name);

std::string GeneralHelp();
std::string SubcommandHelp(const Subcommand& subcommand);

#endif
