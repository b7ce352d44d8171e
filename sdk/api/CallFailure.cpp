#include "api/CallFailure.h"

#include <new>
#include <string>

#include "api/PrinterHandle.h"
#include "api/vkprinter.h"
#include "io/ThreadLastError.h"

namespace CallFailure {

void InvalidHandle(const PrinterHandle* handle) {
    ThreadLastError::Set(VK_ERR_INVALID_HANDLE,
                         handle ? "invalid handle: it is closed or was never opened"
                                : "invalid handle: the handle is null");
}

void InvalidArgument(const char* sentence) {
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, sentence);
}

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

namespace {

bool CopyKept(const VKIO* port) {
    int code = VK_ERR_NONE;
    std::string text;
    if (!port || !port->KeptFailure(&code, &text)) return false;
    ThreadLastError::Set(code, std::move(text));
    return true;
}

}  // namespace

void WorkFailed(PrinterHandle& handle, unsigned long sequenceBefore) {
    if (ThreadLastError::Sequence() != sequenceBefore) return;
    if (CopyKept(handle.currentPort)) return;
    ThreadLastError::Set(VK_ERR_IO, handle.currentPort && handle.currentPort->IsOpen()
                                        ? "the port did not take the command"
                                        : "the port is closed");
}

void WriteFellShort(PrinterHandle& handle, int written, int length) {
    int code = VK_ERR_NONE;
    std::string text;
    if (handle.currentPort && handle.currentPort->KeptFailure(&code, &text) &&
        code == VK_ERR_WRITE_INCOMPLETE) {
        ThreadLastError::Set(code, std::move(text));
        return;
    }
    ThreadLastError::Set(VK_ERR_WRITE_INCOMPLETE, "write incomplete: the port took " +
                                                      std::to_string(written) + " of " +
                                                      std::to_string(length) + " bytes");
}

void OpenFailed(PrinterHandle& handle, unsigned long sequenceBefore) {
    if (ThreadLastError::Sequence() != sequenceBefore) return;
    // Only the port that tried to open keeps a reason: the handle is brand new.
    const VKIO* const ports[] = {&handle.filePort,      &handle.comPort,   &handle.usbPort,
                                 &handle.lptPort,       &handle.prnPort,   &handle.tcpPort,
                                 &handle.usbVidPidPort, &handle.btSppPort, &handle.blePort};
    for (const VKIO* port : ports)
        if (CopyKept(port)) return;
    ThreadLastError::Set(VK_ERR_IO, "the port could not be opened");
}

}  // namespace CallFailure
