/*
 * Parses and prints the hex byte strings of test tables: Hex gathers digits two at a time while
 * skipping whitespace, and ToHex writes each byte as two uppercase digits with single spaces
 * between them.
 */
#include "HexBytes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        // Whitespace may fall even inside a pair, since digits carry across it: "1 B" gives 0x1B.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit in \"" + text + "\"");
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<unsigned char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    // A leftover single digit, as in "1B 6", throws instead of being dropped.
    if (!digits.empty()) throw std::invalid_argument("odd number of hex digits in \"" + text + "\"");
    return bytes;
}

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::string ToHex(const Bytes& bytes) {
    std::string text;
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty()) text.push_back(' ');
        text += pair;
    }
    return text;
}
