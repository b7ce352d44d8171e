/*
 * Holds the table of subcommands that the command line is matched against. Each row has the name,
 * synopsis, summary, detailed help, options, two argument counts, two flags and the function that
 * runs it. FindSubcommand, GeneralHelp and SubcommandHelp all read this one table, so a new row
 * appears in lookup and in both kinds of help.
 */
#include "SubcommandTable.h"

#include "PrintCommands.h"
#include "QueryCommands.h"
#include "SearchCommands.h"

namespace {

// A macro rather than a constant, so it can be joined to the details literals by string-literal
// concatenation.
#define CUT_HELP "--cut: cut the paper after it, fully (full, the default) or partially.\n"
// Shared by text, barcode, qr and image, the four subcommands whose help pastes CUT_HELP.
const OptionSpec kCutOption = {"--cut", false, "full|partial"};

// Added to the general help, and to the help of each subcommand whose usesPort flag is set.
const char kPortHelp[] =
    "Ports (--port URI, or $VKPRINT_PORT):\n"
    "  tcp://HOST[:PORT]          network printer, port 9100 unless given\n"
    "  serial:DEVICE[?SETTINGS]   e.g. serial:/dev/ttyUSB0?baud=19200&parity=even&flow=xon\n"
    "                             baud=N (9600) data=5..8 (8) parity=none|odd|even|mark|space\n"
    "                             stop=1|1.5|2 flow=none|xon|rtscts|rts\n"
    "  usb:/dev/usb/lp0           USB printer by device;  usb:VID:PID  by ids in hex\n"
    "  lpt:/dev/lp0               parallel port\n"
    "  cups:QUEUE                 CUPS print queue (raw)\n"
    "  file:PATH                  write the bytes to a file; file:- standard output\n"
    "  %HH in a name or setting is the byte HH (%20 a space, %25 a '%').\n";

}  // namespace

const std::vector<Subcommand>& Subcommands() {
    // A function-local static, built once on first use. FindSubcommand returns pointers into it,
    // which stay valid for the rest of the run. The first flag is usesPort, false for ports and
    // discover, which open no port. The second flag is true only for ports, discover and status,
    // whose synopses offer --json. raw alone has -1 as its second count, matching its synopsis of
    // any number of HEX arguments.
    static const std::vector<Subcommand> table = {
        {"ports", "ports [--json]", "list the printer ports of this machine",
         "Lists serial ports, USB printers (by device and by ids), parallel ports and CUPS\n"
         "queues, one port URI per line; with --json, each with its kind and name.\n",
         {}, 0, 0, false, true, RunPorts},
        {"discover", "discover [--timeout S] [--json]", "find network printers",
         "Broadcasts the printer search on every network interface and lists each printer\n"
         "that answers: its URI, hardware address and name. --timeout: seconds to search\n"
         "(3); the search lasts at least that long unless Ctrl-C ends it.\n",
         {{"--timeout", true}}, 0, 0, false, true, RunDiscover},
        {"status", "status [--timeout S] [--json]", "read the printer's status",
         "Reads the four status bytes and prints each condition (drawer, offline, cover,\n"
         "paper ...) as yes or no. --timeout: seconds to wait for the answer (3).\n"
         "Exit status 3 when the printer reports a condition that stops printing (offline,\n"
         "cover open, paper out, an error): the conditions are printed all the same.\n",
         {{"--timeout", true}}, 0, 0, true, true, RunStatus},
        {"buffer", "buffer [--timeout S]", "ask whether the printer has printed everything",
         "Prints \"empty\" when the printer answers in time, \"not empty\" when it does not\n"
         "(it answers only once its buffer is empty). --timeout: seconds (3).\n",
         {{"--timeout", true}}, 0, 0, true, false, RunBuffer},
        {"result", "result [--timeout S]", "ask whether the last ticket was printed",
         "Prints \"printed\" (exit status 0), or \"not printed\" or \"printer offline\" (exit\n"
         "status 1). --timeout: seconds (3).\n",
         {{"--timeout", true}}, 0, 0, true, false, RunResult},
        {"text", "text TEXT|- [--encoding utf8|gbk|auto|CODEPAGE] [--cut [full|partial]]", "print UTF-8 text",
         "Prints TEXT, or standard input for -, given in UTF-8. The printer receives it in\n"
         "multi-byte mode as UTF-8 (utf8, the default) or GBK; in a single-byte code page\n"
         "(cp437, cp850, cp852, cp858, cp866, wpc1252, ... selected with ESC t); or, with\n"
         "auto, in the code pages its characters need, run by run, Chinese in GBK. A line\n"
         "end is added when the text lacks one. Text that is not valid UTF-8, or has\n"
         "characters the encoding lacks, is refused before anything is sent.\n" CUT_HELP,
         {{"--encoding", true}, kCutOption}, 1, 1, true, false, RunText},
        {"barcode", "barcode TYPE DATA", "print a barcode",
         "TYPE: upca, upce, ean13, ean8, code39, itf, codabar, code93, code128. DATA is sent\n"
         "as given (Code 128 data starts with its code set, e.g. {BNo.123).\n" CUT_HELP,
         {kCutOption}, 2, 2, true, false, RunBarcode},
        {"qr", "qr DATA [--size N] [--level L|M|Q|H] [--cut [full|partial]]", "print a QR code",
         "--size: module size in dots, 1 to 16 (6). --level: error correction (M).\n" CUT_HELP,
         {{"--size", true}, {"--level", true}, kCutOption}, 1, 1, true, false, RunQr},
        {"image", "image FILE|- [--width N] [--method dither|threshold] [--form plain|rle|jbig] [--cut [full|partial]]",
         "print a picture",
         "Prints a PNG, JPEG (gray, color or CMYK) or binary PBM/PGM/PPM picture, read from\n"
         "FILE or, for -, standard input; transparency prints as paper.\n"
         "--width: dots (the picture's width); never wider than the paper (--paper), to\n"
         "whose width a wider picture is scaled down. --method: dither (default) or a\n"
         "threshold at the mean gray. --form: raster command, plain (default), run-length\n"
         "(rle) or JBIG coded.\n" CUT_HELP,
         {{"--width", true}, {"--method", true}, {"--form", true}, kCutOption}, 1, 1, true, false, RunImage},
        {"raw", "raw HEX...|-|--file F", "send bytes as they are",
         "HEX: byte pairs such as 1b 40, 1B40 or 0x1b,0x40. --file: send a file's bytes;\n"
         "- (or --file -): the bytes of standard input, as they are.\n",
         {{"--file", true}}, 0, -1, true, false, RunRaw},
        {"cut", "cut [--partial] [--feed DOTS]", "feed the paper past the cutter and cut it",
         "Feeds the paper DOTS dots (96, 12 mm: the cutter sits above the print line) so the\n"
         "last printed line passes the cutter, then cuts fully, or partially with --partial.\n"
         "--feed 0 cuts where the paper stands, through the lines below the cutter.\n",
         {{"--partial", false}, {"--feed", true}}, 0, 0, true, false, RunCut},
        {"drawer", "drawer [--pin 2|5]", "open the cash drawer",
         "Pulses the drawer connector's pin 2 (first drawer, default) or pin 5.\n",
         {{"--pin", true}}, 0, 0, true, false, RunDrawer},
        {"beep", "beep [--count N] [--ms MS]", "sound the buzzer",
         "--count: 1 to 9 beeps (1). --ms: length of each, 100 to 900 ms (300).\n",
         {{"--count", true}, {"--ms", true}}, 0, 0, true, false, RunBeep},
        {"selftest", "selftest", "print the self-test page", "", {}, 0, 0, true, false, RunSelfTest},
    };
    return table;
}

