// virtual-printer: a receipt printer on this machine, for trying PrinterTest (or any program
// using the SDK) without hardware. Listens on 127.0.0.1 only, shows what it receives as
// hexadecimal with the text beside it, answers the status, buffer and print-result requests,
// and with --render prints every job on virtual paper as a PNG file. Runs until Ctrl-C.
//
// One client is served at a time. A client that connects while another is connected is
// accepted when the first one disconnects; the log says so the moment it arrives.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CommandInterpreter.h"
#include "PngWriter.h"
#include "VirtualPrinter.h"

namespace {

void Usage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--port N | --pty] [--status HH,HH,HH,HH] [--buffer-byte HH]\n"
                 "          [--buffer-delay MS] [--result printed|not-printed] [--silent]\n"
                 "          [--stop-reading-after N] [--drop-after N]\n"
                 "          [--render DIR [--paper 58|80]] [--quiet]\n"
                 "  --port N                TCP port on 127.0.0.1 (default 9100; 0 picks a free one)\n"
                 "  --pty                   serve a pseudo-terminal instead and print its path\n"
                 "  --status                the four answers to DLE EOT 1..4 (default 16,12,12,16)\n"
                 "  --buffer-byte           the answer to GS r 1 (default 00)\n"
                 "  --buffer-delay          milliseconds before answering GS r 1 (default 0)\n"
                 "  --result                the answer to GS ( H (default printed)\n"
                 "  --silent                record everything, answer nothing\n"
                 "  --stop-reading-after N  on each connection, stop reading after N bytes\n"
                 "                          (the client's writes then time out)\n"
                 "  --drop-after N          on each connection, disconnect after N bytes\n"
                 "  --render DIR            print each job (ended by a cut or a disconnect) on\n"
                 "                          virtual paper: DIR/job-0001.png, job-0002.png, ...\n"
                 "  --paper 58|80           paper width for --render: 384 or 576 dots (default 80)\n"
                 "  --quiet                 do not show the received bytes\n",
                 program);
}

int BadArgument(const char* program, const std::string& option, const char* value,
                const char* expected) {
    if (value)
        std::fprintf(stderr, "%s: bad value '%s' for %s: expected %s\n", program, value,
                     option.c_str(), expected);
    else
        std::fprintf(stderr, "%s: %s needs a value: %s\n", program, option.c_str(), expected);
    std::fprintf(stderr, "Try '%s --help'.\n", program);
    return 2;
}

bool ParseHexByte(const char* text, std::uint8_t* byte) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFF) return false;
    *byte = static_cast<std::uint8_t>(value);
    return true;
}

bool ParseCount(const char* text, unsigned long long max, unsigned long long* value) {
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoull(text, &end, 10);
    return *end == 0 && errno == 0 && *value <= max;
}

