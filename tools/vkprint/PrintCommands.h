// The subcommands that send something to print or do: text, barcode, qr, image, raw, cut,
// drawer, beep, selftest. Each builds its job with the library's command calls and sends it
// in chunks (CommandComposer, SendJob).
#ifndef VK_TOOLS_VKPRINT_PRINTCOMMANDS_H
#define VK_TOOLS_VKPRINT_PRINTCOMMANDS_H

#include <string>
#include <vector>

#include "CommandLine.h"

int RunText(const Invocation& invocation);
int RunBarcode(const Invocation& invocation);
int RunQr(const Invocation& invocation);
int RunImage(const Invocation& invocation);
int RunRaw(const Invocation& invocation);
int RunCut(const Invocation& invocation);
int RunDrawer(const Invocation& invocation);
int RunBeep(const Invocation& invocation);
int RunSelfTest(const Invocation& invocation);

// Barcode type names and their numbers, in the order the help lists them.
const std::vector<std::pair<std::string, int>>& BarcodeTypes();

#endif
