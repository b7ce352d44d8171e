// Handles are opaque tokens; a test that checks a handle's internal state (its ports, its
// page layout) reaches the object through the registry while the handle is open.
#ifndef VK_TESTS_API_HANDLEOBJECT_H
#define VK_TESTS_API_HANDLEOBJECT_H

#include "api/HandleRegistry.h"
#include "api/PrinterHandle.h"

// The object behind an open handle; null for a closed or never issued one.
inline PrinterHandle* HandleObject(PrinterHandle* handle) {
    return HandleRegistry::Instance().ObjectOf(handle);
}

#endif
