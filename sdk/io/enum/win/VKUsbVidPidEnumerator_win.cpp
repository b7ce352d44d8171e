/*
 * Turns USB printing interface device paths into vendor and product id entries. ListEntries takes
 * every path from VKUsbIOEnumerator_win and keeps those that PathMatches accepts under filter_.
 * EntryFromPath then reads the hexadecimal numbers after "vid_" and "pid_" and formats them with
 * FormatUsbVidPidText.
 */
#include "io/enum/win/VKUsbVidPidEnumerator_win.h"

#include <cstdio>
#include <utility>

#include "io/enum/UsbVidPidText.h"
#include "io/enum/win/VKUsbIOEnumerator_win.h"

namespace {

// Any id below 0 or above 0xFFFE, such as -1 or 0xFFFF, matches every path.
bool IsWildcard(int id) { return id < 0 || id > 0xFFFE; }

bool ContainsId(const std::string& path, const char* format, int id) {
    if (IsWildcard(id)) return true;
    char text[16];
    // For id 0x0FE6 and "vid_%04x" the text is "vid_0fe6", which may occur anywhere in the path.
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(id));
    return path.find(text) != std::string::npos;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hexadecimal number right after the first `key`; false without a digit there.
bool HexAfter(const std::string& path, const char* key, unsigned* value) {
    const std::string::size_type at = path.find(key);
    if (at == std::string::npos) return false;
    unsigned parsed = 0;
    std::size_t digits = 0;
    // Digits are read from just after the key up to the first character that is not hexadecimal.
    // For "vid_10fe6&" the digits 1, 0, f, e, 6 give 0x10FE6, which the mask cuts to 0x0FE6.
    for (std::size_t i = at + std::char_traits<char>::length(key); i < path.size(); ++i) {
        const int digit = HexDigitValue(path[i]);
        if (digit < 0) break;
        // Only the last four digits count, as in the entry's text.
        parsed = (parsed << 4 | static_cast<unsigned>(digit)) & 0xFFFFu;
        ++digits;
    }
    if (digits == 0) return false;
    *value = parsed;
    return true;
}

}  // namespace

VKUsbVidPidEnumerator_win::VKUsbVidPidEnumerator_win(std::vector<UsbIdPair> filter)
    : filter_(std::move(filter)) {}

bool VKUsbVidPidEnumerator_win::PathMatches(const std::string& path,
                                            const std::vector<UsbIdPair>& filter) {
    if (filter.empty()) return true;
    // Pairs are tried in order, and the first pair whose vendor and product ids both match ends
    // the search.
    for (const UsbIdPair& pair : filter) {
        if (ContainsId(path, "vid_%04x", pair.vendorId) &&
            ContainsId(path, "pid_%04x", pair.productId))
            return true;
    }
    return false;
}

bool VKUsbVidPidEnumerator_win::EntryFromPath(const std::string& path, std::string* entry) {
    unsigned vendorId = 0;
    unsigned productId = 0;
    // A missing key, or a key with no hexadecimal digit after it, drops the path from the list.
    if (!HexAfter(path, "vid_", &vendorId) || !HexAfter(path, "pid_", &productId)) return false;
    *entry = FormatUsbVidPidText(vendorId, productId);
    return true;
}

std::vector<std::string> VKUsbVidPidEnumerator_win::ListEntries() {
    std::vector<std::string> entries;
    for (const std::string& path : VKUsbIOEnumerator_win::ListUsbPrintDevicePaths()) {
        std::string entry;
        // Identical printers give identical entries; all are kept, so the count is right.
        if (PathMatches(path, filter_) && EntryFromPath(path, &entry)) entries.push_back(entry);
    }
    return entries;
}
