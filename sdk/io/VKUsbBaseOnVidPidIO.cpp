/*
 * Turns the VID/PID text into the two ids for OpenByIds, and words the reason kept when no
 * matching printer is connected.
 */
#include "io/VKUsbBaseOnVidPidIO.h"

#include <cstdio>

#include "io/enum/UsbVidPidText.h"

bool VKUsbBaseOnVidPidIO::Open(const char* text) {
    unsigned vendorId = 0;
    unsigned productId = 0;
    if (!ParseUsbVidPidText(text, vendorId, productId)) return false;
    return OpenByIds(vendorId, productId);
}

bool VKUsbBaseOnVidPidIO::OpenByIds(unsigned, unsigned) { return false; }

std::string VKUsbBaseOnVidPidIO::NoPrinterWithIds(unsigned vendorId, unsigned productId) {
    char ids[48];
    // Masking keeps each id to four hex digits, so the text is at most nine characters.
    std::snprintf(ids, sizeof ids, "%04x:%04x", vendorId & 0xFFFFu, productId & 0xFFFFu);
    return std::string("no USB printer with the ids ") + ids +
           " is connected (is it plugged in and switched on?)";
}
