// Lists this machine's IPv4 addresses that can send broadcasts (network discovery sends from each).
#ifndef VK_IO_ENUM_VKHOSTIPENUMERATOR_H
#define VK_IO_ENUM_VKHOSTIPENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKHostIPEnumerator : public VKEnumerator {
protected:
    VKHostIPEnumerator() = default;
};

#endif
