// Port names written as URIs: the one grammar behind Port_ParseUri and Port_OpenUri, and so
// behind vkprint's --port and the Python package (the header describes it).
#ifndef VK_API_PORTURI_H
#define VK_API_PORTURI_H

#include <string>

#include "vkprinter.h"

namespace PortUri {

// True with *fields filled in, every member; false with *reason saying what is wrong in the
// text (one sentence without the text itself) and *fields untouched. text must not be null.
bool Parse(const char* text, VKPortUri* fields, std::string* reason);

// The sentence a refused text records: bad port "TEXT": REASON, with TEXT shortened and its
// control characters and bytes that are no UTF-8 written as \xHH.
std::string Refusal(const char* text, const std::string& reason);

}  // namespace PortUri

#endif