// Sixteen bytes a line: offset, hexadecimal, and the printable ones as text.
void ShowBytes(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string hex, text;
        char cell[4];
        for (std::size_t k = i; k < i + 16; ++k) {
            if (k < bytes.size()) {
                std::snprintf(cell, sizeof cell, "%02X ", bytes[k]);
                hex += cell;
                text += bytes[k] >= 0x20 && bytes[k] < 0x7F ? static_cast<char>(bytes[k]) : '.';
            } else {
                hex += "   ";
            }
        }
        std::printf("%08zX  %s |%s|\n", offset + i, hex.c_str(), text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    VirtualPrinter printer;
    unsigned long long port = 9100, stopReadingAfter = 0, dropAfter = 0, bufferDelayMs = 0;
    bool pty = false, quiet = false, stopReading = false, drop = false;
    std::uint8_t bufferByte = 0x00;
    std::string renderDir;
    int paperDots = CommandInterpreter::kPaper80mm;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue = option == "--port" || option == "--status" ||
                                option == "--buffer-byte" || option == "--buffer-delay" ||
                                option == "--result" || option == "--stop-reading-after" ||
                                option == "--drop-after" || option == "--render" ||
                                option == "--paper";
        const char* value = takesValue && i + 1 < argc ? argv[++i] : nullptr;
        if (option == "--port") {
            if (!ParseCount(value, 65535, &port))
                return BadArgument(program, option, value, "a port number 0 to 65535");
        } else if (option == "--pty") {
            pty = true;
        } else if (option == "--status") {
            std::array<std::uint8_t, 4> status{};
            const char* at = value;
            bool good = value != nullptr;
            for (int k = 0; good && k < 4; ++k) {
                good = ParseHexByte(at, &status[static_cast<std::size_t>(k)]);
                at = std::strchr(at, ',');
                if (k < 3 && !at) good = false;
                if (at) ++at;
            }
            if (!good) return BadArgument(program, option, value, "four hexadecimal bytes like 16,12,12,16");
            printer.SetStatusBytes(status);
        } else if (option == "--buffer-byte") {
            if (!value || !ParseHexByte(value, &bufferByte))
                return BadArgument(program, option, value, "one hexadecimal byte");
        } else if (option == "--buffer-delay") {
            if (!ParseCount(value, 3600000, &bufferDelayMs))
                return BadArgument(program, option, value, "milliseconds, 0 to 3600000");
        } else if (option == "--result") {
            const std::string result = value ? value : "";
            if (result != "printed" && result != "not-printed")
                return BadArgument(program, option, value, "printed or not-printed");
            printer.SetPrintResult(result == "printed" ? VirtualPrinter::kPrinted
                                                       : VirtualPrinter::kNotPrinted);
        } else if (option == "--silent") {
            printer.SetSilent(true);
        } else if (option == "--stop-reading-after") {
            if (!ParseCount(value, ~0ull >> 1, &stopReadingAfter))
                return BadArgument(program, option, value, "a number of bytes");
            stopReading = true;
        } else if (option == "--drop-after") {
            if (!ParseCount(value, ~0ull >> 1, &dropAfter))
                return BadArgument(program, option, value, "a number of bytes");
            drop = true;
        } else if (option == "--render") {
            if (!value || !*value) return BadArgument(program, option, value, "a folder");
            renderDir = value;
        } else if (option == "--paper") {
            const std::string paper = value ? value : "";
            if (paper != "58" && paper != "80") return BadArgument(program, option, value, "58 or 80");
            paperDots = paper == "58" ? CommandInterpreter::kPaper58mm : CommandInterpreter::kPaper80mm;
        } else if (option == "--quiet") {
            quiet = true;
        } else if (option == "--help" || option == "-h") {
            Usage(stdout, program);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", program,
                         option.c_str(), program);
            return 2;
        }
    }
    printer.SetBufferReply(bufferByte, std::chrono::milliseconds(bufferDelayMs));
    if (!renderDir.empty() && ::mkdir(renderDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", program, renderDir.c_str(), std::strerror(errno));
        return 1;
    }

    // Ctrl-C and termination are taken by sigwait below; the printer's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Everything below the observer runs on the printer's thread, one event at a time.
    std::unique_ptr<CommandInterpreter> paper;
    std::size_t offset = 0;
    bool connected = false;
    auto saveJob = [&](const CommandInterpreter::Job& job) {
        char name[32];
        std::snprintf(name, sizeof name, "/job-%04d.png", job.number);
        const std::string path = renderDir + name;
        std::string error;
        if (WritePaperPng(path, job.paper, &error))
            std::printf("%s %s (%d x %d dots)\n", job.amended ? "job updated:" : "job printed:",
                        path.c_str(), job.paper.Width(), job.paper.Rows());
        else
            std::printf("job %d not saved: %s\n", job.number, error.c_str());
        std::fflush(stdout);
    };
    int jobsBefore = 0;
    auto startPaper = [&] {
        jobsBefore = paper ? jobsBefore + paper->JobsEnded() : jobsBefore;
        const int base = jobsBefore;
        paper = std::make_unique<CommandInterpreter>(
            paperDots,
            [&, base](const CommandInterpreter::Job& job) {
                saveJob(CommandInterpreter::Job{base + job.number, job.paper, job.amended});
            },
            [](const CommandInterpreter::LogEntry& entry) {
                std::printf("render: at byte %zu: %s\n", entry.offset, entry.text.c_str());
            });
    };
    printer.SetStreamObserver([&](const VirtualPrinter::StreamEvent& event) {
        switch (event.kind) {
        case VirtualPrinter::StreamEvent::Kind::Connected:
            std::printf("client %d connected\n", event.connection);
            connected = true;
            offset = 0;
            if (drop) printer.DropConnectionAfter(dropAfter);
            if (stopReading) printer.StopReadingAfter(stopReadingAfter);
            if (!renderDir.empty()) startPaper();
            break;
        case VirtualPrinter::StreamEvent::Kind::Bytes:
            if (!quiet) ShowBytes(offset, event.bytes);
            offset += event.bytes.size();
            if (stopReading && offset >= stopReadingAfter)
                std::printf("client %d: stopped reading after %zu bytes\n", event.connection, offset);
            if (paper) paper->Feed(event.bytes.data(), event.bytes.size());
            break;
        case VirtualPrinter::StreamEvent::Kind::Disconnected:
            if (paper) paper->EndOfStream();
            std::printf("client %d disconnected after %zu bytes\n", event.connection, offset);
            connected = false;
            break;
        case VirtualPrinter::StreamEvent::Kind::ClientWaiting:
            std::printf("another client is connecting while client %d is connected: it is "
                        "accepted when client %d disconnects\n", event.connection, event.connection);
            break;
        }
        std::fflush(stdout);
    });

    if (pty) {
        const std::string path = printer.OpenPseudoTerminal();
        if (path.empty()) {
            std::fprintf(stderr, "%s: %s\n", program, printer.LastError().c_str());
            return 1;
        }
        std::printf("virtual printer on %s (Ctrl-C stops it)\n", path.c_str());
    } else {
        const unsigned short listening = printer.ListenTcp(static_cast<unsigned short>(port));
        if (listening == 0) {
            std::fprintf(stderr, "%s: %s\n", program, printer.LastError().c_str());
            return 1;
        }
        std::printf("virtual printer on 127.0.0.1:%u (Ctrl-C stops it)\n", listening);
    }
    if (!renderDir.empty())
        std::printf("printing on %d-dot paper into %s\n", paperDots, renderDir.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    printer.Stop();  // joins the printer's thread: what it left is ours now
    if (connected && paper) {
        paper->EndOfStream();
        std::printf("stopped while a client was connected\n");
    }
    return 0;
}
