// virtual-printer: a receipt printer on this machine, for trying PrinterTest (or any program
// using the SDK) without hardware. Listens on 127.0.0.1 only, shows what it receives as
// hexadecimal with the text beside it, answers the status, buffer and print-result requests,
// and with --render prints every job on virtual paper as a PNG file. Runs until Ctrl-C.
//
// Several clients are served at once, each with its own printer state and jobs; a client
// beyond --max-clients is accepted when one disconnects, and the log says so the moment it
// arrives. It keeps nothing of what it received, so it can run for ever: its memory is the
// paper of the jobs being printed (bounded per client) and nothing else.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "CommandInterpreter.h"
#include "PngWriter.h"
#include "VirtualPrinter.h"

namespace {

// Prints the help text to the given stream; the defaults it names (port 9100, 8 clients, 300 s,
// 1000 pictures, 80 mm paper) are the initial values set at the top of main, so change both
// together.
void Usage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--port N | --pty] [--status HH,HH,HH,HH] [--buffer-byte HH]\n"
                 "          [--buffer-delay MS] [--result printed|not-printed] [--silent]\n"
                 "          [--stop-reading-after N] [--drop-after N]\n"
                 "          [--render DIR [--paper 58|80|DOTS] [--max-jobs N]] [--max-clients N]\n"
                 "          [--idle-timeout S] [--text] [--quiet]\n"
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
                 "                          virtual paper: DIR/job-0001-client1.png, ... numbered\n"
                 "                          across the run, named after the client that sent it\n"
                 "  --paper 58|80|DOTS      paper width for --render: 58 mm is 384 dots, 80 mm 576\n"
                 "                          (default), or DOTS (a multiple of 8, 64 to 4096)\n"
                 "  --max-jobs N            save at most N pictures in this run (default 1000);\n"
                 "                          later jobs are printed but not saved\n"
                 "  --max-clients N         serve up to N clients at once, 1 to 64 (default 8)\n"
                 "  --idle-timeout S        drop a client that sends nothing for S seconds\n"
                 "                          (default 300; 0 never)\n"
                 "  --text                  show the text of each job as the paper reads it (code\n"
                 "                          pages, GBK and UTF-8 decoded), one line per printed line\n"
                 "  --quiet                 do not show the received bytes\n",
                 program);
}

// A null value means the option was the last argument and had nothing after it, so the shorter
// message is chosen. The 2 is returned straight out of main as the exit status for a usage error.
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

// Reads hexadecimal digits up to the first other character and ignores the rest, which is what
// lets --status read "16,12,12,16" one byte at a time. A negative text such as "-1" wraps to a
// huge value and fails the 0xFF check.
bool ParseHexByte(const char* text, std::uint8_t* byte) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFF) return false;
    *byte = static_cast<std::uint8_t>(value);
    return true;
}

// A null text (option with no value), an empty one and a leading minus are refused before
// strtoull, which would otherwise accept "-5" by negating it. The whole text must be digits, errno
// catches overflow, and max bounds the result.
bool ParseCount(const char* text, unsigned long long max, unsigned long long* value) {
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoull(text, &end, 10);
    return *end == 0 && errno == 0 && *value <= max;
}

// Sixteen bytes a line: offset, hexadecimal, and the printable ones as text.
void ShowBytes(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    // The offset carries on across calls for one client, so the addresses are positions in that
    // client's stream. For example, offset 32 with 20 bytes prints a line at 00000020 and one at
    // 00000030 holding 4 bytes.
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string hex, text;
        // Room for two hex digits, a space and the terminator.
        char cell[4];
        for (std::size_t k = i; k < i + 16; ++k) {
            if (k < bytes.size()) {
                std::snprintf(cell, sizeof cell, "%02X ", bytes[k]);
                hex += cell;
                // Only printable ASCII, 0x20 to 0x7E, is shown as itself; every other byte shows
                // as a dot.
                text += bytes[k] >= 0x20 && bytes[k] < 0x7F ? static_cast<char>(bytes[k]) : '.';
            } else {
                // Pads a short last line with three blanks per missing byte so its text column
                // lines up with full lines.
                hex += "   ";
            }
        }
        std::printf("%08zX  %s |%s|\n", offset + i, hex.c_str(), text.c_str());
    }
}

}  // namespace

