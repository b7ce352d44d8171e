// Lists USB printers by the device path that opens them.
#ifndef VK_IO_ENUM_VKUSBIOENUMERATOR_H
#define VK_IO_ENUM_VKUSBIOENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKUsbIOEnumerator : public VKEnumerator {
protected:
    VKUsbIOEnumerator() = default;
};

#endif
