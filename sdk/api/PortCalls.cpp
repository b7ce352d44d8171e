// Port-level calls: open by kind, close, flush, raw write and the callback setters.
#include "api/HandleCall.h"
#include "api/vkprinter.h"

extern "C" {

VKPRINTER_API PrinterHandle* Port_OpenFile(const char* path) {
    if (!path) return nullptr;
    return OpenHandle([path](PrinterHandle& h) -> VKIO* {
        return h.filePort.Create(path) ? &h.filePort : nullptr;
    });
}

// Transports not available in this build: the opens report failure like any failed open.
VKPRINTER_API PrinterHandle* Port_OpenCom(const char*, int, int, int, int, int) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenTcp(const char*, unsigned short, int) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenTcpFrom(const char*, unsigned short, const char*, int) {
    return nullptr;
}
VKPRINTER_API PrinterHandle* Port_OpenUsb(const char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenUsbVidPid(const char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenLpt(const char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenPrn(const char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenBtSpp(const char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenBtSppServer(int, char*) { return nullptr; }
VKPRINTER_API PrinterHandle* Port_OpenBle(const char*) { return nullptr; }

VKPRINTER_API void Port_Close(PrinterHandle* handle) {
    CallWithHandle(handle, [handle](PrinterHandle& h) {
        h.currentPort->SafeClose();
        HandleRegistry::Instance().Unregister(handle);
    });
}

VKPRINTER_API void Port_Flush(PrinterHandle* handle) {
    CallWithHandle(handle, [](PrinterHandle& h) { h.currentPort->Flush(); });
}

VKPRINTER_API int Port_Write(PrinterHandle* handle, const void* bytes, int length,
                             int timeoutMs) {
    if (length < 0 || (length > 0 && !bytes)) return -1;
    return CallWithHandle(handle, -1, [&](PrinterHandle& h) {
        return h.currentPort->Write(static_cast<const unsigned char*>(bytes), length,
                                    static_cast<unsigned>(timeoutMs));
    });
}

VKPRINTER_API int Port_SetReceivedCallback(PrinterHandle* handle, ReceivedCallback callback,
                                           void* user) {
    return CallWithHandle(handle, 0, [&](PrinterHandle& h) {
        h.currentPort->SetReceivedCallback(callback, user);
        return 1;
    });
}

VKPRINTER_API int Port_SetClosedCallback(PrinterHandle* handle, ClosedCallback callback,
                                         void* user) {
    return CallWithHandle(handle, 0, [&](PrinterHandle& h) {
        h.currentPort->SetClosedCallback(callback, user);
        return 1;
    });
}

VKPRINTER_API void Port_SetBleOptions(PrinterHandle* handle, int, int, int, int) {
    // Only a Bluetooth low-energy port takes options, and none can be opened here.
    CallWithHandle(handle, [](PrinterHandle&) {});
}

}  // extern "C"
