// Lists USB printers as "VID:0x%04X,PID:0x%04X" texts, one per printer; identical printers
// give identical texts, which are kept so the count matches the printers.
#ifndef VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_H
#define VK_IO_ENUM_VKUSBVIDPIDENUMERATOR_H

#include "io/enum/VKEnumerator.h"

class VKUsbVidPidEnumerator : public VKEnumerator {
protected:
    VKUsbVidPidEnumerator() = default;
};

#endif
