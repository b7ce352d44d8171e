// Platform-neutral spooler port: the bytes go to an installed print queue as raw documents,
// one print job per flush. It starts no reader, so Read fails (-1) and every transaction
// that waits for a reply fails (-3) at once. Every open fails until a platform half opens a
// queue.
#ifndef VK_IO_VKPRNIO_H
#define VK_IO_VKPRNIO_H

#include "io/VKThreadIO.h"

class VKPrnIO : public virtual VKThreadIO {
public:
    static constexpr const char* kDocumentName = "PrinterIO";
};

#endif
