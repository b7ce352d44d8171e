// Parallel port on a Windows parallel device (LPT1, \\.\LPT1). Write-only: no reader runs,
// so a device that goes away is noticed by the write that fails, which closes the port. A
// write completes once the device took the bytes, so closing cuts nothing off.
#ifndef VK_IO_VKLPTIO_WIN_H
#define VK_IO_VKLPTIO_WIN_H

#include "io/win/AsyncFileIOBase_win.h"
#include "io/VKLptIO.h"

class VKLptIO_win : public AsyncFileIOBase_win, public VKLptIO {
public:
    VKLptIO_win() = default;
    ~VKLptIO_win() override;

    // The name follows DevicePathFor ("LPT1" is \\.\LPT1). Never blocks for long.
    bool Open(const char* name) override;
    // Opened for writing only: a query's request would only go to paper.
    bool CanReadAnswers() override { return false; }
    std::string NoAnswersReason() override {
        return "a parallel port is used for writing only and cannot read the printer's answers";
    }
};

#endif
