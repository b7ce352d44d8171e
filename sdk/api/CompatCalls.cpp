// The second names: Compat_<name> forwards to <name>, one definition per row of
// VKPRINTER_COMPAT_ENTRIES in the public header.
#include "vkprinter.h"

#define VK_DEFINE_COMPAT(target, parameters, arguments) \
    VKPRINTER_API int Compat_##target parameters { return target arguments; }

extern "C" {
VKPRINTER_COMPAT_ENTRIES(VK_DEFINE_COMPAT)
}

#undef VK_DEFINE_COMPAT
