// Parallel port on a Linux printer device (/dev/lp0). Write-only: no reader runs, so a
// device that goes away is noticed by the write that fails, which closes the port.
#ifndef VK_IO_VKLPTIO_POSIX_H
#define VK_IO_VKLPTIO_POSIX_H

#include "io/posix/AsyncFileIOBase_posix.h"
#include "io/VKLptIO.h"

class VKLptIO_posix : public AsyncFileIOBase_posix, public VKLptIO {
public:
    VKLptIO_posix() = default;
    ~VKLptIO_posix() override;

    // The name follows DevicePathFor ("lp0" is /dev/lp0). Never blocks.
    bool Open(const char* name) override;
    // Opened for writing only: a query's request would only go to paper.
    bool CanReadAnswers() override { return false; }
    std::string NoAnswersReason() override {
        return "a parallel port is used for writing only and cannot read the printer's answers";
    }
    // Waits, up to kDrainTimeoutMs, until the device has taken what was written, then
    // closes: the end of a ticket is not cut off.
    void Close() override;

    static constexpr unsigned kDrainTimeoutMs = 3000;
};

#endif
