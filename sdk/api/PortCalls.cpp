// Port-level calls: open by kind, close, flush, raw write and the callback setters.
#include "api/CallFailure.h"
#include "api/HandleCall.h"
#include "vkprinter.h"
#include "base/ThreadLastError.h"

namespace {

void BluetoothMissing() {
    // Each Bluetooth open below records this error whenever one of its steps returns false,
    // whatever made that step fail.
    ThreadLastError::Set(VK_ERR_NOT_SUPPORTED,
                         "Bluetooth ports are not available on this platform");
}

}  // namespace

extern "C" {

VKPRINTER_API PrinterHandle* Port_OpenFile(const char* path) {
    // A null path is refused before OpenHandle, so no handle is made for it; each open below that
    // takes a name refuses null the same way and returns null.
    if (!path) {
        CallFailure::InvalidArgument("Port_OpenFile: the file path is null");
        return nullptr;
    }
    return OpenHandle([path](PrinterHandle& h) -> VKIO* {
        // The lambda returns the port that will serve the handle, or null when opening failed.
        return h.filePort.Create(path) ? &h.filePort : nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenCom(const char* name, int baudRate, int dataBits,
                                          int parity, int stopBits, int flow) {
    if (!name) {
        CallFailure::InvalidArgument("Port_OpenCom: the serial port name is null");
        return nullptr;
    }
    // [=] copies the name pointer, not the text, along with the five numbers, which go to Open
    // without any check here.
    return OpenHandle([=](PrinterHandle& h) -> VKIO* {
        return h.comPort.Open(name, baudRate, dataBits, parity, stopBits, flow) ? &h.comPort
                                                                                : nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenUsb(const char* path) {
    if (!path) {
        CallFailure::InvalidArgument("Port_OpenUsb: the USB device path is null");
        return nullptr;
    }
    return OpenHandle([path](PrinterHandle& h) -> VKIO* {
        return h.usbPort.Open(path) ? &h.usbPort : nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenUsbVidPid(const char* text) {
    if (!text) {
        CallFailure::InvalidArgument("Port_OpenUsbVidPid: the USB id text is null");
        return nullptr;
    }
    return OpenHandle([text](PrinterHandle& h) -> VKIO* {
        return h.usbVidPidPort.OpenA(text) ? &h.usbVidPidPort : nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenLpt(const char* name) {
    if (!name) {
        CallFailure::InvalidArgument("Port_OpenLpt: the parallel port name is null");
        return nullptr;
    }
    return OpenHandle([name](PrinterHandle& h) -> VKIO* {
        return h.lptPort.Open(name) ? &h.lptPort : nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenPrn(const char* queue) {
    if (!queue) {
        CallFailure::InvalidArgument("Port_OpenPrn: the queue name is null");
        return nullptr;
    }
    return OpenHandle([queue](PrinterHandle& h) -> VKIO* {
        return h.prnPort.Open(queue) ? &h.prnPort : nullptr;
    });
}

// Keep-alive of network printers: a printer switched off mid-session is noticed within
// about three minutes instead of never.
static constexpr unsigned kTcpKeepAliveIdleMs = 60000;
static constexpr unsigned kTcpKeepAliveIntervalMs = 20000;

VKPRINTER_API PrinterHandle* Port_OpenTcpFrom(const char* host, unsigned short port,
                                              const char* localIp, int timeoutMs) {
    if (!host) {
        CallFailure::InvalidArgument("Port_OpenTcpFrom: the host is null");
        return nullptr;
    }
    // A time-out of 0 or less leaves the connect to the system's own limit.
    const unsigned limitMs = timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0;
    return OpenHandle([=](PrinterHandle& h) -> VKIO* {
        // Keep-alive is set only once Connect has succeeded, with the idle and interval values
        // defined above.
        if (!h.tcpPort.Connect(localIp, host, port, limitMs)) return nullptr;
        h.tcpPort.SetKeepAliveValues(true, kTcpKeepAliveIdleMs, kTcpKeepAliveIntervalMs, 0);
        return &h.tcpPort;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenTcp(const char* host, unsigned short port, int timeoutMs) {
    // Port_OpenTcpFrom with a null local address; a null host is still refused there.
    return Port_OpenTcpFrom(host, port, nullptr, timeoutMs);
}

VKPRINTER_API PrinterHandle* Port_OpenBtSpp(const char* address) {
    if (!address) {
        CallFailure::InvalidArgument("Port_OpenBtSpp: the Bluetooth address is null");
        return nullptr;
    }
    return OpenHandle([address](PrinterHandle& h) -> VKIO* {
        if (h.btSppPort.OpenA(address)) return &h.btSppPort;
        BluetoothMissing();
        return nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenBtSppServer(int timeoutMs, char* peerAddress) {
    return OpenHandle([=](PrinterHandle& h) -> VKIO* {
        if (!h.btServerSocket.ListenSpp()) {
            BluetoothMissing();
            return nullptr;
        }
        // The server socket is closed whether or not Accept took a connection, and before the
        // result is looked at; peerAddress goes to Accept as given, with no null check here.
        const bool accepted = h.btServerSocket.Accept(timeoutMs, &h.btSppPort, peerAddress);
        h.btServerSocket.Close();
        if (accepted) return &h.btSppPort;
        BluetoothMissing();
        return nullptr;
    });
}

VKPRINTER_API PrinterHandle* Port_OpenBle(const char* address) {
    if (!address) {
        CallFailure::InvalidArgument("Port_OpenBle: the Bluetooth address is null");
        return nullptr;
    }
    return OpenHandle([address](PrinterHandle& h) -> VKIO* {
        if (h.blePort.Open(address)) return &h.blePort;
        BluetoothMissing();
        return nullptr;
    });
}

VKPRINTER_API void Port_Close(PrinterHandle* handle) {
    // The port is closed before the registration is given up; the token, not h, names the
    // registration to Unregister.
    CallWithHandle(handle, [handle](PrinterHandle& h) {
        h.currentPort->SafeClose();
        HandleRegistry::Instance().Unregister(handle);
    });
}

VKPRINTER_API int Port_CloseChecked(PrinterHandle* handle) {
    return CallWithHandle(handle, 0, [handle](PrinterHandle& h) {
        // The transports record a close that lost bytes for the closing thread.
        const unsigned long before = ThreadLastError::Sequence();
        h.currentPort->SafeClose();
        HandleRegistry::Instance().Unregister(handle);
        // A connection that broke earlier closed the port on its own thread.
        const bool lost = h.currentPort->LostBytesAtClose();
        return ThreadLastError::Sequence() == before && !lost ? 1 : 0;
    });
}

VKPRINTER_API void Port_Flush(PrinterHandle* handle) {
    CallWithHandle(handle, [](PrinterHandle& h) { h.currentPort->Flush(); });
}

VKPRINTER_API int Port_Write(PrinterHandle* handle, const void* bytes, int length,
                             int timeoutMs) {
    // Length 0 with null bytes passes both checks; a negative length, or null bytes for a positive
    // length, returns -1 without reaching the handle.
    if (length < 0) {
        CallFailure::InvalidArgument("Port_Write: the length is negative");
        return -1;
    }
    if (length > 0 && !bytes) {
        CallFailure::InvalidArgument("Port_Write: the bytes are null");
        return -1;
    }
    return CallWithHandle(handle, -1, [&](PrinterHandle& h) {
        const unsigned long before = ThreadLastError::Sequence();
        const int written = h.currentPort->Write(static_cast<const unsigned char*>(bytes), length,
                                                 static_cast<unsigned>(timeoutMs));
        // Only an error recorded by this write counts as a cancel: the sequence check keeps an
        // older VK_ERR_CANCELLED on the thread from hiding a short write.
        const bool cancelled =
            ThreadLastError::Sequence() != before && ThreadLastError::Code() == VK_ERR_CANCELLED;
        // A short write, such as 3 of 10 bytes, is recorded unless it was cancelled; a negative
        // result is returned without being recorded here.
        if (written >= 0 && written < length && !cancelled)
            CallFailure::WriteFellShort(h, written, length);
        return written;
    });
}

VKPRINTER_API int Port_Cancel(PrinterHandle* handle) {
    return CallWithHandle(handle, 0, [](PrinterHandle& h) {
        // Returns 1 whenever the port was reached, whatever Cancel itself did.
        h.currentPort->Cancel();
        return 1;
    });
}

VKPRINTER_API int Port_SetReceivedCallback(PrinterHandle* handle, ReceivedCallback callback,
                                           void* user) {
    return CallWithHandle(handle, 0, [&](PrinterHandle& h) {
        // Each setter goes to the current port only; a null callback is passed on as given.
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

VKPRINTER_API int Port_SetWrittenCallback(PrinterHandle* handle, WrittenCallback callback,
                                          void* user) {
    return CallWithHandle(handle, 0, [&](PrinterHandle& h) {
        h.currentPort->SetWrittenCallback(callback, user);
        return 1;
    });
}

// A fixed string, with no handle involved.
VKPRINTER_API const char* Port_GetVersion(void) { return VKPRINTER_VERSION_STRING; }

VKPRINTER_API void Port_SetBleOptions(PrinterHandle* handle, int a, int b, int c, int d) {
    CallWithHandle(handle, [=](PrinterHandle& h) {
        // Options reach only a BLE port; on any other port the call does nothing and records no
        // error.
        if (h.currentPort == static_cast<VKIO*>(&h.blePort)) h.blePort.SetOptions(a, b, c, d);
    });
}

}  // extern "C"
