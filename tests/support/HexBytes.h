// Byte strings for test tables, written the way command tables print them.
#ifndef VK_TESTS_HEXBYTES_H
#define VK_TESTS_HEXBYTES_H

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// "1B 64 03" -> {0x1B, 0x64, 0x03}; spaces are optional between pairs.
Bytes Hex(const std::string& text);

// The characters of text, without a terminator.
Bytes Ascii(const std::string& text);

Bytes operator+(Bytes left, const Bytes& right);

// {0x1B, 0x64} -> "1B 64", for failure messages.
std::string ToHex(const Bytes& bytes);

#endif
