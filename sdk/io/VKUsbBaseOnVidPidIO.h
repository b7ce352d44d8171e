// Platform-neutral USB printer port chosen by vendor and product id. Open takes the
// 21-character text "VID:0x%04X,PID:0x%04X"; every open fails until a platform half finds
// and opens a device.
#ifndef VK_IO_VKUSBBASEONVIDPIDIO_H
#define VK_IO_VKUSBBASEONVIDPIDIO_H

#include <string>

#include "io/VKThreadIO.h"

class VKUsbBaseOnVidPidIO : public virtual VKThreadIO {
public:
    static constexpr unsigned kChunkSize = 64;

    // Reads the two ids from the text and calls OpenByIds; any other text (another length
    // included) fails without looking at a device.
    bool Open(const char* text) override;
    // Opens the first USB printer with these ids and starts the reader. Never blocks for long.
    virtual bool OpenByIds(unsigned vendorId, unsigned productId);

    // The reason an open by ids keeps when no such printer is connected.
    static std::string NoPrinterWithIds(unsigned vendorId, unsigned productId);
};

#endif
