#include "io/VKUsbBaseOnVidPidIO.h"

#include "io/enum/UsbVidPidText.h"

bool VKUsbBaseOnVidPidIO::Open(const char* text) {
    unsigned vendorId = 0;
    unsigned productId = 0;
    if (!ParseUsbVidPidText(text, vendorId, productId)) return false;
    return OpenByIds(vendorId, productId);
}

bool VKUsbBaseOnVidPidIO::OpenByIds(unsigned, unsigned) { return false; }
