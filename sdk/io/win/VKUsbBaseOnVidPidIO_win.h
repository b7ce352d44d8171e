// USB printer port chosen by ids: the first USB printer interface (in the order the system
// lists them) whose device path carries the vendor and product id.
#ifndef VK_IO_VKUSBBASEONVIDPIDIO_WIN_H
#define VK_IO_VKUSBBASEONVIDPIDIO_WIN_H

#include <string>

#include "io/DevicePort.h"
#include "io/VKUsbBaseOnVidPidIO.h"

class VKUsbBaseOnVidPidIO_win : public UsbPrinterPort, public VKUsbBaseOnVidPidIO {
public:
    static constexpr int kListBufferSize = 1000;

    VKUsbBaseOnVidPidIO_win() = default;
    ~VKUsbBaseOnVidPidIO_win() override;

    bool OpenByIds(unsigned vendorId, unsigned productId) override;

    // The first of the listed paths (zero-terminated texts ending with an empty one, at most
    // size bytes) that carries "vid_xxxx" and "pid_xxxx" of these ids, in any case; empty
    // when none does.
    static std::string FindPathWithIds(const char* list, int size, unsigned vendorId,
                                       unsigned productId);
};

#endif
