#include "printer/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vkprinter.h"
#include "base/DiagnosticLog.h"
#include "base/TextHelpers.h"
#include "base/ThreadLastError.h"
#include "printer/TextEncodingPlatform.h"

namespace {

// char16_t units are in host order; iconv's plain "UTF-16" would expect a byte-order mark.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kHostUtf16 = "UTF-16BE";
#else
constexpr const char* kHostUtf16 = "UTF-16LE";
#endif

// The diagnostics name the source as the wide-character encoding the callers think in.
constexpr const char* kSourceName = "WCHAR_T";

}  // namespace

char* ConvertFromWideChar(const char16_t* text, const char* targetEncoding) {
    if (!text || !targetEncoding) return nullptr;
    iconv_t descriptor = iconv_open(targetEncoding, kHostUtf16);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        ThreadLastError::Set(VK_ERR_ENCODING,
                             std::string("this system cannot convert text to ") + targetEncoding);
        return nullptr;
    }

    const std::size_t units = WideLength(text);
    // Four output bytes per unit cover UTF-8 (3 per unit, 4 per surrogate pair) and GBK (2),
    // and the spare four keep a zero after the text, so one iconv call always has room.
    const std::size_t outputSize = units <= (SIZE_MAX - 4) / 4 ? 4 * units + 4 : 0;
    char* work = outputSize ? static_cast<char*>(std::calloc(outputSize, 1)) : nullptr;
    if (!work) {
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        iconv_close(descriptor);
        return nullptr;
    }

    char* input = const_cast<char*>(reinterpret_cast<const char*>(text));
    std::size_t inputLeft = 2 * units;
    char* output = work;
    std::size_t outputLeft = outputSize;
    // Both targets are stateless, so no flushing call follows.
    std::size_t converted = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);

    char* result = nullptr;
    if (converted == static_cast<std::size_t>(-1)) {
        const int error = errno;
        DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                             "iconv failed to convert str from %s to %s. errno %d\r\n", kSourceName,
                             targetEncoding, error);
        const std::size_t at = (2 * units - inputLeft) / 2;
        ThreadLastError::Set(
            VK_ERR_ENCODING,
            (error == EILSEQ || error == EINVAL
                 ? "the text cannot be converted to " + std::string(targetEncoding) +
                       ": character " + std::to_string(at + 1) + " has no form in it"
                 : "the text cannot be converted to " + std::string(targetEncoding)));
    } else if (inputLeft != 0) {
        DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                             "iconv incomplete convert str from %s to %s. srcbyteslen:%d "
                             "inbytesleft: %d",
                             kSourceName, targetEncoding, static_cast<int>(2 * units),
                             static_cast<int>(inputLeft));
        ThreadLastError::Set(VK_ERR_ENCODING, "the text cannot be converted to " +
                                                  std::string(targetEncoding) + " completely");
    } else {
        result = DuplicateString(work);
        if (!result) ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
    }
    std::free(work);
    iconv_close(descriptor);
    return result;
}

char* ConvertUtf8ToGbk(const char* text) {
    iconv_t descriptor = iconv_open("GBK", "UTF-8");
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        ThreadLastError::Set(VK_ERR_ENCODING, "this system cannot convert text to GBK");
        return nullptr;
    }
    // GBK never takes more bytes than UTF-8 for the same character; one spare zero byte.
    const std::size_t length = std::strlen(text);
    char* work = static_cast<char*>(std::calloc(length + 1, 1));
    if (!work) {
        ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        iconv_close(descriptor);
        return nullptr;
    }
    char* input = const_cast<char*>(text);
    std::size_t inputLeft = length;
    char* output = work;
    std::size_t outputLeft = length;
    if (iconv(descriptor, &input, &inputLeft, &output, &outputLeft) == static_cast<std::size_t>(-1)) {
        // Only a character GBK lacks can stop a conversion of valid UTF-8 here.
        std::size_t character = 1;
        for (const char* p = text; p < input; ++p)
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++character;
        ThreadLastError::Set(VK_ERR_ENCODING, "the text cannot be converted to GBK: character " +
                                                  std::to_string(character) + " has no form in it");
        std::free(work);
        work = nullptr;
    }
    iconv_close(descriptor);
    return work;
}
