/*
 * Parses a port URI into a PortUri. ParsePortUri splits at the first colon, lowercases the scheme,
 * and hands the rest to that scheme's parser, which fills a local PortUri and writes its reason
 * into a shared message string. *uri is written only on success, so a failed parse leaves the
 * caller's value as it was. Serial words are looked up in small tables that pair each word with
 * the constant Port_OpenCom takes; the same tables also spell the choices in error messages.
 */
#include "PortUri.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vkprinter.h"

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A decimal number within [low, high], digits only.
bool ParseNumber(const std::string& text, long low, long high, long* value) {
    // At most 9 digits keeps strtol within the range of a 32-bit long, so the range check sees the
    // exact value. Checking digits only also refuses the signs and leading spaces that strtol
    // would accept.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= low && *value <= high;
}

bool ParseHexId(const std::string& text, unsigned* value) {
    // At most 4 hex digits, so the value is at most 0xFFFF. "0483" becomes 0x483, while "0x483" is
    // refused because x is not a hex digit.
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    *value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// One table per serial setting: the word in the URI and the number Port_OpenCom takes.
using Words = std::vector<std::pair<const char*, int>>;
// The order of entries is the order List spells them in error messages.
const Words kParity = {{"none", VK_PARITY_NONE}, {"odd", VK_PARITY_ODD}, {"even", VK_PARITY_EVEN},
                       {"mark", VK_PARITY_MARK}, {"space", VK_PARITY_SPACE}};
const Words kStopBits = {{"1", VK_STOPBITS_ONE}, {"2", VK_STOPBITS_TWO}};
// "rts" is a second spelling of the same RTS/CTS value.
const Words kFlow = {{"none", VK_FLOW_NONE}, {"xon", VK_FLOW_XONXOFF}, {"rtscts", VK_FLOW_RTSCTS},
                     {"rts", VK_FLOW_RTSCTS}};

// An exact, case-sensitive match: "Even" is refused. On no match, *value is left untouched.
bool LookUp(const Words& words, const std::string& word, int* value) {
    for (const auto& entry : words)
        if (word == entry.first) {
            *value = entry.second;
            return true;
        }
    return false;
}

// Joins the words with "|"; the stop bits table, for example, gives "1|2".
std::string List(const Words& words) {
    std::string text;
    for (const auto& entry : words) text += (text.empty() ? "" : "|") + std::string(entry.first);
    return text;
}

bool ParseSerialSetting(const std::string& key, const std::string& value, PortUri* uri,
                        std::string* error) {
    long number = 0;
    if (key == "baud") {
        // The comma expression stores the value and returns true in one statement. A key given
        // twice keeps its last value.
        if (ParseNumber(value, 1, 99999999, &number)) return uri->baud = static_cast<int>(number), true;
        *error = "baud must be a positive number, not \"" + value + "\"";
    } else if (key == "data" || key == "databits") {  // the Python package's long keys too
        if (ParseNumber(value, 5, 8, &number)) return uri->dataBits = static_cast<int>(number), true;
        *error = "data (data bits) must be 5, 6, 7 or 8, not \"" + value + "\"";
    } else if (key == "parity") {
        if (LookUp(kParity, value, &uri->parity)) return true;
        *error = "parity must be " + List(kParity) + ", not \"" + value + "\"";
    } else if (key == "stop" || key == "stopbits") {
        if (LookUp(kStopBits, value, &uri->stopBits)) return true;
        *error = "stop (stop bits) must be " + List(kStopBits) + ", not \"" + value + "\"";
    } else if (key == "flow") {
        if (LookUp(kFlow, value, &uri->flow)) return true;
        *error = "flow must be " + List(kFlow) + ", not \"" + value + "\"";
    } else {
        *error = "unknown serial setting \"" + key + "\" (known: baud, data, parity, stop, flow)";
    }
    return false;
}

bool ParseSerial(const std::string& rest, PortUri* uri, std::string* error) {
    const std::size_t question = rest.find('?');
    // Everything before the first '?' is the device; with no '?', substr takes all of rest.
    uri->path = rest.substr(0, question);
    if (uri->path.empty()) {
        *error = "serial: needs a device, e.g. serial:/dev/ttyUSB0";
        return false;
    }
    if (question == std::string::npos) return true;
    std::size_t at = question + 1;
    while (true) {
        const std::size_t amp = rest.find('&', at);
        const std::string pair = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const std::size_t equals = pair.find('=');
        // An empty pair, from a trailing '&' or a bare '?', has no '=' and is refused here. An
        // empty value such as "baud=" reaches ParseNumber, which refuses it.
        if (equals == std::string::npos || equals == 0) {
            *error = "serial setting \"" + pair + "\" is not KEY=VALUE";
            return false;
        }
        if (!ParseSerialSetting(pair.substr(0, equals), pair.substr(equals + 1), uri, error))
            return false;
        if (amp == std::string::npos) return true;
        at = amp + 1;
    }
}

bool ParseTcp(const std::string& rest, PortUri* uri, std::string* error) {
    std::string host = rest;
    // Splits at the last colon, so "printer.local:9100" gives port 9100. Without a colon, tcpPort
    // keeps its default. "host:" fails ParseNumber on the empty text.
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        host = rest.substr(0, colon);
        long port = 0;
        if (!ParseNumber(rest.substr(colon + 1), 1, 65535, &port)) {
            *error = "the TCP port must be a number from 1 to 65535, not \"" + rest.substr(colon + 1) + "\"";
            return false;
        }
        uri->tcpPort = static_cast<unsigned short>(port);
    }
    if (host.empty()) {
        *error = "tcp:// needs a host, e.g. tcp://192.168.1.50 or tcp://printer.local:9100";
        return false;
    }
    // A colon left in the host (from "a:b:9100") or a bracketed IPv6 literal is refused here, as
    // are path, query and user-info characters.
    for (char c : host)
        if (c == '/' || c == '?' || c == '@' || c == ':' || c == '[' ||
            std::isspace(static_cast<unsigned char>(c))) {
            *error = "\"" + host + "\" is not a host name or IPv4 address";
            return false;
        }
    uri->host = host;
    return true;
}

