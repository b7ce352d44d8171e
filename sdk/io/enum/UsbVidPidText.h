// The text form of a USB printer's vendor and product ids, "VID:0x0FE6,PID:0x811E": what the
// VID/PID enumerator lists and what the VID/PID port opens.
#ifndef VK_IO_ENUM_USBVIDPIDTEXT_H
#define VK_IO_ENUM_USBVIDPIDTEXT_H

#include <cstddef>
#include <string>

constexpr std::size_t kUsbVidPidTextLength = 21;

// "VID:0x%04X,PID:0x%04X" with upper-case digits; ids are taken modulo 0x10000.
std::string FormatUsbVidPidText(unsigned vendorId, unsigned productId);

// Reads the ids back. The text must be exactly 21 characters; characters 4 to 9 and 15 to 20
// (zero-based) must each be "0x" (or "0X") and four hexadecimal digits; the other characters
// are not looked at. False, with the outputs untouched, for anything else, null included.
bool ParseUsbVidPidText(const char* text, unsigned& vendorId, unsigned& productId);

#endif
