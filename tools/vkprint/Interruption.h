// Ctrl-C (SIGINT) and SIGTERM during a run. The signals are blocked in every thread and taken
// by one watcher thread, so the reaction may call into the library: it closes the port being
// written to, which ends a pending write at once, and raises the stop flag a network search
// reads. With nothing to cancel, the run ends at once with exit status 1.
#ifndef VK_TOOLS_VKPRINT_INTERRUPTION_H
#define VK_TOOLS_VKPRINT_INTERRUPTION_H

#include "vkprinter.h"

namespace Interruption {

// Call first in main, before the library starts any thread (they inherit the blocked mask).
void Install();
// Whether Ctrl-C came.
bool Requested();

// While set, an interruption closes this handle instead of ending the run.
void Guard(PrinterHandle* handle);
void Unguard();

// For Port_DiscoverNetPrinters: raised by an interruption. While a search runs, call
// GuardSearch(true) so an interruption only raises it.
const int* StopFlag();
void GuardSearch(bool searching);

}  // namespace Interruption

#endif
