#include "io/enum/win/VKLptIOEnumerator_win.h"

#include "io/enum/win/VKComIOEnumerator_win.h"

// Serial and parallel ports share the Ports setup class; only the name in the friendly
// name tells them apart.
std::vector<std::string> VKLptIOEnumerator_win::ListEntries() {
    return VKComIOEnumerator_win::ListPortsClass("(LPT");
}
