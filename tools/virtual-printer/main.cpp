// virtual-printer: a receipt printer on this machine, for trying PrinterTest (or any program
// using the SDK) without hardware. Listens on 127.0.0.1 only, prints what it receives as
// hexadecimal, and answers the status, buffer and print-result requests until stopped with
// Ctrl-C.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VirtualPrinter.h"

namespace {

std::atomic<bool> stopRequested(false);

void OnSignal(int) { stopRequested.store(true); }

void Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--port N | --pty] [--status HH,HH,HH,HH] [--buffer-byte HH]\n"
                 "          [--buffer-delay MS] [--result printed|not-printed] [--silent]\n"
                 "          [--quiet]\n"
                 "  --port N          TCP port on 127.0.0.1 (default 9100; 0 picks a free one)\n"
                 "  --pty             serve a pseudo-terminal instead and print its path\n"
                 "  --status          the four answers to DLE EOT 1..4 (default 16,12,12,16)\n"
                 "  --buffer-byte     the answer to GS r 1 (default 00)\n"
                 "  --buffer-delay    milliseconds before answering GS r 1 (default 0)\n"
                 "  --result          the answer to GS ( H (default printed)\n"
                 "  --silent          record everything, answer nothing\n"
                 "  --quiet           do not print the received bytes\n",
                 program);
}

bool ParseHexByte(const char* text, std::uint8_t* byte) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFF) return false;
    *byte = static_cast<std::uint8_t>(value);
    return true;
}

void PrintHex(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string line;
        char cell[4];
        for (std::size_t k = i; k < bytes.size() && k < i + 16; ++k) {
            std::snprintf(cell, sizeof cell, "%02X ", bytes[k]);
            line += cell;
        }
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    VirtualPrinter printer;
    unsigned long port = 9100;
    bool pty = false;
    bool quiet = false;
    std::uint8_t bufferByte = 0x00;
    long bufferDelayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--port" && value) {
            char* end = nullptr;
            port = std::strtoul(value, &end, 10);
            if (*end || port > 65535) return Usage(argv[0]), 2;
            ++i;
        } else if (option == "--pty") {
            pty = true;
        } else if (option == "--status" && value) {
            std::array<std::uint8_t, 4> status{};
            const char* at = value;
            for (int k = 0; k < 4; ++k) {
                if (!ParseHexByte(at, &status[static_cast<std::size_t>(k)])) return Usage(argv[0]), 2;
                at = std::strchr(at, ',');
                if (k < 3 && !at) return Usage(argv[0]), 2;
                if (at) ++at;
            }
            printer.SetStatusBytes(status);
            ++i;
        } else if (option == "--buffer-byte" && value) {
            if (!ParseHexByte(value, &bufferByte)) return Usage(argv[0]), 2;
            ++i;
        } else if (option == "--buffer-delay" && value) {
            char* end = nullptr;
            bufferDelayMs = std::strtol(value, &end, 10);
            if (*end || bufferDelayMs < 0) return Usage(argv[0]), 2;
            ++i;
        } else if (option == "--result" && value) {
            const std::string result = value;
            if (result != "printed" && result != "not-printed") return Usage(argv[0]), 2;
            printer.SetPrintResult(result == "printed" ? VirtualPrinter::kPrinted
                                                       : VirtualPrinter::kNotPrinted);
            ++i;
        } else if (option == "--silent") {
            printer.SetSilent(true);
        } else if (option == "--quiet") {
            quiet = true;
        } else if (option == "--help" || option == "-h") {
            Usage(argv[0]);
            return 0;
        } else {
            Usage(argv[0]);
            return 2;
        }
    }
    printer.SetBufferReply(bufferByte, std::chrono::milliseconds(bufferDelayMs));

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    if (pty) {
        const std::string path = printer.OpenPseudoTerminal();
        if (path.empty()) {
            std::fprintf(stderr, "virtual-printer: %s\n", printer.LastError().c_str());
            return 1;
        }
        std::printf("virtual printer on %s (Ctrl-C stops it)\n", path.c_str());
    } else {
        const unsigned short listening = printer.ListenTcp(static_cast<unsigned short>(port));
        if (listening == 0) {
            std::fprintf(stderr, "virtual-printer: %s\n", printer.LastError().c_str());
            return 1;
        }
        std::printf("virtual printer on 127.0.0.1:%u (Ctrl-C stops it)\n", listening);
    }
    std::fflush(stdout);

    std::size_t shown = 0;
    while (!stopRequested.load()) {
        // Wakes for new bytes, and a few times a second to notice Ctrl-C.
        if (!printer.WaitForBytes(shown + 1, std::chrono::milliseconds(250))) continue;
        std::vector<std::uint8_t> fresh = printer.ReceivedSince(shown);
        shown += fresh.size();
        if (!quiet) PrintHex(fresh);
    }
    printer.Stop();
    return 0;
}
