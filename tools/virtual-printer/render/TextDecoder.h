// Turns the text bytes of a print stream into characters: single bytes in code page 437
// outside multi-byte mode; in multi-byte mode GBK pairs or UTF-8 sequences, as the encoding
// command chose.
#ifndef VK_RENDER_TEXTDECODER_H
#define VK_RENDER_TEXTDECODER_H

#include <cstddef>
#include <cstdint>

enum class TextEncoding { SingleByte, Gbk, Utf8 };

struct DecodedCharacter {
    enum class Status { Character, NeedMore, Invalid } status = Status::Invalid;
    char32_t codePoint = 0;
    std::size_t length = 1;  // bytes used (for Invalid: bytes to skip)
};

class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // The character at `bytes` (at least one byte available, the first one 20 hex or above).
    DecodedCharacter Next(const std::uint8_t* bytes, std::size_t available, TextEncoding encoding);

private:
    void* gbk_;  // iconv descriptor
};

#endif
