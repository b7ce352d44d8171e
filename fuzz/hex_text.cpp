// The Cmd page's hexadecimal parser against a plain model of its rule, on text that ends
// exactly where the input ends (a read or write past it is caught by AddressSanitizer).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "HexText.h"

namespace {

int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Pairs of digits make bytes; anything else between pairs is skipped; a non-digit after the
// first digit of a pair makes that digit a byte of its own (the non-digit is dropped), and
// so does a digit left alone at the end.
std::vector<unsigned char> Model(const unsigned char* text, std::size_t length) {
    std::vector<unsigned char> bytes;
    int pending = -1;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = DigitValue(text[i]);
        if (pending < 0) {
            pending = digit;
            continue;
        }
        bytes.push_back(static_cast<unsigned char>(digit < 0 ? pending : pending * 16 + digit));
        pending = -1;
    }
    if (pending >= 0) bytes.push_back(static_cast<unsigned char>(pending));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) std::memcpy(text.get(), data, size);
    std::unique_ptr<unsigned char[]> output(new unsigned char[size ? size : 1]);
    const int count = parseHexText(text.get(), static_cast<int>(size), output.get());
    const std::vector<unsigned char> expected = Model(data, size);
    if (count != static_cast<int>(expected.size()) ||
        (count > 0 && std::memcmp(output.get(), expected.data(), expected.size()) != 0)) {
        std::abort();
    }
    return 0;
}
