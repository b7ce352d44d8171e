// Checking that bytes are well-formed UTF-8 before they reach a printer, which would print
// garbage (or stall in a multi-byte sequence) for anything else.
#ifndef VK_PRINTER_UTF8TEXT_H
#define VK_PRINTER_UTF8TEXT_H

#include <cstddef>

// Offset of the first byte of text (up to its zero byte) that does not start or continue a
// well-formed sequence: stray continuation bytes, cut sequences, overlong forms, surrogates
// and values above U+10FFFF. kUtf8Valid when the whole text is well-formed.
constexpr std::size_t kUtf8Valid = static_cast<std::size_t>(-1);
std::size_t FindInvalidUtf8(const char* text);

#endif
