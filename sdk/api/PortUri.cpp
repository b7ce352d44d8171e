#include "api/PortUri.h"

#include <cstdio>
#include <cstring>

namespace {

// One byte of the target array is kept for the terminating zero that SetTarget writes after the
// text.
constexpr std::size_t kTargetLimit = VK_PORT_URI_TARGET_SIZE - 1;
// Beyond this a quoted text is cut: a sentence must stay a sentence whatever was passed.
constexpr std::size_t kQuoteLimit = 200;

const char kSchemes[] = "the port must start with tcp://, serial:, usb:, lpt:, cups: or file:";

// Only A to Z change, so bytes of UTF-8 sequences and the current locale play no part.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range also shuts out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 fall outside every lead range, so two-byte overlong forms are refused. E0 A0 80 is
    // 3 bytes, E0 80 80 is 0 (overlong), ED A0 80 is 0 (a surrogate), F4 90 80 80 is 0 (past
    // U+10FFFF).
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, so no byte past the end is
    // read.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    std::size_t at = 0;
    // The limit is checked before each character, so a multi-byte character starting just under
    // 200 is kept whole and the quote may run up to three bytes past it.
    while (at < text.size() && at < kQuoteLimit) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8Length(text, at);
        // Invalid UTF-8, control bytes and DEL come out as \xHH one byte at a time: a newline in
        // a\nb prints as a\x0Ab.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
            ++at;
        } else {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted.append(text, at, length);
            at += length;
        }
    }
    if (at < text.size()) quoted += "...";
    return quoted + "\"";
}

// %HH as the byte HH; a '%' without two hexadecimal digits stays as written. False for %00,
// which no C text can carry.
bool Decode(const std::string& text, std::string* decoded, std::string* reason) {
    // Each %HH is decoded once and its result never looked at again: %2541 gives %41, not A. 50%
    // and %zz stay as written, and COM%31 gives COM1.
    decoded->clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        // at + 2 < size makes sure both digits exist, so a '%' in the last two places stays a
        // plain '%'.
        const int high = at + 2 < text.size() && text[at] == '%' ? HexValue(text[at + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[at + 2]) : -1;
        if (low < 0) {
            *decoded += text[at];
            continue;
        }
        if (high == 0 && low == 0) {
            *reason = "%00 (a zero byte) cannot be part of a name";
            return false;
        }
        *decoded += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return true;
}

// A decimal number within [low, high]: digits only, any number of leading zeros.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
    if (text.empty()) return false;
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        // Stopping as soon as the number passes high keeps it far from long long's limit, since
        // every high used here is at most 2147483647. The value is stored even when below low: 4
        // against 5 to 8 stores 4 and returns false.
        if (number > high) return false;
    }
    *value = number;
    return number >= low;
}

// 1 to 4 hexadecimal digits, with or without 0x.
bool ParseHexId(std::string text, unsigned short* value) {
    // A bare 0x is too short to strip and then fails on the x; 0483 gives 0x0483, and at most four
    // digits always fit an unsigned short.
    if (text.size() > 2 && text[0] == '0' && LowerAscii(text[1]) == 'x') text.erase(0, 2);
    if (text.empty() || text.size() > 4) return false;
    unsigned number = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return false;
        number = number * 16 + static_cast<unsigned>(digit);
    }
    *value = static_cast<unsigned short>(number);
    return true;
}

bool SetTarget(const std::string& text, VKPortUri* fields, std::string* reason) {
    // The text can hold no zero byte: a C string ends at the first one, and Decode refuses %00.
    if (text.size() > kTargetLimit) {
        *reason = "the name is longer than " + std::to_string(kTargetLimit) + " bytes";
        return false;
    }
    std::memcpy(fields->target, text.data(), text.size());
    fields->target[text.size()] = '\0';
    return true;
}

// One table per serial setting: the word in the URI and the number Port_OpenCom takes.
struct Word {
    const char* word;
    int value;
};
const Word kParity[] = {{"none", VK_PARITY_NONE}, {"odd", VK_PARITY_ODD}, {"even", VK_PARITY_EVEN},
                        {"mark", VK_PARITY_MARK}, {"space", VK_PARITY_SPACE}};
