/*
 * Writes and reads the fixed 21-character VID/PID text. Parsing checks only the length and two
 * six-character fields at fixed offsets, and leaves the other characters unread.
 */
#include "io/enum/UsbVidPidText.h"

#include <cstdio>
#include <cstring>

namespace {

// "VID:" is four characters, so the vendor field starts at 4; "VID:0x0FE6,PID:" is fifteen, so the
// product field starts at 15.
constexpr std::size_t kVendorField = 4;
constexpr std::size_t kProductField = 15;
constexpr std::size_t kFieldLength = 6;  // "0x" and four digits

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseIdField(const char* field, unsigned& id) {
    if (field[0] != '0' || (field[1] != 'x' && field[1] != 'X')) return false;
    unsigned value = 0;
    // Four digits give at most 0xFFFF, so value cannot overflow.
    for (std::size_t i = 2; i < kFieldLength; ++i) {
        const int digit = HexDigitValue(field[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    id = value;
    return true;
}

}  // namespace

std::string FormatUsbVidPidText(unsigned vendorId, unsigned productId) {
    char text[kUsbVidPidTextLength + 1];
    // With both ids masked to 16 bits the text is exactly 21 characters and fits the 22-byte
    // buffer with its zero.
    std::snprintf(text, sizeof text, "VID:0x%04X,PID:0x%04X", vendorId & 0xFFFFu,
                  productId & 0xFFFFu);
    return text;
}

bool ParseUsbVidPidText(const char* text, unsigned& vendorId, unsigned& productId) {
    // strnlen stops at 22, so a longer text is rejected without being read to its end.
    if (!text || strnlen(text, kUsbVidPidTextLength + 1) != kUsbVidPidTextLength) return false;
    unsigned vendor = 0;
    unsigned product = 0;
    if (!ParseIdField(text + kVendorField, vendor) || !ParseIdField(text + kProductField, product))
        return false;
    // The outputs are written only after both fields parsed, so a failure leaves them untouched.
    vendorId = vendor;
    productId = product;
    return true;
}
