// The shape of every printer-level call: a command (or short sequence) run on a live handle,
// reported as 1 or 0, and the UTF-16 text conversion some of them need first.
#ifndef VK_API_PRINTERCALL_H
#define VK_API_PRINTERCALL_H

#include <cstdlib>
#include <memory>
#include <utility>

#include "api/CallFailure.h"
#include "api/HandleCall.h"
#include "printer/TextEncoding.h"

// 1 when work(PrinterHandle&) returns true; 0 when it fails or the handle is invalid.
template <typename Work>
int PrinterCall(PrinterHandle* handle, Work&& work) noexcept {
    return CallWithHandle(handle, 0, [&](PrinterHandle& h) { return work(h) ? 1 : 0; });
}

// Runs work(const char* converted) on text converted to encoding and frees the conversion
// afterwards. False, without calling work, when text is null or cannot be converted.
template <typename Work>
bool WithConvertedText(const char16_t* text, const char* encoding, Work&& work) {
    if (!text) {
        CallFailure::InvalidArgument("the text is null");
        return false;
    }
    // A conversion failure records its own reason.
    std::unique_ptr<char, void (*)(void*)> converted(ConvertFromWideChar(text, encoding),
                                                     std::free);
    if (!converted) return false;
    return std::forward<Work>(work)(static_cast<const char*>(converted.get()));
}

// Whether a picture of height rows, stride bytes apart, lies within the byteCount bytes the
// caller handed over, so converting it never reads past them. Negative values never fit.
inline bool PictureWithinBlock(const unsigned char* pixels, int byteCount, int width, int height,
                               int stride) {
    if (!pixels) {
        CallFailure::InvalidArgument("the picture's pixels are null");
        return false;
    }
    if (byteCount < 0 || width < 0 || height < 0 || stride < 0) {
        CallFailure::InvalidArgument("a picture's size, stride or byte count is negative");
        return false;
    }
    if (static_cast<long long>(stride) * height > byteCount) {
        CallFailure::InvalidArgument("the picture's rows reach past the byte count given");
        return false;
    }
    return true;
}

#endif
