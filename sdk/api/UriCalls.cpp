// Ports named by URIs: reading one, and opening the port it names with the kind's own call.
#include <string>

#include "api/CallFailure.h"
#include "api/PortUri.h"
#include "vkprinter.h"

namespace {

// The time-out a URI cannot carry; vkprint has always waited this long for a printer.
constexpr int kConnectTimeoutMs = 5000;

// False with the refusal recorded for the calling thread.
bool ParseForCall(const char* call, const char* uri, VKPortUri* fields) {
    if (!uri) {
        CallFailure::InvalidArgument((std::string(call) + ": the URI is null").c_str());
        return false;
    }
    std::string reason;
    if (PortUri::Parse(uri, fields, &reason)) return true;
    CallFailure::InvalidArgument(PortUri::Refusal(uri, reason).c_str());
    return false;
}

}  // namespace

extern "C" {

VKPRINTER_API int Port_ParseUri(const char* uri, VKPortUri* out) {
    try {
        VKPortUri fields{};
        if (!ParseForCall("Port_ParseUri", uri, &fields)) return 0;
        if (out) *out = fields;
        return 1;
    } catch (...) {
        CallFailure::Exception();
        return 0;
    }
}

VKPRINTER_API PrinterHandle* Port_OpenUri(const char* uri) {
    try {
        VKPortUri fields{};
        if (!ParseForCall("Port_OpenUri", uri, &fields)) return nullptr;
        switch (fields.kind) {
            case VK_PORT_TCP:
                return Port_OpenTcp(fields.target, fields.tcpPort, kConnectTimeoutMs);
            case VK_PORT_SERIAL:
                return Port_OpenCom(fields.target, fields.baud, fields.dataBits, fields.parity,
                                    fields.stopBits, fields.flow);
            case VK_PORT_USB:
                return Port_OpenUsb(fields.target);
            case VK_PORT_USB_ID:
                return Port_OpenUsbVidPid(fields.target);
            case VK_PORT_LPT:
                return Port_OpenLpt(fields.target);
            case VK_PORT_CUPS:
                return Port_OpenPrn(fields.target);
            default:
                return Port_OpenFile(fields.target);
        }
    } catch (...) {
        CallFailure::Exception();
        return nullptr;
    }
}

}  // extern "C"
