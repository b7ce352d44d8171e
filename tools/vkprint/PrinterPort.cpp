#include "PrinterPort.h"

#include <cstdio>

#include "Failure.h"

namespace {

constexpr int kConnectTimeoutMs = 5000;

}  // namespace

PrinterHandle* OpenPortUri(const PortUri& uri) {
    switch (uri.kind) {
        case PortUri::Kind::Tcp:
            return Port_OpenTcp(uri.host.c_str(), uri.tcpPort, kConnectTimeoutMs);
        case PortUri::Kind::Serial:
            return Port_OpenCom(uri.path.c_str(), uri.baud, uri.dataBits, uri.parity, uri.stopBits,
                                uri.flow);
        case PortUri::Kind::UsbPath:
            return Port_OpenUsb(uri.path.c_str());
        case PortUri::Kind::UsbIds: {
            char ids[32];
            std::snprintf(ids, sizeof ids, "VID:0x%04X,PID:0x%04X", uri.vendorId, uri.productId);
            return Port_OpenUsbVidPid(ids);
        }
        case PortUri::Kind::Lpt:
            return Port_OpenLpt(uri.path.c_str());
        case PortUri::Kind::Cups:
            return Port_OpenPrn(uri.path.c_str());
        case PortUri::Kind::File:
            return Port_OpenFile(uri.path.c_str());
    }
    return nullptr;
}

PortUri RequirePortUri(const Invocation& invocation) {
    if (invocation.port.empty())
        throw UsageError(invocation.command +
                         " needs a port: --port URI (or $VKPRINT_PORT), e.g. --port tcp://192.168.1.50");
    PortUri uri;
    std::string error;
    if (!ParsePortUri(invocation.port, &uri, &error)) throw UsageError(error);
    return uri;
}

PrinterPort::PrinterPort(const Invocation& invocation) {
    handle_ = OpenPortUri(RequirePortUri(invocation));
    if (!handle_) throw Failure(WithLibraryReason("cannot open " + invocation.port));
}

PrinterPort::~PrinterPort() { Port_Close(handle_); }

void PrinterPort::Finish() {
    PrinterHandle* handle = handle_;
    handle_ = nullptr;
    if (Port_CloseChecked(handle) != 1)
        throw Failure(WithLibraryReason("the printer did not take the whole job"));
}
