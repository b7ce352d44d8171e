// The bytes of `vkprint raw`: hexadecimal pairs, in one or several arguments, optionally
// separated by spaces, commas or colons and prefixed with 0x ("1b 40", "1B40", "0x1b,0x40").
#ifndef VK_TOOLS_VKPRINT_HEXARGUMENTS_H
#define VK_TOOLS_VKPRINT_HEXARGUMENTS_H

#include <string>
#include <vector>

// Throws UsageError naming the first argument that is not hexadecimal pairs.
std::vector<unsigned char> ParseHexArguments(const std::vector<std::string>& arguments);

#endif
