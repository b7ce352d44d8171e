// The library's diagnostic lines (close-thread starts, receive and write failures, print-result
// tracing, text conversion failures). They go to standard output or standard error as they
// always have, or only to the hook an application installs with Port_SetLogCallback.
#ifndef VK_IO_DIAGNOSTICLOG_H
#define VK_IO_DIAGNOSTICLOG_H

#include "vkprinter.h"

namespace DiagnosticLog {

enum class Stream { Output, Error };

// printf-style; the line is written exactly as formatted (with its own line ending, if any).
void Write(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Null restores the standard streams.
void SetHook(VKLogCallback callback, void* user);

}  // namespace DiagnosticLog

#endif
