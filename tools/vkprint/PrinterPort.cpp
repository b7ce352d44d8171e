#include "PrinterPort.h"

#include "Failure.h"

void RequirePortUri(const Invocation& invocation) {
    if (invocation.port.empty())
        throw UsageError(invocation.command +
                         " needs a port: --port URI (or $VKPRINT_PORT), e.g. --port tcp://192.168.1.50");
    if (Port_ParseUri(invocation.port.c_str(), nullptr) != 1) throw UsageError(Port_GetLastErrorText());
}

PrinterPort::PrinterPort(const Invocation& invocation) {
    RequirePortUri(invocation);
    handle_ = Port_OpenUri(invocation.port.c_str());
    if (!handle_) throw Failure(WithLibraryReason("cannot open " + invocation.port));
}

PrinterPort::~PrinterPort() { Port_Close(handle_); }

void PrinterPort::Finish() {
    PrinterHandle* handle = handle_;
    handle_ = nullptr;
    if (Port_CloseChecked(handle) != 1)
        throw Failure(WithLibraryReason("the printer did not take the whole job"));
}