const Word kStopBits[] = {{"1", VK_STOPBITS_ONE}, {"1.5", VK_STOPBITS_ONE_AND_HALF}, {"2", VK_STOPBITS_TWO}};
// rts is a second spelling of rtscts, and List shows both.
const Word kFlow[] = {{"none", VK_FLOW_NONE}, {"xon", VK_FLOW_XONXOFF}, {"rtscts", VK_FLOW_RTSCTS},
                      {"rts", VK_FLOW_RTSCTS}};

template <std::size_t N>
bool LookUp(const Word (&words)[N], const std::string& word, int* value) {
    // The word is lower-cased first, so EVEN and Even both find even; stop bits are matched as
    // text, so 1.5 must be written exactly so.
    for (const Word& entry : words)
        if (Lower(word) == entry.word) {
            *value = entry.value;
            return true;
        }
    return false;
}

template <std::size_t N>
std::string List(const Word (&words)[N]) {
    std::string text;
    // Joins the words with '|', giving none|odd|even|mark|space for parity.
    for (const Word& entry : words) text += (text.empty() ? "" : "|") + std::string(entry.word);
    return text;
}

// key is lower-case; the sentences name it as the text wrote it (data or databits ...).
bool ParseSerialSetting(const std::string& key, const std::string& value, VKPortUri* fields,
                        std::string* reason) {
    long long number = 0;
    // Every key writes its own field, so a repeated key keeps its last value: baud=9600&baud=19200
    // gives 19200.
    if (key == "baud") {
        if (ParseNumber(value, 1, 2147483647, &number)) return fields->baud = static_cast<int>(number), true;
        *reason = "baud must be a number from 1 to 2147483647, not " + Quoted(value);
    } else if (key == "data" || key == "databits") {
        if (ParseNumber(value, 5, 8, &number)) return fields->dataBits = static_cast<int>(number), true;
        *reason = key + " (data bits) must be 5, 6, 7 or 8, not " + Quoted(value);
    } else if (key == "parity") {
        if (LookUp(kParity, value, &fields->parity)) return true;
        *reason = "parity must be " + List(kParity) + ", not " + Quoted(value);
    } else if (key == "stop" || key == "stopbits") {
        if (LookUp(kStopBits, value, &fields->stopBits)) return true;
        *reason = key + " (stop bits) must be " + List(kStopBits) + ", not " + Quoted(value);
    } else if (key == "flow") {
        if (LookUp(kFlow, value, &fields->flow)) return true;
        *reason = "flow must be " + List(kFlow) + ", not " + Quoted(value);
    } else {
        *reason = "unknown serial setting " + Quoted(key) +
                  " (known: baud, data, databits, parity, stop, stopbits, flow)";
    }
    return false;
}

bool ParseSerial(const std::string& rest, VKPortUri* fields, std::string* reason) {
    const std::size_t question = rest.find('?');
    std::string device;
    // The device is what comes before the first '?', split before decoding, so %3F stays part of
    // the name.
    if (!Decode(rest.substr(0, question), &device, reason)) return false;
    if (device.empty()) {
        *reason = "serial: needs a device, e.g. serial:/dev/ttyUSB0 (no serial device given)";
        return false;
    }
    if (!SetTarget(device, fields, reason)) return false;
    // Defaults are set before any setting is read, so a setting the text leaves out stays at 9600
    // baud, 8 data bits, no parity, one stop bit and no flow control.
    fields->baud = 9600;
    fields->dataBits = 8;
    fields->parity = VK_PARITY_NONE;
    fields->stopBits = VK_STOPBITS_ONE;
    fields->flow = VK_FLOW_NONE;
    // A lone '?' adds no setting.
    if (question == std::string::npos || question + 1 == rest.size()) return true;
    std::size_t at = question + 1;
    while (true) {
        const std::size_t amp = rest.find('&', at);
        // Pairs split at each '&' and at the first '=' of each: a doubled or trailing '&' yields
        // an empty pair, which is refused, and an empty value fails the setting's own check.
        // serial:COM3?baud=115200&parity=even gives target COM3, baud 115200, parity even.
        const std::string pair = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            *reason = "serial setting " + Quoted(pair) + " is not KEY=VALUE";
            return false;
        }
        std::string key, value;
        if (!Decode(pair.substr(0, equals), &key, reason) || !Decode(pair.substr(equals + 1), &value, reason) ||
            !ParseSerialSetting(Lower(key), value, fields, reason))
            return false;
        if (amp == std::string::npos) return true;
        at = amp + 1;
    }
}

