/*
 * Checks that UTF-8 text is well-formed, then returns it in one of the two encodings printers
 * take. For UTF-8 it returns an exact copy; for GBK it uses the platform's conversion. Every
 * refusal is recorded as the thread's last error.
 */
#include "printer/TextEncoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "vkprinter.h"
#include "base/TextHelpers.h"
#include "base/ThreadLastError.h"
#include "printer/TextEncodingPlatform.h"
#include "printer/Utf8Text.h"

char* ConvertFromUtf8(const char* text, const char* targetEncoding) {
    if (!text || !targetEncoding) return nullptr;
    const std::size_t invalidAt = FindInvalidUtf8(text);
    // The offset is reported counting from one, so an invalid first byte reads as byte 1.
    if (invalidAt != kUtf8Valid) {
        ThreadLastError::Set(VK_ERR_ENCODING, "the text is not valid UTF-8: byte " +
                                                  std::to_string(invalidAt + 1) +
                                                  " does not start or continue a character");
        return nullptr;
    }
    // The UTF-8 check runs before the encoding name is checked, so a malformed text with an
    // unknown encoding reports the UTF-8 error.
    const bool toUtf8 = strcasecmp(targetEncoding, "UTF-8") == 0;
    if (!toUtf8 && strcasecmp(targetEncoding, "GBK") != 0) {
        ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, std::string("the printer encoding \"") +
                                                          targetEncoding +
                                                          "\" is neither UTF-8 nor GBK");
        return nullptr;
    }
    // UTF-8 output needs no conversion, since the text has just been shown to be well-formed.
    if (toUtf8) {
        char* copy = DuplicateString(text);
        if (!copy) ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory converting a text");
        return copy;
    }

    return ConvertUtf8ToGbk(text);
}
