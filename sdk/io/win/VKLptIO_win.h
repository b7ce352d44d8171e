// Parallel port on a Windows parallel device (LPT1, \\.\LPT1); see ParallelPort.
#ifndef VK_IO_VKLPTIO_WIN_H
#define VK_IO_VKLPTIO_WIN_H

#include "io/DevicePort.h"
#include "io/VKLptIO.h"

class VKLptIO_win : public ParallelPort, public VKLptIO {
public:
    ~VKLptIO_win() override { StopThreads(); }
    bool Open(const char* name) override { return OpenParallel(name); }
};

#endif
