#include "printer/TextEncoding.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "vkprinter.h"
#include "base/DiagnosticLog.h"
#include "base/TextHelpers.h"
#include "base/ThreadLastError.h"
#include "printer/TextEncodingPlatform.h"

// Windows has no iconv: code page 936 stands for GBK and CP_UTF8 for UTF-8. char16_t is
// Windows' wide character, so the caller's text goes to the converter as it is. The
// diagnostics and reasons are word for word those of the iconv build.

namespace {

// The diagnostics name the source as the wide-character encoding the callers think in.
constexpr const char* kSourceName = "WCHAR_T";

// The code page of an encoding name as iconv would take it, or 0.
UINT CodePageOf(const char* encoding) {
    if (strcasecmp(encoding, "UTF-8") == 0 || strcasecmp(encoding, "UTF8") == 0) return CP_UTF8;
    if (strcasecmp(encoding, "GBK") == 0 || strcasecmp(encoding, "CP936") == 0) return 936;
    return 0;
}

const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Bytes of units [0, count) in the code page; -1 when one of them has no form there. Never
// substitutes: no best-fit mapping and no default character, as iconv does not either.
int ConvertStrict(UINT codePage, const char16_t* units, int count, char* out, int outSize) {
    if (count == 0) return 0;
    if (codePage == CP_UTF8) {
        const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, AsWide(units), count, out,
                                          outSize, nullptr, nullptr);
        return n > 0 ? n : -1;
    }
    // Code page 936 gives the private-use area the user-defined GBK rows; GBK proper (and
    // iconv) has no such characters, and a printer's font has no glyphs there: one rule on
    // every system, refused.
    if (codePage == 936) {
        for (int i = 0; i < count; ++i)
            if (units[i] >= 0xE000 && units[i] <= 0xF8FF) return -1;
    }
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, AsWide(units), count, out,
                                      outSize, nullptr, &usedDefault);
    // A lone surrogate or a character beyond the code page comes out as the default
    // character; a surrogate pair, which GBK cannot hold, likewise.
    return n > 0 && !usedDefault ? n : -1;
}

// The first unit of the first character of text[0, count) that has no form in the code page.
std::size_t FirstUnconvertible(UINT codePage, const char16_t* text, std::size_t count) {
    char scratch[16];
    for (std::size_t i = 0; i < count;) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < count &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const int width = pair ? 2 : 1;
        if (ConvertStrict(codePage, text + i, width, scratch, sizeof scratch) < 0) return i;
        i += static_cast<std::size_t>(width);
    }
    return count;
}

// Well-formed UTF-8 -> UTF-16 from malloc, or null when memory runs out.
char16_t* WideFromUtf8Checked(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX - 1)) return nullptr;
    auto* wide = static_cast<char16_t*>(std::calloc(length + 1, sizeof(char16_t)));
    if (!wide || length == 0) return wide;
    MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length),
                        reinterpret_cast<wchar_t*>(wide), static_cast<int>(length));
    return wide;
}

// As iconv reports it: a high surrogate that ends the text is an incomplete character
// (EINVAL), anything else an invalid one (EILSEQ).
void ReportUnconvertible(const char* targetEncoding, const char16_t* text, std::size_t units,
                         std::size_t at) {
    const bool incomplete = at + 1 == units && text[at] >= 0xD800 && text[at] <= 0xDBFF;
    DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                         "iconv failed to convert str from %s to %s. errno %d\r\n", kSourceName,
                         targetEncoding, incomplete ? EINVAL : EILSEQ);
    ThreadLastError::Set(VK_ERR_ENCODING, "the text cannot be converted to " +
                                              std::string(targetEncoding) + ": character " +
                                              std::to_string(at + 1) + " has no form in it");
}

}  // namespace

char* ConvertFromWideChar(const char16_t* text, const char* targetEncoding) {
    if (!text || !targetEncoding) return nullptr;
    const UINT codePage = CodePageOf(targetEncoding);
    if (codePage == 0) {
        ThreadLastError::Set(VK_ERR_ENCODING,
                             std::string("this system cannot convert text to ") + targetEncoding);
        return nullptr;
    }
    const std::size_t units = WideLength(text);
    // Four output bytes per unit cover UTF-8 (3 per unit, 4 per surrogate pair) and GBK (2).
    if (units > static_cast<std::size_t>(INT_MAX / 4 - 1)) {
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        return nullptr;
    }
    const int outputSize = static_cast<int>(4 * units + 4);
    char* work = static_cast<char*>(std::calloc(static_cast<std::size_t>(outputSize), 1));
    if (!work) {
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        return nullptr;
    }
    const int written =
        ConvertStrict(codePage, text, static_cast<int>(units), work, outputSize - 4);
    if (written < 0) {
        ReportUnconvertible(targetEncoding, text, units, FirstUnconvertible(codePage, text, units));
        std::free(work);
        return nullptr;
    }
    work[written] = '\0';
    char* result = DuplicateString(work);
    if (!result) ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
    std::free(work);
    return result;
}

char* ConvertUtf8ToGbk(const char* text) {
    // The caller checked the UTF-8, so the wide form has every character.
    char16_t* wide = WideFromUtf8Checked(text);
    if (!wide) {
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        return nullptr;
    }
    const std::size_t units = WideLength(wide);
    const std::size_t length = std::strlen(text);
    // GBK never takes more bytes than UTF-8 for the same character; one spare zero byte.
    char* work = static_cast<char*>(std::calloc(length + 1, 1));
    if (!work) {
        std::free(wide);
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        return nullptr;
    }
    if (ConvertStrict(936, wide, static_cast<int>(units), work, static_cast<int>(length)) < 0 &&
        units != 0) {
        // Count characters, not units, as the iconv build does over the UTF-8 bytes.
        const std::size_t at = FirstUnconvertible(936, wide, units);
        std::size_t character = 1;
        for (std::size_t i = 0; i < at; ++i)
            if (wide[i] < 0xDC00 || wide[i] > 0xDFFF) ++character;
        ThreadLastError::Set(VK_ERR_ENCODING, "the text cannot be converted to GBK: character " +
                                                  std::to_string(character) + " has no form in it");
        std::free(work);
        work = nullptr;
    }
    std::free(wide);
    return work;
}
