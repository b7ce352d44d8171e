// The rules per symbology, one row each in kRules, as the printers' GS k command and the label
// barcode command define the data: digits and lengths with check digits verified where the
// symbology has one, the character sets of the alphanumeric symbologies, Codabar's start and
// stop characters and Code 128's code-set selectors.
#include "printer/BarcodeData.h"

#include <cstring>
#include <initializer_list>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The data as a person would type it back, cut short when long.
std::string Shown(const std::string& data) {
    static const char kHex[] = "0123456789ABCDEF";
    constexpr std::size_t kLongest = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < data.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text + (data.size() > kLongest ? "...\"" : "\"");
}

std::string Character(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    return "byte " + std::to_string(byte);
}

bool Refuse(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

// Digits only, in one of the lengths given; names what is wrong otherwise.
bool DigitsOfLength(const char* name, const std::string& data, std::initializer_list<std::size_t> lengths,
                    const char* lengthWords, std::string* reason) {
    const std::string takes = std::string(name) + " takes " + lengthWords;
    if (data.empty()) return Refuse(reason, takes + "; the data is empty");
    for (char c : data) {
        if (IsDigit(c)) continue;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return Refuse(reason, takes + "; " + Shown(data) +
                                  (letter ? " has letters" : " has " + Character(c) + ", not a digit"));
    }
    for (std::size_t length : lengths)
        if (data.size() == length) return true;
    return Refuse(reason, takes + "; " + Shown(data) + " has " + std::to_string(data.size()));
}

// The UPC/EAN check digit of the digits given (without it): weights 3 and 1 from the right.
char CheckDigit(const std::string& digits) {
    int sum = 0;
    int weight = 3;
    for (auto c = digits.rbegin(); c != digits.rend(); ++c) {
        sum += (*c - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool CheckDigitMatches(const char* name, const std::string& data, const std::string& body,
                       char given, std::string* reason) {
    const char expected = CheckDigit(body);
    if (given == expected) return true;
    return Refuse(reason, std::string(name) + " check digit of " + Shown(data) + " is " + given +
                              ", but the digits before it give " + expected);
}

// The check digit is optional: when present it must be right.
bool WithOptionalCheckDigit(const char* name, const std::string& data, std::size_t withoutCheck,
                            const char* lengthWords, std::string* reason) {
    if (!DigitsOfLength(name, data, {withoutCheck, withoutCheck + 1}, lengthWords, reason))
        return false;
    if (data.size() == withoutCheck) return true;
    return CheckDigitMatches(name, data, data.substr(0, withoutCheck), data.back(), reason);
}

bool UpcA(const std::string& data, BarcodeCommand, std::string* reason) {
    return WithOptionalCheckDigit("UPC-A", data, 11, "11 or 12 digits", reason);
}

bool Ean13(const std::string& data, BarcodeCommand, std::string* reason) {
    return WithOptionalCheckDigit("EAN-13", data, 12, "12 or 13 digits", reason);
}

bool Ean8(const std::string& data, BarcodeCommand, std::string* reason) {
    return WithOptionalCheckDigit("EAN-8", data, 7, "7 or 8 digits", reason);
}

// The UPC-A number (number system 0, 11 digits) that six UPC-E digits stand for.
std::string ExpandUpcE(const std::string& six) {
    const std::string& d = six;
    switch (d[5]) {
    case '0': case '1': case '2': return "0" + d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
    case '3': return "0" + d.substr(0, 3) + "00000" + d.substr(3, 2);
    case '4': return "0" + d.substr(0, 4) + "00000" + d[4];
    default: return "0" + d.substr(0, 5) + "0000" + d[5];
    }
}

// UPC-E: the six digits of the symbol; with the number system 0 in front (7); with the check
// digit too (8); or the UPC-A number it shortens, without (11) or with (12) its check digit,
// which must be one that UPC-E can shorten.
bool UpcE(const std::string& data, BarcodeCommand, std::string* reason) {
    const char* name = "UPC-E";
    if (!DigitsOfLength(name, data, {6, 7, 8, 11, 12}, "6, 7, 8, 11 or 12 digits", reason))
        return false;
    if (data.size() > 6 && data[0] != '0')
        return Refuse(reason, "UPC-E of " + std::to_string(data.size()) +
                                  " digits starts with the number system 0; " + Shown(data) +
                                  " starts with " + data[0]);
    if (data.size() <= 8) {
        if (data.size() < 8) return true;
        return CheckDigitMatches(name, data, ExpandUpcE(data.substr(1, 6)), data[7], reason);
    }
    const std::string number = data.substr(0, 11);
    bool shortens = false;
    // Every six-digit form whose expansion is this number: try each shortening rule.
    const std::string m = number.substr(1, 5), p = number.substr(6, 5);
    const std::string candidates[] = {m.substr(0, 2) + p.substr(2, 3) + m[2],
                                      m.substr(0, 3) + p.substr(3, 2) + "3",
                                      m.substr(0, 4) + p[4] + "4", m + p[4]};
    for (const std::string& six : candidates) shortens = shortens || ExpandUpcE(six) == number;
    if (!shortens)
        return Refuse(reason, "UPC-E cannot shorten the UPC-A number " + Shown(number) +
                                  ": print it as UPC-A");
    if (data.size() == 11) return true;
    return CheckDigitMatches(name, data, number, data[11], reason);
}

bool Code39(const std::string& data, BarcodeCommand, std::string* reason) {
    static const char kSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";
    if (data.empty()) return Refuse(reason, "Code 39 data is empty");
    // '*' is the start and stop character: either at both ends or nowhere.
    std::string body = data;
    if (data.front() == '*' || data.back() == '*') {
        if (data.size() < 2 || data.front() != '*' || data.back() != '*')
            return Refuse(reason, "Code 39 data " + Shown(data) +
                                      " has '*' (the start and stop character) at one end only");
        body = data.substr(1, data.size() - 2);
        if (body.empty()) return Refuse(reason, "Code 39 data " + Shown(data) + " has no characters");
    }
    for (char c : body) {
        if (c != '\0' && std::strchr(kSet, c)) continue;
        const bool lower = c >= 'a' && c <= 'z';
        return Refuse(reason, "Code 39 takes 0-9, A-Z, space and - . $ / + %; " + Shown(data) +
                                  " has " + Character(c) + (lower ? " (lower case)" : ""));
    }
    return true;
}

bool Itf(const std::string& data, BarcodeCommand, std::string* reason) {
    if (!DigitsOfLength("ITF", data, {data.size()}, "an even number of digits", reason))
        return false;
    if (data.size() % 2 == 0) return true;
    return Refuse(reason, "ITF takes an even number of digits; " + Shown(data) + " has " +
                              std::to_string(data.size()));
}

bool Codabar(const std::string& data, BarcodeCommand, std::string* reason) {
    static const char kData[] = "0123456789-$:/.+";
    static const char kStartStop[] = "ABCDabcd";
    if (data.size() < 3)
        return Refuse(reason, "Codabar takes a start character A-D, data and a stop character A-D; " +
                                  (data.empty() ? std::string("the data is empty")
                                                : Shown(data) + " is too short"));
    const char ends[] = {data.front(), data.back()};
    for (char c : ends)
        if (!std::strchr(kStartStop, c))
            return Refuse(reason, "Codabar starts and stops with one of A, B, C, D; " + Shown(data) +
                                      (c == ends[0] && c != data.back() ? " starts" : " stops") +
                                      " with " + Character(c));
    for (std::size_t i = 1; i + 1 < data.size(); ++i)
        if (data[i] == '\0' || !std::strchr(kData, data[i]))
            return Refuse(reason, "Codabar takes 0-9 and - $ : / . + between its start and stop; " +
                                      Shown(data) + " has " + Character(data[i]));
    return true;
}

bool AsciiOnly(const char* name, const std::string& data, std::string* reason) {
    if (data.empty()) return Refuse(reason, std::string(name) + " data is empty");
    for (char c : data)
        if (static_cast<unsigned char>(c) > 0x7F)
            return Refuse(reason, std::string(name) + " takes ASCII characters; " + Shown(data) +
                                      " has " + Character(c));
    return true;
}

bool Code93(const std::string& data, BarcodeCommand, std::string* reason) {
    return AsciiOnly("Code 93", data, reason);
}

// GS k Code 128: "{A", "{B", "{C" select a code set, "{S" shifts one character between A and
// B, "{1" to "{4" are FNC1 to FNC4 (only FNC1 in code set C), "{{" is '{' itself (code set B).
// Code set A carries 0x00-0x5F, B 0x20-0x7F, C one value 0-99 per byte. Data without a leading
// selector starts in code set B, as the printers take it.
bool Code128(const std::string& data, BarcodeCommand command, std::string* reason) {
    if (data.empty()) return Refuse(reason, "Code 128 data is empty");
    if (command == BarcodeCommand::Label) return AsciiOnly("Code 128", data, reason);
    char set = 'B';
    bool shifted = false;
    int characters = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        const char active = shifted ? (set == 'A' ? 'B' : 'A') : set;
        if (c == '{') {
            if (i + 1 >= data.size())
                return Refuse(reason, "Code 128 data " + Shown(data) +
                                          " ends in '{' without its code-set selector");
            const char selector = data[++i];
            if (selector == 'A' || selector == 'B' || selector == 'C') {
                set = selector;
                shifted = false;
                continue;
            }
            const bool inC = active == 'C';
            if ((selector == 'S' && !inC) || selector == '1' || ((selector >= '2' && selector <= '4') && !inC)) {
                shifted = selector == 'S';
                continue;
            }
            if (selector == '{' && active == 'B') {
                ++characters;
                shifted = false;
                continue;
            }
            return Refuse(reason, "Code 128 data " + Shown(data) + " has \"{" + std::string(1, selector) +
                                      "\", which code set " + active +
                                      " does not take (selectors: {A {B {C, {S, {1 to {4, {{)");
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool fits = active == 'A' ? byte <= 0x5F : active == 'B' ? (byte >= 0x20 && byte <= 0x7F)
                                                                       : byte <= 99;
        if (!fits)
            return Refuse(reason, std::string("Code 128 code set ") + active + " takes " +
                                      (active == 'A' ? "bytes 0x00-0x5F (upper case and controls)"
                                       : active == 'B' ? "bytes 0x20-0x7F"
                                                       : "byte values 0-99") +
                                      "; " + Shown(data) + " has " + Character(c));
        ++characters;
        shifted = false;
    }
    if (characters == 0)
        return Refuse(reason, "Code 128 data " + Shown(data) + " has no characters after its selectors");
    return true;
}

struct Rule {
    const char* name;
    bool (*check)(const std::string& data, BarcodeCommand command, std::string* reason);
};

// In GS k order: type 65 + row, or row.
constexpr Rule kRules[] = {
    /* 0 */ {"UPC-A", UpcA},
    /* 1 */ {"UPC-E", UpcE},
    /* 2 */ {"EAN-13", Ean13},
    /* 3 */ {"EAN-8", Ean8},
    /* 4 */ {"Code 39", Code39},
    /* 5 */ {"ITF", Itf},
    /* 6 */ {"Codabar", Codabar},
    /* 7 */ {"Code 93", Code93},
    /* 8 */ {"Code 128", Code128},
};
constexpr int kSymbologies = static_cast<int>(sizeof kRules / sizeof kRules[0]);

}  // namespace

int BarcodeSymbology(int type, BarcodeCommand command) {
    if (type >= 0 && type < kSymbologies) return type;
    if (command == BarcodeCommand::Receipt && type >= 65 && type < 65 + kSymbologies) return type - 65;
    return -1;
}

bool CheckBarcodeData(int symbology, const char* data, BarcodeCommand command,
                      std::string* reason) {
    if (symbology < 0 || symbology >= kSymbologies)
        return Refuse(reason, "barcode symbology " + std::to_string(symbology) + " is unknown");
    if (!data) return Refuse(reason, std::string(kRules[symbology].name) + " data is null");
    return kRules[symbology].check(std::string(data), command, reason);
}
