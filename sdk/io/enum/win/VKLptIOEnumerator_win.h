// Parallel ports from SetupAPI: the present devices of the Ports setup class whose friendly
// names carry an LPT name ("Printer Port (LPT1)" lists "LPT1").
#ifndef VK_IO_ENUM_VKLPTIOENUMERATOR_WIN_H
#define VK_IO_ENUM_VKLPTIOENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKLptIOEnumerator.h"

class VKLptIOEnumerator_win : public VKLptIOEnumerator {
public:
    VKLptIOEnumerator_win() = default;

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
