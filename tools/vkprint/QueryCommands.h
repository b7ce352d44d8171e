// The subcommands that ask the printer: status, buffer, result.
#ifndef VK_TOOLS_VKPRINT_QUERYCOMMANDS_H
#define VK_TOOLS_VKPRINT_QUERYCOMMANDS_H

#include "CommandLine.h"

int RunStatus(const Invocation& invocation);
int RunBuffer(const Invocation& invocation);
int RunResult(const Invocation& invocation);

#endif
