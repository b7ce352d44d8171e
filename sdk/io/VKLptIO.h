// Platform-neutral parallel port. It starts no reader, so Read fails (-1) and every
// transaction that waits for a reply fails (-3). Every open fails until a platform half
// opens a device.
#ifndef VK_IO_VKLPTIO_H
#define VK_IO_VKLPTIO_H

#include "io/VKThreadIO.h"

class VKLptIO : public virtual VKThreadIO {};

#endif
