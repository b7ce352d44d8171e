// The port listing calls: each builds its enumerator on the stack and writes the UTF-16 list.
// No handle and no registry are involved.
#include "vkprinter.h"
#include "io/PlatformPorts.h"

namespace {

// Building an enumerator copies a path and may run out of memory; that is a failure like
// any other and never crosses the C boundary.
template <typename Enumerator>
int EnumerateInto(char16_t* buffer, int sizeBytes, int* required) noexcept {
    try {
        Enumerator enumerator;
        return enumerator.EnumerateW(buffer, sizeBytes, required);
    } catch (...) {
        if (required) *required = 0;
        return 0;
    }
}

}  // namespace

extern "C" {

VKPRINTER_API int Port_EnumCom(char16_t* buffer, int sizeBytes, int* required) {
    return EnumerateInto<PlatformComIOEnumerator>(buffer, sizeBytes, required);
}

VKPRINTER_API int Port_EnumLpt(char16_t* buffer, int sizeBytes, int* required) {
    return EnumerateInto<PlatformLptIOEnumerator>(buffer, sizeBytes, required);
}

VKPRINTER_API int Port_EnumPrn(char16_t* buffer, int sizeBytes, int* required) {
    return EnumerateInto<PlatformPrnIOEnumerator>(buffer, sizeBytes, required);
}

VKPRINTER_API int Port_EnumUsb(char16_t* buffer, int sizeBytes, int* required) {
    return EnumerateInto<PlatformUsbIOEnumerator>(buffer, sizeBytes, required);
}

VKPRINTER_API int Port_EnumUsbVidPid(char16_t* buffer, int sizeBytes, int* required) {
    return EnumerateInto<PlatformUsbVidPidEnumerator>(buffer, sizeBytes, required);
}

}  // extern "C"
