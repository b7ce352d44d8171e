// Serial ports from SetupAPI: the present devices of the Ports setup class whose friendly
// names carry a COM name ("USB Serial Port (COM3)" lists "COM3").
#ifndef VK_IO_ENUM_VKCOMIOENUMERATOR_WIN_H
#define VK_IO_ENUM_VKCOMIOENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKComIOEnumerator.h"

class VKComIOEnumerator_win : public VKComIOEnumerator {
public:
    VKComIOEnumerator_win() = default;

    // The port name in a friendly name: from the first `marker` ("(COM", "(LPT") and the first
    // ')' of the whole name, the text between the parenthesis when the ')' lies more than four
    // characters after the '('. False when there is none.
    static bool PortFromFriendlyName(const char* friendlyName, const char* marker,
                                     std::string* port);
    // The port names of the Ports class devices present, in SetupAPI's order. A failure of the
    // system ends the list quietly with what was gathered. May throw std::bad_alloc.
    static std::vector<std::string> ListPortsClass(const char* marker);

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