bool ParseUsb(const std::string& rest, PortUri* uri, std::string* error) {
    // A leading slash selects the device path form; anything else must be VID:PID.
    if (!rest.empty() && rest[0] == '/') {
        uri->kind = PortUri::Kind::UsbPath;
        uri->path = rest;
        return true;
    }
    const std::size_t colon = rest.find(':');
    // The split is at the first colon, so "1:2:3" leaves "2:3" for the product id, which is
    // refused. vendorId may already be written by then, but result is discarded on failure.
    if (colon != std::string::npos && ParseHexId(rest.substr(0, colon), &uri->vendorId) &&
        ParseHexId(rest.substr(colon + 1), &uri->productId)) {
        uri->kind = PortUri::Kind::UsbIds;
        return true;
    }
    *error = "usb: takes a device path (usb:/dev/usb/lp0) or vendor and product ids in "
             "hexadecimal (usb:0483:5743)";
    return false;
}

bool ParsePathKind(const std::string& rest, const char* example, std::string* path,
                   std::string* error) {
    if (rest.empty()) {
        *error = std::string("needs a name, e.g. ") + example;
        return false;
    }
    *path = rest;
    return true;
}

}  // namespace

bool ParsePortUri(const std::string& text, PortUri* uri, std::string* error) {
    // A fresh PortUri, so defaults such as baud 9600 and port 9100 apply, and nothing carries over
    // from *uri.
    PortUri result;
    const std::size_t colon = text.find(':');
    // With no colon, the scheme is empty and falls through to the final message.
    const std::string scheme = Lower(text.substr(0, colon == std::string::npos ? 0 : colon));
    const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    bool ok = false;
    std::string why;
    if (scheme == "tcp") {
        result.kind = PortUri::Kind::Tcp;
        // compare works even when rest is shorter than two characters.
        if (rest.compare(0, 2, "//") != 0)
            why = "tcp ports are written tcp://HOST[:PORT]";
        else
            ok = ParseTcp(rest.substr(2), &result, &why);
    } else if (scheme == "serial") {
        result.kind = PortUri::Kind::Serial;
        ok = ParseSerial(rest, &result, &why);
    } else if (scheme == "usb") {
        // ParseUsb sets kind itself, since it picks between two kinds.
        ok = ParseUsb(rest, &result, &why);
    } else if (scheme == "lpt") {
        result.kind = PortUri::Kind::Lpt;
        ok = ParsePathKind(rest, "lpt:/dev/lp0", &result.path, &why);
    } else if (scheme == "cups") {
        result.kind = PortUri::Kind::Cups;
        ok = ParsePathKind(rest, "cups:Receipt", &result.path, &why);
    } else if (scheme == "file") {
        result.kind = PortUri::Kind::File;
        ok = ParsePathKind(rest, "file:/tmp/ticket.bin", &result.path, &why);
    } else {
        why = "the port must start with tcp://, serial:, usb:, lpt:, cups: or file:";
    }
    if (!ok) {
        *error = "bad port \"" + text + "\": " + why;
        return false;
    }
    *uri = result;
    return true;
}
