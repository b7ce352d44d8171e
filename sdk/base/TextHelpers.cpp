/*
 * Holds the platform-independent text pieces: encoding one code point as UTF-16, counting UTF-16
 * units and copying a byte string into a calloc block.
 */
#include "base/TextHelpers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/TextHelpersDetail.h"

namespace TextHelpersDetail {

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    // Values UTF-16 cannot carry fall back to U+FFFD, so every append produces well-formed UTF-16.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        // Example: U+1F600 minus 0x10000 is 0xF600; its high ten bits 0x3D give D83D and its low
        // ten bits 0x200 give DE00.
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

}  // namespace TextHelpersDetail

std::size_t WideLength(const char16_t* text) {
    std::size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

char* DuplicateString(const char* s) {
    if (!s) return nullptr;
    const std::size_t n = std::strlen(s);
    // calloc zeroes the block, so the terminator that the n-byte memcpy leaves out is already in
    // place.
    auto* copy = static_cast<char*>(std::calloc(n + 1, 1));
    if (!copy) return nullptr;
    std::memcpy(copy, s, n);
    return copy;
}
