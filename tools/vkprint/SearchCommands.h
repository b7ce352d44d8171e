// The subcommands that look for printers: ports (what this machine has) and discover (network
// printers answering the search broadcast).
#ifndef VK_TOOLS_VKPRINT_SEARCHCOMMANDS_H
#define VK_TOOLS_VKPRINT_SEARCHCOMMANDS_H

#include "CommandLine.h"

int RunPorts(const Invocation& invocation);
int RunDiscover(const Invocation& invocation);

#endif
