// Text as a JSON string literal, quotes included; bytes that are not valid UTF-8 text are
// escaped as \u00XX so the output always parses.
#ifndef VK_TOOLS_VKPRINT_JSONTEXT_H
#define VK_TOOLS_VKPRINT_JSONTEXT_H

#include <string>

std::string JsonString(const std::string& text);

#endif
