// Print queues of this computer from the spooler (EnumPrinters, local printers, level 2),
// in the order the spooler returns them.
#ifndef VK_IO_ENUM_VKPRNIOENUMERATOR_WIN_H
#define VK_IO_ENUM_VKPRNIOENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKPrnIOEnumerator.h"

class VKPrnIOEnumerator_win : public VKPrnIOEnumerator {
public:
    VKPrnIOEnumerator_win() = default;

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
