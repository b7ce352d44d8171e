// Pieces shared by the platforms' locale conversions (TextHelpers_posix, TextHelpers_win).
#ifndef VK_IO_TEXTHELPERSDETAIL_H
#define VK_IO_TEXTHELPERSDETAIL_H

#include <cstdlib>
#include <cstring>
#include <string>

namespace TextHelpersDetail {

// A malloc'd zero-terminated copy of s, or null.
template <typename Unit>
Unit* CopyToMalloc(const std::basic_string<Unit>& s) {
    auto* block = static_cast<Unit*>(std::malloc((s.size() + 1) * sizeof(Unit)));
    if (!block) return nullptr;
    std::memcpy(block, s.data(), s.size() * sizeof(Unit));
    block[s.size()] = 0;
    return block;
}

// Appends a code point as UTF-16; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace TextHelpersDetail

#endif
