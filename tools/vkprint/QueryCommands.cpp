/*
 * Runs the status, buffer and result subcommands, each as one library query through Ask. Ask opens
 * the port, refuses file:- through AnsweringHandle, turns --timeout into milliseconds and guards
 * the handle for the whole wait. Each subcommand then maps the query's number to a line on
 * standard output and to an exit status or a Failure.
 */
#include "QueryCommands.h"

#include <cstdio>

#include "Failure.h"
#include "Interruption.h"
#include "PrinterPort.h"
#include "StatusWords.h"
#include "vkprinter.h"

namespace {

constexpr double kDefaultTimeoutSeconds = 3;

// Runs query(handle, timeoutMs) with Ctrl-C closing the port, which ends the wait.
template <typename Query>
int Ask(const Invocation& invocation, Query&& query) {
    PrinterPort port(invocation);
    // The timeout defaults to 3 seconds, so 3000 ms is passed to the query.
    const int timeoutMs = invocation.Milliseconds("--timeout", kDefaultTimeoutSeconds);
    PrinterHandle* handle = port.AnsweringHandle(invocation.command);
    // The handle is guarded only around the query. Unguard comes before Requested is checked, so
    // the check sees how the wait ended.
    Interruption::Guard(handle);
    const int result = query(handle, timeoutMs);
    Interruption::Unguard();
    // An interrupted wait counts as a failure even when the query returned a value.
    if (Interruption::Requested()) throw Failure("interrupted while waiting for the printer's answer");
    return result;
}

}  // namespace

int RunStatus(const Invocation& invocation) {
    const int status = Ask(invocation, Pos_QueryPrinterStatus);
    // Pos_QueryPrinterStatus gives -1 when no status came back. Every other value is decoded as
    // the four status bytes.
    if (status == -1) throw Failure(WithLibraryReason("the printer did not report its status"));
    std::fputs((invocation.json ? StatusAsJson(status) : StatusInWords(status)).c_str(), stdout);
    // A script asks "can it print?": the answer is in the exit status, the details above.
    return StatusReady(status) ? 0 : kExitPrinterProblem;
}

int RunBuffer(const Invocation& invocation) {
    const int result = Ask(invocation, Pos_QueryPrinterBufferEmpty);
    if (result == VK_QUERY_OK) {
        std::puts("empty");
    } else if (result == VK_QUERY_NO_ANSWER) {
        // The printer answers only once it has printed everything.
        std::puts("not empty");
    } else {
        throw Failure(WithLibraryReason("cannot ask whether the printer's buffer is empty"));
    }
    return 0;
}

int RunResult(const Invocation& invocation) {
    const int result = Ask(invocation, Pos_QueryPrintResult);
    switch (result) {
        case VK_QUERY_OK:
            std::puts("printed");
            return 0;
        case VK_QUERY_NOT_PRINTED:
            std::puts("not printed");
            // The answer is printed first for a reader or script, and the Failure then makes the
            // exit status a failure.
            throw Failure("the printer says the ticket was not printed (out of paper?)");
        case VK_QUERY_PRINTER_OFFLINE:
            std::puts("printer offline");
            throw Failure("the printer is offline (cover open, out of paper or an error)");
        case VK_QUERY_NO_ANSWER:
            throw Failure(WithLibraryReason("the printer did not say whether the ticket was printed"));
        // Any other code, such as a failed send, is reported with the library's reason.
        default:
            throw Failure(WithLibraryReason("cannot ask whether the ticket was printed"));
    }
}
