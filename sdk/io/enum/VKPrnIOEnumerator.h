// Lists the installed print queues; the platform half asks the spooler.
#ifndef VK_IO_ENUM_VKPRNIOENUMERATOR_H
#define VK_IO_ENUM_VKPRNIOENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKPrnIOEnumerator : public VKEnumerator {
protected:
    VKPrnIOEnumerator() = default;
};

#endif
