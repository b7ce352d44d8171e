#include "Failure.h"

#include "vkprinter.h"

std::string WithLibraryReason(const std::string& what) {
    const char* reason = Port_GetLastErrorText();
    if (!reason || !*reason) return what;
    return what + ": " + reason;
}
