// The calling thread's last error and the hook for diagnostic lines.
#include "vkprinter.h"
#include "base/DiagnosticLog.h"
#include "base/ThreadLastError.h"

extern "C" {

VKPRINTER_API int Port_GetLastError(void) { return ThreadLastError::Code(); }

VKPRINTER_API const char* Port_GetLastErrorText(void) { return ThreadLastError::Text(); }

VKPRINTER_API void Port_SetLogCallback(VKLogCallback callback, void* user) {
    DiagnosticLog::SetHook(callback, user);
}

}  // extern "C"
