/*
 * Opens a USB printer by vendor and product id. The enumerator fills a list of zero-terminated
 * device interface paths, and FindPathWithIds scans that list for the first path that contains
 * both "vid_xxxx" and "pid_xxxx", ignoring case. The search is passed as a callable to
 * OpenChosenPrinter, together with the error to report when no path matches. If the first list
 * came back short, the search runs once more with a buffer of the size the enumerator reported as
 * required.
 */
#include "io/win/VKUsbBaseOnVidPidIO_win.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "io/enum/win/VKUsbIOEnumerator_win.h"

namespace {

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// StopThreads runs in this destructor body, so it happens before the base class destructors run.
VKUsbBaseOnVidPidIO_win::~VKUsbBaseOnVidPidIO_win() { StopThreads(); }

std::string VKUsbBaseOnVidPidIO_win::FindPathWithIds(const char* list, int size,
                                                     unsigned vendorId, unsigned productId) {
    if (!list || size <= 0) return {};
    char vendor[16];
    char product[16];
    // Masking to 16 bits keeps each id to four lower-case hex digits, e.g. vendorId 0x1A2B3C gives
    // "vid_2b3c".
    std::snprintf(vendor, sizeof vendor, "vid_%04x", vendorId & 0xFFFFu);
    std::snprintf(product, sizeof product, "pid_%04x", productId & 0xFFFFu);
    int at = 0;
    // An empty entry marks the end of the list; the scan also stops at size bytes.
    while (at < size && list[at] != '\0') {
        const char* entry = list + at;
        int length = 0;
        while (at + length < size && entry[length] != '\0') ++length;
        if (at + length >= size) break;  // not terminated within the buffer
        // Interface paths are usually lower-case, but nothing promises it.
        const std::string path = LowerCase(std::string(entry, static_cast<size_t>(length)));
        if (path.find(vendor) != std::string::npos && path.find(product) != std::string::npos)
            return std::string(entry, static_cast<size_t>(length));
        // The extra one steps past the entry's terminating zero to the start of the next entry.
        at += length + 1;
    }
    return {};
}

bool VKUsbBaseOnVidPidIO_win::OpenByIds(unsigned vendorId, unsigned productId) {
    const auto find = [&] {
        VKUsbIOEnumerator_win enumerator;
        std::vector<char> list(kListBufferSize, '\0');
        // required receives the buffer size the enumerator needs for the whole list, which is
        // compared with the buffer given.
        int required = 0;
        enumerator.Enumerate(list.data(), static_cast<int>(list.size()), &required);
        std::string path =
            FindPathWithIds(list.data(), static_cast<int>(list.size()), vendorId, productId);
        // Entries that did not fit were skipped: look at the whole list once more.
        if (path.empty() && required > static_cast<int>(list.size())) {
            // Only one retry is made, with a buffer of exactly required bytes.
            list.assign(static_cast<size_t>(required), '\0');
            enumerator.Enumerate(list.data(), static_cast<int>(list.size()), &required);
            path = FindPathWithIds(list.data(), static_cast<int>(list.size()), vendorId,
                                   productId);
        }
        return path;
    };
    return OpenChosenPrinter(find, NoPrinterWithIds(vendorId, productId), "Port_EnumUsbVidPid",
                             kChunkSize);
}
