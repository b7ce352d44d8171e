// The printer's port for one run: the URI from --port or $VKPRINT_PORT, opened through the
// call interface and closed when the run ends.
#ifndef VK_TOOLS_VKPRINT_PRINTERPORT_H
#define VK_TOOLS_VKPRINT_PRINTERPORT_H

#include <string>

#include "CommandLine.h"
#include "vkprinter.h"

class PrinterPort {
public:
    // UsageError for a missing or malformed URI, Failure when the port does not open.
    explicit PrinterPort(const Invocation& invocation);
    ~PrinterPort();

    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    PrinterHandle* Handle() const { return handle_; }
    // Closes the port once the printer took everything written (a print queue's job ended,
    // a TCP printer read the whole stream); Failure with the library's reason otherwise.
    void Finish();

private:
    PrinterHandle* handle_ = nullptr;
};

// UsageError unless the invocation names a port with a URI the library's grammar takes
// (Port_ParseUri); the error is the library's sentence.
void RequirePortUri(const Invocation& invocation);

#endif
