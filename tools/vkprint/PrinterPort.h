// The printer's port for one run: the URI from --port or $VKPRINT_PORT, opened through the
// call interface and closed when the run ends. file:- is standard output, as '-' is for a
// shell user: the job's bytes go there as they are, without the library's file port (which
// would reopen and empty whatever standard output is redirected to).
#ifndef VK_TOOLS_VKPRINT_PRINTERPORT_H
#define VK_TOOLS_VKPRINT_PRINTERPORT_H

#include <cstddef>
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

    // Null for standard output.
    PrinterHandle* Handle() const { return handle_; }
    bool IsStandardOutput() const { return standardOutput_; }
    // The port for a printer that must answer (status, buffer, result); Failure for file:-.
    PrinterHandle* AnsweringHandle(const std::string& what) const;

    // Closes the port once the printer took everything written (a print queue's job ended,
    // a TCP printer read the whole stream); Failure with the library's reason otherwise.
    void Finish();

    // After Ctrl-C ended a write that had handed handed bytes to the system: closes the port
    // and says how many of them the printer took, in words ("all of them taken by the
    // printer", "1024 taken by the printer", or why that is not known).
    std::string CloseAfterInterruption(std::size_t handed);

private:
    PrinterHandle* handle_ = nullptr;
    bool standardOutput_ = false;
};

// UsageError unless the invocation names a port with a URI the library's grammar takes
// (Port_ParseUri); the error is the library's sentence.
void RequirePortUri(const Invocation& invocation);

#endif
