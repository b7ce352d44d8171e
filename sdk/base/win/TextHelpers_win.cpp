#include "base/TextHelpers.h"

#include <windows.h>

#include <clocale>
#include <cstring>
#include <new>
#include <string>

#include "base/TextHelpersDetail.h"

using TextHelpersDetail::CopyToMalloc;

namespace {

// The code page of the C runtime's LC_CTYPE locale, or 0 in the plain "C" locale. char16_t
// is Windows' own wide character, so the texts go to the system converters unchanged.
unsigned LocaleCodePage() { return ___lc_codepage_func(); }

const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

char* NarrowFromWideChar(const char16_t* text) {
    if (!text) return nullptr;
    try {
        const std::size_t n = WideLength(text);
        std::string out;
        const unsigned codePage = LocaleCodePage();
        if (codePage == 0 || n == 0) {
            out.reserve(n);
            for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(text[i] & 0xFF));
            return CopyToMalloc(out);
        }
        // UTF-8 takes no default character; it writes U+FFFD's form for a lone surrogate.
        const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
        const int units = static_cast<int>(n);
        const int needed = WideCharToMultiByte(codePage, 0, AsWide(text), units, nullptr, 0,
                                               fallback, nullptr);
        if (needed <= 0) return nullptr;
        out.resize(static_cast<std::size_t>(needed));
        WideCharToMultiByte(codePage, 0, AsWide(text), units, &out[0], needed, fallback, nullptr);
        return CopyToMalloc(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

char16_t* WideFromNarrow(const char* text) {
    if (!text) return nullptr;
    try {
        const std::size_t m = std::strlen(text);
        std::u16string out;
        const unsigned codePage = LocaleCodePage();
        if (codePage == 0 || m == 0) {
            out.reserve(m);
            for (std::size_t i = 0; i < m; ++i)
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            return CopyToMalloc(out);
        }
        // Without MB_ERR_INVALID_CHARS undecodable bytes become U+FFFD.
        const int bytes = static_cast<int>(m);
        const int needed = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
        if (needed <= 0) return nullptr;
        out.resize(static_cast<std::size_t>(needed));
        MultiByteToWideChar(codePage, 0, text, bytes, reinterpret_cast<wchar_t*>(&out[0]), needed);
        return CopyToMalloc(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
