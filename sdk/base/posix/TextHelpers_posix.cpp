/*
 * Converts between UTF-16 and the process locale's multibyte encoding with the C library's
 * restartable wcrtomb and mbrtowc, building the result in a std::string or std::u16string and
 * copying it to a malloc block at the end. When the locale's codeset is plain ASCII, both
 * directions skip conversion and map units to bytes one to one (Latin-1). An allocation failure
 * while building is caught and returned as null.
 */
#include "base/TextHelpers.h"

#include <langinfo.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "base/TextHelpersDetail.h"

using TextHelpersDetail::AppendUtf16;
using TextHelpersDetail::CopyToMalloc;

namespace {

bool LocaleIsPlainC() {
    const char* codeset = nl_langinfo(CODESET);
    // nl_langinfo names the plain C locale's codeset ANSI_X3.4-1968; a null answer is treated the
    // same way.
    return codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

}  // namespace

char* NarrowFromWideChar(const char16_t* text) {
    if (!text) return nullptr;
    try {
        const std::size_t n = WideLength(text);
        std::string out;
        out.reserve(n + 1);
        if (LocaleIsPlainC()) {
            for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(text[i] & 0xFF));
            return CopyToMalloc(out);
        }
        std::mbstate_t state{};
        char bytes[MB_LEN_MAX];
        for (std::size_t i = 0; i < n; ++i) {
            char32_t codePoint = text[i];
            // A high surrogate followed by a low one is joined, e.g. D83D DE00 gives 0x1F600; a
            // lone surrogate goes to wcrtomb as it stands.
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < n &&
                text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            std::size_t produced = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
            if (produced == static_cast<std::size_t>(-1)) {
                // After a failed conversion the shift state is undefined, so it is reset before
                // the next unit.
                state = std::mbstate_t{};
                out.push_back('?');
            } else {
                out.append(bytes, produced);
            }
        }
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
        out.reserve(m + 1);
        if (LocaleIsPlainC()) {
            for (std::size_t i = 0; i < m; ++i)
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            return CopyToMalloc(out);
        }
        std::mbstate_t state{};
        std::size_t i = 0;
        while (i < m) {
            wchar_t wide = 0;
            std::size_t used = std::mbrtowc(&wide, text + i, m - i, &state);
            // An invalid sequence (-1) and one cut off at the end (-2) both consume one byte and
            // emit U+FFFD, then decoding resumes at the next byte.
            if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
                state = std::mbstate_t{};
                AppendUtf16(out, 0xFFFD);
                ++i;
                continue;
            }
            // Zero means a null character was decoded; the loop ends there.
            if (used == 0) break;
            AppendUtf16(out, static_cast<char32_t>(wide));
            i += used;
        }
        return CopyToMalloc(out);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