// Exact, case-sensitive match by walking the table. An unknown name gives null, which the caller
// has to handle.
const Subcommand* FindSubcommand(const std::string& name) {
    for (const Subcommand& subcommand : Subcommands())
        if (name == subcommand.name) return &subcommand;
    return nullptr;
}

std::string GeneralHelp() {
    std::string text =
        "usage: vkprint [--port URI] SUBCOMMAND [ARGUMENTS] [OPTIONS]\n"
        "Talks to a receipt printer from the shell.\n\nSubcommands:\n";
    for (const Subcommand& s : Subcommands()) {
        std::string name = s.name;
        // Pads each name to ten columns so the summaries line up. "selftest" gets two spaces, and
        // no name in the table is longer than eight characters.
        name.resize(10, ' ');
        text += "  " + name + s.summary + "\n";
    }
    text += "\n";
    text += kPortHelp;
    text +=
        "\nOptions of every subcommand: --port/-p URI, --paper 58|80|DOTS (the paper's width:\n"
        "58 mm is 384 dots, 80 mm (default) 576; wider pictures are scaled down to it),\n"
        "--verbose/-v (the library's diagnostic lines on standard error), --help/-h.\n"
        "--version shows the versions.\n"
        "Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong command line,\n"
        "3 the printer reports a problem (status), 130 ended by Ctrl-C.\n"
        "Ctrl-C ends a write cleanly and says what the printer took. See vkprint SUBCOMMAND\n"
        "--help and man vkprint.\n";
    return text;
}

std::string SubcommandHelp(const Subcommand& subcommand) {
    // A subcommand that uses a port gets " --port URI" on its usage line and the port help at the
    // end. The summary gains a closing period.
    std::string text = std::string("usage: vkprint ") + subcommand.synopsis +
                       (subcommand.usesPort ? " --port URI" : "") + "\n" + subcommand.summary + ".\n";
    // selftest's details are empty, so its help has no blank line before the port help.
    if (*subcommand.details) text += std::string("\n") + subcommand.details;
    if (subcommand.usesPort) text += std::string("\n") + kPortHelp;
    return text;
}
