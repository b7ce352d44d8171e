/*
 * Fills the calling thread's error record with a code and a sentence for each kind of failed call.
 * Begin records the record's sequence number when a call starts; WorkFailed and OpenFailed compare
 * it afterwards and keep any reason written during the call, writing their own only when the
 * sequence has not moved. WorkFailed and WriteFellShort prefer a failure the port kept, and
 * Exception turns the exception being handled into a code.
 */
#include "api/CallFailure.h"

#include <new>
#include <string>

#include "api/HandleRegistry.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"
#include "base/ThreadLastError.h"

namespace CallFailure {

void InvalidHandle(const PrinterHandle* handle) {
    ThreadLastError::Set(VK_ERR_INVALID_HANDLE,
                         handle ? "invalid handle: it is closed or was never opened"
                                : "invalid handle: the handle is null");
}

void TooManyHandles() {
    ThreadLastError::Set(VK_ERR_TOO_MANY_HANDLES,
                         "too many open handles: " + std::to_string(HandleRegistry::kCapacity) +
                             " are open already (close ports with Port_Close)");
}

void InvalidArgument(const char* sentence) {
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, sentence);
}

// Must run inside a catch handler: the bare throw rethrows the exception being handled, and with
// none the program terminates.
void Exception() noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            ThreadLastError::Set(VK_ERR_OUT_OF_MEMORY, "out of memory");
        } catch (...) {
            ThreadLastError::Set(VK_ERR_IO, "the call failed unexpectedly");
        }
    } catch (...) {
        // Recording the reason needed memory too; the code alone must do.
    }
}

Mark Begin() { return {ThreadLastError::Sequence()}; }

void WorkFailed(PrinterHandle& handle, const Mark& mark) {
    // A moved sequence means a deeper layer already gave its reason during this call, and that
    // reason is kept.
    if (ThreadLastError::Sequence() != mark.threadSequence) return;
    VKIO* port = handle.currentPort;
    if (!port || !port->IsOpen()) {
        // The reader or an earlier call found the connection broken: that reason stands.
        int code = VK_ERR_NONE;
        std::string text;
        // A closed port's kept reason is used as it stands; with none kept, a general I/O reason
        // is written instead.
        if (port && port->KeptFailure(&code, &text))
            ThreadLastError::Set(code, std::move(text));
        else
            ThreadLastError::Set(VK_ERR_IO, "the port is closed");
        return;
    }
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT,
                         "the command could not be built from the arguments given");
}

void WriteFellShort(PrinterHandle& handle, int written, int length) {
    int code = VK_ERR_NONE;
    std::string text;
    // A kept write time-out is used as it stands; any other kept failure falls through with its
    // code and text already filled in.
    if (handle.currentPort && handle.currentPort->KeptFailure(&code, &text) &&
        code == VK_ERR_WRITE_INCOMPLETE) {
        ThreadLastError::Set(code, std::move(text));
        return;
    }
    // The printer hung up part way: that is why, and the count tells how far it got.
    if (code == VK_ERR_CONNECTION_CLOSED) {
        // For written 10 and length 64, the port's own text gets " (it took 10 of 64 bytes first)"
        // added.
        ThreadLastError::Set(code, text + " (it took " + std::to_string(written) + " of " +
                                       std::to_string(length) + " bytes first)");
        return;
    }
    ThreadLastError::Set(VK_ERR_WRITE_INCOMPLETE, "write incomplete: the port took " +
                                                      std::to_string(written) + " of " +
                                                      std::to_string(length) + " bytes");
}

void OpenFailed(PrinterHandle&, const Mark& mark) {
    // The port that tried to open filled the record where it failed.
    if (ThreadLastError::Sequence() != mark.threadSequence) return;
    ThreadLastError::Set(VK_ERR_IO, "the port could not be opened");
}

}  // namespace CallFailure
