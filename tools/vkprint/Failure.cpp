#include "Failure.h"

#include "vkprinter.h"

namespace {

// The library's sentences point to its own calls where a program would list or open
// something; a shell user does that with vkprint's words.
std::string InToolWords(std::string text) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"Port_EnumUsbVidPid", "vkprint ports"}, {"Port_EnumCom", "vkprint ports"},
        {"Port_EnumUsb", "vkprint ports"},       {"Port_EnumLpt", "vkprint ports"},
        {"Port_EnumPrn", "vkprint ports"},       {"the file port (Port_OpenFile)", "a file: port"},
    };
    for (const auto& word : kWords)
        for (std::size_t at = text.find(word.first); at != std::string::npos;
             at = text.find(word.first, at + std::char_traits<char>::length(word.second)))
            text.replace(at, std::char_traits<char>::length(word.first), word.second);
    return text;
}

}  // namespace

std::string WithLibraryReason(const std::string& what) {
    const char* reason = Port_GetLastErrorText();
    if (!reason || !*reason) return what;
    return what + ": " + InToolWords(reason);
}