// The inside of "[...]": an IPv6 address (hexadecimal groups, "::", a dotted IPv4 tail), with
// an optional zone written %25ZONE as in URIs (fe80::1%25eth0); given as "fe80::1%eth0".
bool ParseIpv6Literal(const std::string& inside, std::string* host) {
    const std::size_t percent = inside.find('%');
    const std::string address = inside.substr(0, percent);
    int colons = 0;
    for (char c : address) {
        if (c == ':') ++colons;
        else if (HexValue(c) < 0 && c != '.') return false;
    }
    // A character check only: hexadecimal digits, ':' and '.', at least two colons and at most 45
    // characters; the layout of the groups is not examined.
    if (colons < 2 || address.size() > 45) return false;
    *host = address;
    if (percent == std::string::npos) return true;
    // The zone must be written %25 and must not be empty; it is stored after a single '%', so
    // fe80::1%25eth0 becomes fe80::1%eth0.
    if (inside.compare(percent, 3, "%25") != 0 || inside.size() == percent + 3) return false;
    const std::string zone = inside.substr(percent + 3);
    for (char c : zone)
        if (!(HexValue(c) >= 0 || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z') || std::strchr("._-~", c)))
            return false;
    *host += "%" + zone;
    return true;
}

bool ParseTcp(const std::string& rest, VKPortUri* fields, std::string* reason) {
    std::string authority = rest;
    while (!authority.empty() && authority.back() == '/') authority.pop_back();
    std::string host = authority;
    fields->tcpPort = 9100;
    // [IPv6]: the brackets keep the address's colons apart from the port's.
    std::size_t colon = authority.rfind(':');
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        std::string address;
        // The || stops at a missing ']' before substr is reached; after ']' only the end of the
        // text or ':' may follow, so [::1]x is refused and [fe80::1]:631 gives port 631.
        if (close == std::string::npos || !ParseIpv6Literal(authority.substr(1, close - 1), &address) ||
            (close + 1 < authority.size() && authority[close + 1] != ':')) {
            *reason = Quoted(authority.substr(0, close == std::string::npos ? authority.size() : close + 1)) +
                      " is not an IPv6 address in brackets, e.g. [fe80::1] or [fe80::1%25eth0]";
            return false;
        }
        colon = close + 1 < authority.size() ? close + 1 : std::string::npos;
        if (colon != std::string::npos) {
            const std::string portText = authority.substr(colon + 1);
            long long port = 0;
            if (!portText.empty() && !ParseNumber(portText, 1, 65535, &port)) {
                *reason = "the TCP port must be a number from 1 to 65535, not " + Quoted(portText);
                return false;
            }
            if (!portText.empty()) fields->tcpPort = static_cast<unsigned short>(port);
        }
        return SetTarget(address, fields, reason);
    }
    // The first and last ':' differ only when there are two or more: fe80::1 is refused with a
    // bracketed suggestion, and a text over 45 characters gets ::1 in its place.
    if (authority.find(':') != colon) {
        *reason = Quoted(authority) + " has more than one ':': an IPv6 address goes in brackets, e.g. tcp://[" +
                  (authority.size() <= 45 ? authority : std::string("::1")) + "]:9100";
        return false;
    }
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        const std::string portText = authority.substr(colon + 1);
        long long port = 0;
        if (!portText.empty() && !ParseNumber(portText, 1, 65535, &port)) {
            *reason = "the TCP port must be a number from 1 to 65535, not " + Quoted(portText);
            return false;
        }
        if (!portText.empty()) fields->tcpPort = static_cast<unsigned short>(port);
    }
    if (host.empty()) {
        *reason = "tcp:// needs a host, e.g. tcp://192.168.1.50 or tcp://printer.local:9100 (no host given)";
        return false;
    }
    // The host is not percent-decoded; it is refused if it holds any of / ? @ [ ], a space, a
    // control byte or DEL.
    for (char c : host)
        if (std::strchr("/?@:[]", c) || static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            *reason = Quoted(host) + " is not a host name or IPv4 address";
            return false;
        }
    return SetTarget(host, fields, reason);
}

const char kUsbForms[] =
    "usb: takes a device path (usb:/dev/usb/lp0) or vendor and product ids in hexadecimal "
    "(usb:0483:5743)";

