// Parallel port on a Linux printer device (/dev/lp0); see ParallelPort.
#ifndef VK_IO_VKLPTIO_POSIX_H
#define VK_IO_VKLPTIO_POSIX_H

#include "io/DevicePort.h"
#include "io/VKLptIO.h"

class VKLptIO_posix : public ParallelPort, public VKLptIO {
public:
    ~VKLptIO_posix() override { StopThreads(); }
    bool Open(const char* name) override { return OpenParallel(name); }
};

#endif
