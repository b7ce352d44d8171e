// Ctrl-C (SIGINT) and SIGTERM during a run. The signals are blocked in every thread and taken
// by one watcher thread, so the reaction may call into the library: it cancels the write or
// query pending on the guarded port (the port stays open, so the run can still learn what the
// printer took) and raises the stop flag a network search reads. With nothing to cancel, the
// run ends at once with exit status 130; so does a second Ctrl-C.
#ifndef VK_TOOLS_VKPRINT_INTERRUPTION_H
#define VK_TOOLS_VKPRINT_INTERRUPTION_H

#include "vkprinter.h"

namespace Interruption {

// Call first in main, before the library starts any thread (they inherit the blocked mask).
void Install();
// Whether Ctrl-C came.
bool Requested();

// While set, an interruption cancels what is pending on this handle instead of ending the run.
void Guard(PrinterHandle* handle);
void Unguard();

// For Port_DiscoverNetPrinters: raised by an interruption. While a search runs, call
// GuardSearch(true) so an interruption only raises it.
const int* StopFlag();
void GuardSearch(bool searching);

}  // namespace Interruption

#endif