bool ParseUsb(const std::string& rest, VKPortUri* fields, std::string* reason) {
    std::string text;
    if (!Decode(rest, &text, reason)) return false;
    // A leading slash or backslash marks a device path; anything else must be two hexadecimal ids
    // around the first ':'.
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) {
        fields->kind = VK_PORT_USB;
        return SetTarget(text, fields, reason);
    }
    const std::size_t colon = text.find(':');
    // ParseHexId may store a vendor id before the product id fails; that touches only the local
    // result, which Parse drops on failure.
    if (colon != std::string::npos && ParseHexId(text.substr(0, colon), &fields->vendorId) &&
        ParseHexId(text.substr(colon + 1), &fields->productId)) {
        fields->kind = VK_PORT_USB_ID;
        // The target is rebuilt from the parsed ids in one fixed form: usb:483:5743 gives
        // VID:0x0483,PID:0x5743.
        std::snprintf(fields->target, sizeof fields->target, "VID:0x%04X,PID:0x%04X",
                      static_cast<unsigned>(fields->vendorId), static_cast<unsigned>(fields->productId));
        return true;
    }
    *reason = kUsbForms;
    return false;
}

bool ParseName(const std::string& rest, VKPortUri* fields, std::string* reason) {
    std::string name;
    // lpt, cups and file share this parser: the decoded rest becomes the target with no further
    // check.
    return Decode(rest, &name, reason) && SetTarget(name, fields, reason);
}

struct Scheme {
    const char* name;
    int kind;
    const char* needs;  // what the text must hold after the scheme
};
// The scheme's kind is taken from here; only usb can change it afterwards, to VK_PORT_USB_ID.
const Scheme kSchemeTable[] = {
    {"tcp", VK_PORT_TCP, "tcp ports are written tcp://HOST[:PORT]"},
    {"serial", VK_PORT_SERIAL, "serial: needs a device, e.g. serial:/dev/ttyUSB0"},
    {"usb", VK_PORT_USB, kUsbForms},
    {"lpt", VK_PORT_LPT, "lpt: needs a name, e.g. lpt:/dev/lp0"},
    {"cups", VK_PORT_CUPS, "cups: needs a queue name, e.g. cups:Receipt"},
    {"file", VK_PORT_FILE, "file: needs a name, e.g. file:/tmp/ticket.bin"},
};

}  // namespace

namespace PortUri {

bool Parse(const char* text, VKPortUri* fields, std::string* reason) {
    // text must not be null: it is copied into a std::string straight away.
    const std::string uri = text;
    const std::size_t colon = uri.find(':');
    // The first ':' ends the scheme, so C:\x reads as an unknown kind c, and :x as no scheme at
    // all.
    if (colon == std::string::npos || colon == 0) {
        *reason = std::string("not a port address: ") + kSchemes;
        return false;
    }
    const std::string name = Lower(uri.substr(0, colon));
    const std::string rest = uri.substr(colon + 1);
    const Scheme* scheme = nullptr;
    for (const Scheme& entry : kSchemeTable)
        if (name == entry.name) scheme = &entry;
    if (!scheme) {
        *reason = std::string(kSchemes) + " (unknown port kind " + Quoted(uri.substr(0, colon)) + ")";
        return false;
    }
    if (rest.empty()) {
        *reason = std::string("not a port address: ") + scheme->needs;
        return false;
    }
    // Built aside so a refused text leaves the caller's fields as they were.
    VKPortUri result{};
    result.kind = scheme->kind;
    bool ok = false;
    switch (scheme->kind) {
        case VK_PORT_TCP:
            // Only tcp needs the two slashes; serial:, usb: and the others take what follows the
            // colon directly.
            if (rest.compare(0, 2, "//") != 0)
                *reason = scheme->needs;
            else
                ok = ParseTcp(rest.substr(2), &result, reason);
            break;
        case VK_PORT_SERIAL:
            ok = ParseSerial(rest, &result, reason);
            break;
        case VK_PORT_USB:
            ok = ParseUsb(rest, &result, reason);
            break;
        default:
            ok = ParseName(rest, &result, reason);
            break;
    }
    // reason is written only on a refusal.
    if (ok) *fields = result;
    return ok;
}

std::string Refusal(const char* text, const std::string& reason) {
    // Refusal("foo", r) gives bad port "foo": r, the text passing through Quoted like every other
    // echo.
    return "bad port " + Quoted(text) + ": " + reason;
}

}  // namespace PortUri
