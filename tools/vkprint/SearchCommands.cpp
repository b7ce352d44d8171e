/*
 * Implements two listings. ports asks each Port_Enum* call for its NUL-separated UTF-16 names,
 * converts them to UTF-8 and builds a URI for each under its scheme. discover repeats the network
 * search until the deadline or an interruption, collecting answers through the OnPrinter callback
 * with duplicates dropped. Both print one URI per line, or a JSON array with --json.
 */
#include "SearchCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Failure.h"
#include "Interruption.h"
#include "JsonText.h"
#include "vkprinter.h"

namespace {

// Each UTF-16 unit, or surrogate pair, becomes one code point, which is written as 1 to 4 UTF-8
// bytes. For example, U+00E9 becomes 0xC3 0xA9. A lone surrogate is written on its own as a 3-byte
// sequence.
std::string Utf8FromUtf16(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One Port_Enum* list: asked for its size first, then read whole.
std::vector<std::string> List(int (*enumerate)(char16_t*, int, int*)) {
    int required = 0;
    // The first call, with no buffer, gets only the size in bytes. The buffer holds required/2 + 1
    // zeroed units, so it always ends in a zero; required 40 gives 21 units, passed as 42 bytes.
    enumerate(nullptr, 0, &required);
    std::vector<std::string> entries;
    if (required <= 0) return entries;
    std::vector<char16_t> buffer(static_cast<std::size_t>(required) / 2 + 1, 0);
    const int count = enumerate(buffer.data(), static_cast<int>(buffer.size() * 2), nullptr);
    const char16_t* at = buffer.data();
    // Names follow one another, each ended by a zero unit. The loop stops at the reported count or
    // at an empty name, whichever comes first.
    for (int i = 0; i < count && *at; ++i) {
        entries.push_back(Utf8FromUtf16(at));
        while (*at) ++at;
        ++at;
    }
    return entries;
}

struct PortEntry {
    std::string kind, name, uri;
};

// "VID:0x0483,PID:0x5743" -> "0483:5743".
std::string UsbIds(const std::string& text) {
    unsigned vendor = 0, product = 0;
    // Anything not in exactly this form is returned unchanged. "VID:0x483,PID:0x5743" is padded to
    // "0483:5743".
    if (std::sscanf(text.c_str(), "VID:0x%x,PID:0x%x", &vendor, &product) != 2) return text;
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", vendor, product);
    return ids;
}

// A listed name as it is written in a port URI: '%' starts an escape there, and '?' starts a
// serial port's settings.
std::string Escaped(const std::string& name, bool serial) {
    std::string text;
    // "50%" becomes "50%25". '?' is escaped only for serial names, because only serial URIs take
    // settings after it: "COM?1" becomes "COM%3F1" as a serial name but stays "COM?1" as any other
    // kind.
    for (char c : name) text += c == '%' ? "%25" : (c == '?' && serial) ? "%3F" : std::string(1, c);
    return text;
}

struct Found {
    std::string local, mac, ip, name;
};

// user is the vector passed to Port_DiscoverNetPrinters. A printer counts as already found when
// both its MAC and IP match, and a null local address is stored as empty.
void OnPrinter(const char* localIp, const char* mac, const char* ip, const char* name, void* user) {
    auto* found = static_cast<std::vector<Found>*>(user);
    // The search reports a printer once per query it answers.
    for (const Found& f : *found)
        if (f.mac == mac && f.ip == ip) return;
    found->push_back({localIp ? localIp : "", mac, ip, name});
}

}  // namespace

int RunPorts(const Invocation& invocation) {
    std::vector<PortEntry> ports;
    const struct {
        const char* kind;
        const char* scheme;
        int (*enumerate)(char16_t*, int, int*);
    } kinds[] = {{"serial", "serial:", Port_EnumCom}, {"usb", "usb:", Port_EnumUsb},
                 {"usb-id", "usb:", Port_EnumUsbVidPid}, {"lpt", "lpt:", Port_EnumLpt},
                 {"cups", "cups:", Port_EnumPrn}};
    // Entries come out in the order of kinds. "usb-id" names become hex ids under the usb: scheme,
    // and all other names are escaped.
    for (const auto& kind : kinds)
        for (const std::string& name : List(kind.enumerate)) {
            const std::string part = std::string(kind.kind) == "usb-id"
                                         ? UsbIds(name)
                                         : Escaped(name, std::string(kind.kind) == "serial");
            ports.push_back({kind.kind, name, kind.scheme + part});
        }
    if (invocation.json) {
        std::string json = "[";
        for (std::size_t i = 0; i < ports.size(); ++i)
            json += std::string(i ? ",\n " : "") + "{\"kind\": " + JsonString(ports[i].kind) +
                    ", \"name\": " + JsonString(ports[i].name) + ", \"uri\": " + JsonString(ports[i].uri) + "}";
        std::printf("%s]\n", json.c_str());
    } else {
        // One URI a line, as scripts read it (for port in $(vkprint ports)); --json has the kinds.
        for (const PortEntry& port : ports) std::printf("%s\n", port.uri.c_str());
        // The notice goes to standard error and the exit status stays 0, so a script reading
        // standard output just gets no lines.
        if (ports.empty()) std::fprintf(stderr, "vkprint: this machine has no serial, USB or parallel printer port and no CUPS queue\n");
    }
    return 0;
}

int RunDiscover(const Invocation& invocation) {
    const int timeoutMs = invocation.Milliseconds("--timeout", 3);
    std::vector<Found> found;
    // The stop flag from Interruption::StopFlag is handed to each search, and the guard is
    // switched off again before anything is printed.
    Interruption::GuardSearch(true);
    // A search ends early when it cannot send (no network up yet, a socket refused): the
    // time asked for is still waited for, searching again now and then, so a printer or a
    // network that comes up meanwhile is found and "within S s" stays true.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is clamped at zero, so a late pass still gets a valid, non-negative
        // timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        Port_DiscoverNetPrinters(static_cast<int>(std::max<long long>(left, 0)), Interruption::StopFlag(),
                                 OnPrinter, &found);
        if (Interruption::Requested() || Clock::now() >= end) break;
        // Pauses up to 500 ms, but never past the deadline. It checks for interruption every 20 ms
        // so Ctrl-C is seen quickly.
        const Clock::time_point retry = std::min(end, Clock::now() + std::chrono::milliseconds(500));
        while (!Interruption::Requested() && Clock::now() < retry)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Interruption::Requested() || Clock::now() >= end) break;
    }
    Interruption::GuardSearch(false);
    if (invocation.json) {
        std::string json = "[";
        for (std::size_t i = 0; i < found.size(); ++i)
            json += std::string(i ? ",\n " : "") + "{\"uri\": " + JsonString("tcp://" + found[i].ip) +
                    ", \"ip\": " + JsonString(found[i].ip) + ", \"mac\": " + JsonString(found[i].mac) +
                    ", \"name\": " + JsonString(found[i].name) + ", \"local\": " + JsonString(found[i].local) + "}";
        std::printf("%s]\n", json.c_str());
    } else {
        for (const Found& f : found)
            std::printf("%-21s %s  %s\n", ("tcp://" + f.ip).c_str(), f.mac.c_str(), f.name.c_str());
        // "No printer answered" is said only when the search ran its full time.
        if (found.empty() && !Interruption::Requested())
            std::fprintf(stderr, "vkprint: no printer answered within %.1f s\n", timeoutMs / 1000.0);
    }
    // Whatever was found before the interruption has already been printed; the Failure only sets
    // the exit status and gives the reason.
    if (Interruption::Requested()) throw Failure("interrupted: the search ended early");
    return 0;
}
