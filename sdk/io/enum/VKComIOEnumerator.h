// Lists the serial ports that can be opened; the platform half decides where they come from.
#ifndef VK_IO_ENUM_VKCOMIOENUMERATOR_H
#define VK_IO_ENUM_VKCOMIOENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKComIOEnumerator : public VKEnumerator {
protected:
    VKComIOEnumerator() = default;
};

#endif