// Parses the options, configures the printer, installs the observer that shows and renders what
// arrives, starts serving, then waits for a stop signal.
int main(int argc, char** argv) {
    const char* program = argv[0];
    // Created before parsing so that --status, --result and --silent are applied the moment they
    // are read; the other options are collected and applied after the loop.
    VirtualPrinter printer;
    unsigned long long port = 9100, stopReadingAfter = 0, dropAfter = 0, bufferDelayMs = 0;
    bool pty = false, quiet = false, stopReading = false, drop = false, showText = false;
    std::uint8_t bufferByte = 0x00;
    std::string renderDir;
    int paperDots = CommandInterpreter::kPaper80mm;
    unsigned long long maxJobs = 1000, maxClients = 8, idleSeconds = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // A value-taking option always consumes the next argument, even one starting with "--". So
        // "--port --pty" makes "--pty" the port and fails with a bad value.
        const bool takesValue = option == "--port" || option == "--status" ||
                                option == "--buffer-byte" || option == "--buffer-delay" ||
                                option == "--result" || option == "--stop-reading-after" ||
                                option == "--drop-after" || option == "--render" ||
                                option == "--paper" || option == "--max-jobs" ||
                                option == "--max-clients" || option == "--idle-timeout";
        // Null only when the option is the last argument; each branch below turns that into a
        // "needs a value" error.
        const char* value = takesValue && i + 1 < argc ? argv[++i] : nullptr;
        if (option == "--port") {
            if (!ParseCount(value, 65535, &port))
                return BadArgument(program, option, value, "a port number 0 to 65535");
        } else if (option == "--pty") {
            pty = true;
        } else if (option == "--status") {
            // Walks the value from comma to comma. For "16,12,12,16", each byte is parsed and then
            // the pointer moves past the next comma. For "16,12", no comma follows the second
            // byte, so good turns false and the loop stops before parsing a null pointer.
            std::array<std::uint8_t, 4> status{};
            const char* at = value;
            bool good = value != nullptr;
            for (int k = 0; good && k < 4; ++k) {
                good = ParseHexByte(at, &status[static_cast<std::size_t>(k)]);
                at = std::strchr(at, ',');
                // Only the first three bytes must be followed by a comma; the fourth may end the
                // text.
                if (k < 3 && !at) good = false;
                if (at) ++at;
            }
            if (!good) return BadArgument(program, option, value, "four hexadecimal bytes like 16,12,12,16");
            printer.SetStatusBytes(status);
        } else if (option == "--buffer-byte") {
            // The null check is needed here because ParseHexByte, unlike ParseCount, does not test
            // for it.
            if (!value || !ParseHexByte(value, &bufferByte))
                return BadArgument(program, option, value, "one hexadecimal byte");
        } else if (option == "--buffer-delay") {
            // 3600000 milliseconds is one hour.
            if (!ParseCount(value, 3600000, &bufferDelayMs))
                return BadArgument(program, option, value, "milliseconds, 0 to 3600000");
        } else if (option == "--result") {
            // A missing value becomes "", which matches neither word, so BadArgument reports the
            // missing value.
            const std::string result = value ? value : "";
            if (result != "printed" && result != "not-printed")
                return BadArgument(program, option, value, "printed or not-printed");
            printer.SetPrintResult(result == "printed" ? VirtualPrinter::kPrinted
                                                       : VirtualPrinter::kNotPrinted);
        } else if (option == "--silent") {
            printer.SetSilent(true);
        } else if (option == "--stop-reading-after") {
            // The cap is the largest value with the top bit clear, and it is later cast to
            // std::size_t for SetConnectionRules.
            if (!ParseCount(value, ~0ull >> 1, &stopReadingAfter))
                return BadArgument(program, option, value, "a number of bytes");
            stopReading = true;
        } else if (option == "--drop-after") {
            if (!ParseCount(value, ~0ull >> 1, &dropAfter))
                return BadArgument(program, option, value, "a number of bytes");
            drop = true;
        } else if (option == "--render") {
            // An empty folder name is refused here, since an empty renderDir means rendering is
            // off.
            if (!value || !*value) return BadArgument(program, option, value, "a folder");
            renderDir = value;
        } else if (option == "--paper") {
            // Millimetres for the two common papers, else the head's dots (whole bytes), as
            // the SDK's Pos_SetPaperWidth and vkprint --paper take them.
            const std::string paper = value ? value : "";
            char* end = nullptr;
            // strtol runs only on a non-empty value, so end stays null for "" and the dots branch
            // cannot match.
            const long dots = paper.empty() ? 0 : std::strtol(paper.c_str(), &end, 10);
            // "58" and "80" are tested first because "80" is also a valid dot width (a multiple of
            // 8, at least 64) and must mean millimetres. "512" becomes 512 dots, while "100" fails
            // because 100 % 8 is 4.
            if (paper == "58" || paper == "80") {
                paperDots = paper == "58" ? CommandInterpreter::kPaper58mm : CommandInterpreter::kPaper80mm;
            } else if (end && !*end && dots >= 64 && dots <= 4096 && dots % 8 == 0) {
                paperDots = static_cast<int>(dots);
            } else {
                return BadArgument(program, option, value,
                                   "58 or 80 (millimetres), or a width in dots, a multiple of 8 from 64 to 4096");
            }
        } else if (option == "--max-jobs") {
            // Zero is allowed: every job is then printed on virtual paper but none is saved.
            if (!ParseCount(value, 1000000, &maxJobs))
                return BadArgument(program, option, value, "a number of pictures, 0 to 1000000");
        } else if (option == "--max-clients") {
            // ParseCount bounds the count at kMaxClients, and zero is refused separately.
            if (!ParseCount(value, VirtualPrinter::kMaxClients, &maxClients) || maxClients == 0)
                return BadArgument(program, option, value, "a number of clients, 1 to 64");
        } else if (option == "--idle-timeout") {
            // 86400 seconds is one day; 0 turns the idle drop off.
            if (!ParseCount(value, 86400, &idleSeconds))
                return BadArgument(program, option, value, "seconds, 0 to 86400");
        } else if (option == "--quiet") {
            quiet = true;
        } else if (option == "--text") {
            showText = true;
        } else if (option == "--help" || option == "-h") {
            Usage(stdout, program);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", program,
                         option.c_str(), program);
            return 2;
        }
    }
    // Applied after the loop because the byte and the delay come from two separate options.
    printer.SetBufferReply(bufferByte, std::chrono::milliseconds(bufferDelayMs));
    // Makes only the last level of the folder. An already existing one (EEXIST) is accepted.
    if (!renderDir.empty() && ::mkdir(renderDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", program, renderDir.c_str(), std::strerror(errno));
        return 1;
    }

    // Ctrl-C and termination are taken by sigwait below; the printer's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before ListenTcp or OpenPseudoTerminal starts the worker, so that thread inherits
    // the mask and the signals reach only the sigwait at the end.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Everything below the observer runs on the printer's thread, one event at a time.
    printer.SetRecording(false);
    // Set before serving starts, as SetMaxClients requires.
    printer.SetMaxClients(static_cast<int>(maxClients));
    printer.SetIdleTimeout(std::chrono::seconds(idleSeconds));
    printer.SetConnectionRules(drop, static_cast<std::size_t>(dropAfter), stopReading,
                               static_cast<std::size_t>(stopReadingAfter));
    // The state of one connection, kept in clients under the connection number from the events.
    struct Client {
        // Bytes received so far on this connection, used for the dump addresses and the byte
        // counts in the messages.
        std::size_t offset = 0;
        // Makes the stop-reading message appear once per connection.
        bool stopNoted = false;
        // Null unless --render or --text asked for the paper to be interpreted.
        std::unique_ptr<CommandInterpreter> paper;
        // operator[] in saveJob creates an entry holding 0 for a job not yet numbered.
        std::map<int, int> files;  // the client's job number -> the run's picture number
        std::size_t textShown = 0;  // of the paper's decoded text
    };
    // Touched only on the printer's thread while serving, and by main only after Stop has joined
    // it.
    std::map<int, Client> clients;
    // Counts saved pictures across all clients, so picture numbers in file names are unique for
    // the run.
    int pictures = 0;
    bool limitNoted = false;
    // The text a job added to the paper, a line each ("client 1 job 2 text: Café").
    auto showJobText = [](int client, int job, const std::string& text, std::size_t& shown) {
        if (shown >= text.size()) return;
        std::size_t at = shown;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::printf("client %d job %d text: %s\n", client, job, text.substr(at, end - at).c_str());
            at = end + 1;
        }
        shown = text.size();
    };
    // A job reported again (amended) keeps its picture number, so its file is rewritten rather
    // than a new one being made.
    auto saveJob = [&](int client, Client& state, const CommandInterpreter::Job& job) {
        int& number = state.files[job.number];
        if (number == 0) {
            // Past the limit, the entry holding 0 is erased so the job is retried, and refused
            // again, next time, and the notice is printed only once.
            if (pictures >= static_cast<long long>(maxJobs)) {
                if (!limitNoted)
                    std::printf("job limit reached (--max-jobs %llu): later jobs are not saved\n", maxJobs);
                limitNoted = true;
                state.files.erase(job.number);
                return;
            }
            number = ++pictures;
        }
        // Only the last job of a client can still change: forget older ones.
        state.files.erase(state.files.begin(), state.files.find(job.number));
        // Room for the longest name: a 7-digit picture number (at most 1000000) and a 10-digit
        // client number make 34 characters with the terminator.
        char name[48];
        std::snprintf(name, sizeof name, "/job-%04d-client%d.png", number, client);
        const std::string path = renderDir + name;
        std::string error;
        if (WritePaperPng(path, job.paper, &error))
            std::printf("%s %s (%d x %d dots)\n", job.amended ? "job updated:" : "job printed:",
                        path.c_str(), job.paper.Width(), job.paper.Rows());
        else
            std::printf("job %d not saved: %s\n", number, error.c_str());
        // Flushed so each line appears at once when the output is piped.
        std::fflush(stdout);
    };
    // Called on the printer's thread with no lock held, one event at a time and in order, so the
    // maps and counters here need no locking of their own.
    printer.SetStreamObserver([&](const VirtualPrinter::StreamEvent& event) {
        const int id = event.connection;
        switch (event.kind) {
        case VirtualPrinter::StreamEvent::Kind::Connected: {
            std::printf("client %d connected\n", id);
            Client& client = clients[id];
            if (!renderDir.empty() || showText)
                client.paper = std::make_unique<CommandInterpreter>(
                    paperDots,
                    [&, id](const CommandInterpreter::Job& job) {
                        Client& state = clients[id];
                        // DecodedText is the paper's whole text; textShown holds how much of it
                        // was already printed.
                        if (showText) showJobText(id, job.number, state.paper->DecodedText(),
                                                  state.textShown);
                        if (!renderDir.empty()) saveJob(id, state, job);
                    },
                    [id](const CommandInterpreter::LogEntry& entry) {
                        std::printf("render: client %d at byte %zu: %s\n", id, entry.offset, entry.text.c_str());
                    });
            break;
        }
        case VirtualPrinter::StreamEvent::Kind::Bytes: {
            Client& client = clients[id];
            if (!quiet) ShowBytes(client.offset, event.bytes);
            client.offset += event.bytes.size();
            // Notes the count reached when this connection first meets the --stop-reading-after
            // threshold; the printer itself does the stopping.
            if (stopReading && !client.stopNoted && client.offset >= stopReadingAfter) {
                std::printf("client %d: stopped reading after %zu bytes\n", id, client.offset);
                client.stopNoted = true;
            }
            // The bytes are shown first and then fed, so render log lines about them follow their
            // dump.
            if (client.paper) client.paper->Feed(event.bytes.data(), event.bytes.size());
            break;
        }
        case VirtualPrinter::StreamEvent::Kind::Disconnected: {
            Client& client = clients[id];
            // Must come before the erase: ending the stream finishes the pending job, whose
            // callback looks up clients[id].
            if (client.paper) client.paper->EndOfStream();
            if (event.idle)
                std::printf("client %d sent nothing for %llu s: dropped\n", id, idleSeconds);
            std::printf("client %d disconnected after %zu bytes\n", id, client.offset);
            // Frees the client's paper, which bounds memory to the connections that are open.
            clients.erase(id);
            break;
        }
        case VirtualPrinter::StreamEvent::Kind::ClientWaiting:
            // With one client at a time, the message takes the event's connection number to be the
            // client being served.
            if (maxClients == 1)
                std::printf("another client is connecting while client %d is connected: it is "
                            "accepted when client %d disconnects\n", id, id);
            else
                std::printf("another client is connecting while %llu clients are connected: it is "
                            "accepted when one disconnects\n", maxClients);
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
        // The cast cannot truncate, because ParseCount capped the port at 65535. Port 0 lets the
        // system choose, so the port actually used is printed.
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
    // Blocks until SIGINT or SIGTERM arrives, as blocked above.
    sigwait(&stopSignals, &signal);
    printer.Stop();  // joins the printer's thread: what it left is ours now
    // Connections still open at stop are ended here so their last jobs are printed and saved;
    // their callbacks now run on this thread.
    for (auto& [id, client] : clients) {
        if (client.paper) client.paper->EndOfStream();
        std::printf("stopped while client %d was connected\n", id);
    }
    return 0;
}
