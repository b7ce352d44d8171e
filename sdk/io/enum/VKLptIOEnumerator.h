// Lists the parallel ports that can be opened; the platform half decides where they come from.
#ifndef VK_IO_ENUM_VKLPTIOENUMERATOR_H
#define VK_IO_ENUM_VKLPTIOENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKLptIOEnumerator : public VKEnumerator {
protected:
    VKLptIOEnumerator() = default;
};

#endif
