// The network printer search calls. No handle and no registry are involved: each call builds
// its own port and address lister on the stack, so searches on several threads never meet.
#include "vkprinter.h"
#include "io/PlatformPorts.h"
#include "io/enum/VKNetPrinterEnumerator.h"

namespace {

// Out of memory (a thread or socket bookkeeping) ends the search like any failed pass; it
// never crosses the C boundary.
template <typename Run>
void SearchQuietly(Run&& run) noexcept {
    try {
        PlatformHostIPEnumerator hosts;
        PlatformUdpClientIO port;
        VKNetPrinterEnumerator enumerator(&hosts, &port);
        run(enumerator);
    } catch (...) {
    }
}

}  // namespace

extern "C" {

VKPRINTER_API int Port_DiscoverNetPrinters(int timeoutMs, const int* stop,
                                           NetPrinterCallback callback, void* user) {
    SearchQuietly([&](VKNetPrinterEnumerator& enumerator) {
        enumerator.Search(timeoutMs, stop, callback, user);
    });
    return 0;
}

VKPRINTER_API int Port_DiscoverNetPrintersW(int timeoutMs, const int* stop,
                                            NetPrinterCallbackW callback, void* user) {
    SearchQuietly([&](VKNetPrinterEnumerator& enumerator) {
        enumerator.SearchW(timeoutMs, stop, callback, user);
    });
    return 0;
}

}  // extern "C"
