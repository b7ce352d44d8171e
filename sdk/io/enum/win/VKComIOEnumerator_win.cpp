#include <windows.h>
#include <setupapi.h>

#include "io/enum/win/SetupDiDeviceList_win.h"
#include "io/enum/win/VKComIOEnumerator_win.h"

#include <cstring>

namespace {

// GUID_DEVCLASS_PORTS, defined here so no GUID library is needed at link time.
const GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

constexpr DWORD kFriendlyNameRoom = 260;

}  // namespace

bool VKComIOEnumerator_win::PortFromFriendlyName(const char* friendlyName, const char* marker,
                                                 std::string* port) {
    if (!friendlyName || !marker || !port) return false;
    const char* open = std::strstr(friendlyName, marker);
    const char* close = std::strchr(friendlyName, ')');
    if (!open || !close || close - open <= 4) return false;
    port->assign(open + 1, static_cast<std::size_t>(close - open - 1));
    return true;
}

std::vector<std::string> VKComIOEnumerator_win::ListPortsClass(const char* marker) {
    std::vector<std::string> ports;
    // DIGCF_PRESENT alone: with a setup class GUID, DIGCF_DEVICEINTERFACE would list nothing.
    const SetupDiDeviceList devices(
        ::SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!devices.Valid()) return ports;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices.Get(), index, &device)) break;
        BYTE name[kFriendlyNameRoom] = {};
        // One byte stays zero, so the name always ends inside the buffer.
        if (!::SetupDiGetDeviceRegistryPropertyA(devices.Get(), &device, SPDRP_FRIENDLYNAME,
                                                 nullptr, name, kFriendlyNameRoom - 1, nullptr))
            continue;  // a device without a friendly name names no port
        std::string port;
        if (PortFromFriendlyName(reinterpret_cast<const char*>(name), marker, &port))
            ports.push_back(port);
    }
    return ports;
}

std::vector<std::string> VKComIOEnumerator_win::ListEntries() { return ListPortsClass("(COM"); }
