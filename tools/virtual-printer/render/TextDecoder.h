// Turns the text bytes of a print stream into characters: single bytes in the code page ESC t
// chose (437 until then) outside multi-byte mode; in multi-byte mode GBK pairs or UTF-8
// sequences, as the encoding command chose. The code pages come from iconv, never from the
// SDK's tables, so the paper checks them.
#ifndef VK_RENDER_TEXTDECODER_H
#define VK_RENDER_TEXTDECODER_H

#include <cstddef>
#include <cstdint>
#include <string>

enum class TextEncoding { SingleByte, Gbk, Utf8 };

struct DecodedCharacter {
    enum class Status { Character, NeedMore, Invalid } status = Status::Invalid;
    char32_t codePoint = 0;
    std::size_t length = 1;  // bytes used (for Invalid: bytes to skip)
};

// Appends codePoint to out as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // The character at `bytes` (at least one byte available, the first one 20 hex or above).
    DecodedCharacter Next(const std::uint8_t* bytes, std::size_t available, TextEncoding encoding);

    // ESC t n with the common numbering (0 PC437, 2 PC850, ... 16 WPC1252, ... 51 WPC1257).
    // False, keeping the page, for a number this printer does not have.
    bool SelectCodePage(int number);

private:
    void* gbk_;  // iconv descriptor
    char32_t singleByteHigh_[128];  // bytes 80..FF of the selected page; 0: undefined
};

#endif
