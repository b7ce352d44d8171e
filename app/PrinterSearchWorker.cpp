/*
 * Runs one printer search on the calling thread and reports each find by signal. Only the network
 * kind calls the SDK: the discovery call gets the stop flag's address, a 3000 ms bound and this
 * object as user data, which the callbacks cast back to emit netPrinterFound. Every kind and mode
 * ends with searchEnded.
 */
#include "PrinterSearchWorker.h"

#include "vkprinter.h"

namespace {

constexpr int kDiscoveryTimeoutMs = 3000;

QString fromUtf8OrEmpty(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString fromUtf16OrEmpty(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Both run on the search thread, inside the search; the window hears of each printer queued.
void reportNarrow(const char* localIp, const char* mac, const char* ip, const char* name,
                  void* user)
{
    emit static_cast<PrinterSearchWorker*>(user)->netPrinterFound(
        fromUtf8OrEmpty(localIp), fromUtf8OrEmpty(mac), fromUtf8OrEmpty(ip),
        fromUtf8OrEmpty(name));
}

void reportWide(const char16_t* localIp, const char16_t* mac, const char16_t* ip,
                const char16_t* name, void* user)
{
    emit static_cast<PrinterSearchWorker*>(user)->netPrinterFound(
        fromUtf16OrEmpty(localIp), fromUtf16OrEmpty(mac), fromUtf16OrEmpty(ip),
        fromUtf16OrEmpty(name));
}

}  // namespace

PrinterSearchWorker::PrinterSearchWorker(Kind kind) : kind(kind) {}

// A release store that the running search sees through the flag's address; rearm stores 0 so an
// earlier stop does not end the next search at once.
void PrinterSearchWorker::requestStop() { __atomic_store_n(&stopRequested, 1, __ATOMIC_RELEASE); }

void PrinterSearchWorker::rearm() { __atomic_store_n(&stopRequested, 0, __ATOMIC_RELEASE); }

void PrinterSearchWorker::search(int networkMode)
{
    // The search reads stopRequested atomically through its address until it returns.
    if (kind == Network) {
        // Modes other than 1 and 2 search nothing but still emit searchEnded.
        switch (networkMode) {
        case 1:
            Port_DiscoverNetPrinters(kDiscoveryTimeoutMs, &stopRequested, reportNarrow, this);
            break;
        case 2:
            Port_DiscoverNetPrintersW(kDiscoveryTimeoutMs, &stopRequested, reportWide, this);
            break;
        default:
            break;
        }
    }
    emit searchEnded();
}
