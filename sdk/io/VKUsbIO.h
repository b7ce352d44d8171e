// Platform-neutral USB printer port opened by its device path. Every open fails until a
// platform half opens a device.
#ifndef VK_IO_VKUSBIO_H
#define VK_IO_VKUSBIO_H

#include "io/VKThreadIO.h"

class VKUsbIO : public virtual VKThreadIO {
public:
    static constexpr unsigned kChunkSize = 64;  // one full-speed bulk packet
};

#endif
