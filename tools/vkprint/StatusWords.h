// The printer's four status bytes (Pos_QueryPrinterStatus) in words and as JSON, one named
// condition per status bit the printers define.
#ifndef VK_TOOLS_VKPRINT_STATUSWORDS_H
#define VK_TOOLS_VKPRINT_STATUSWORDS_H

#include <string>
#include <vector>

struct StatusCondition {
    const char* key;    // JSON name, e.g. "paper_out"
    const char* words;  // e.g. "paper out"
    bool present;
};

// Every condition, in a fixed order, for the status value (not -1).
std::vector<StatusCondition> DecodeStatus(int status);

// "22 18 18 22 (0x16 0x12 0x12 0x16)": the four bytes in the order the printer sent them,
// in decimal as --json gives them, then in hexadecimal as printer manuals list them.
std::string StatusBytesText(int status);

// Whether no condition that stops printing is present (offline, cover open, paper out, an
// error); the drawer, the feed button, paper near its end and paper not taken do not count.
bool StatusReady(int status);

// One line per condition ("paper out: no"), after a line with the bytes.
std::string StatusInWords(int status);
// {"bytes": [22, 18, 18, 22], "ready": true, "drawer_open": false, ...}
std::string StatusAsJson(int status);

#endif
