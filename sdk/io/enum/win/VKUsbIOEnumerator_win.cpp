#include <windows.h>
#include <setupapi.h>

#include "io/enum/win/SetupDiDeviceList_win.h"
#include "io/enum/win/VKUsbIOEnumerator_win.h"

#include <cstddef>
#include <cstdint>

namespace {

// GUID_DEVINTERFACE_USBPRINT, defined here: the DDK header that declares it is not part of
// every tool chain.
const GUID kUsbPrintInterface = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

// The interface's device path, or false.
bool DevicePathOf(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA* interfaceData, std::string* path) {
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(devices, interfaceData, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
    // Whole 8-byte units keep the detail record aligned.
    std::vector<std::uint64_t> block((required + sizeof(std::uint64_t) - 1) /
                                     sizeof(std::uint64_t));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
    // The size of the fixed part as this build's compiler lays it out (5 on 32-bit, 8 on
    // 64-bit), never the length of the whole record.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(devices, interfaceData, detail, required, nullptr,
                                            nullptr))
        return false;
    // The path ends inside the record; the bound guards against a record that does not.
    const std::size_t room = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    std::size_t length = 0;
    while (length < room && detail->DevicePath[length] != '\0') ++length;
    path->assign(detail->DevicePath, length);
    return length > 0;
}

}  // namespace

std::vector<std::string> VKUsbIOEnumerator_win::ListUsbPrintDevicePaths() {
    std::vector<std::string> paths;
    const SetupDiDeviceList devices(::SetupDiGetClassDevsA(
        &kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!devices.Valid()) return paths;
    for (DWORD deviceIndex = 0;; ++deviceIndex) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices.Get(), deviceIndex, &device)) break;
        for (DWORD interfaceIndex = 0;; ++interfaceIndex) {
            SP_DEVICE_INTERFACE_DATA interfaceData{};
            interfaceData.cbSize = sizeof interfaceData;
            if (!::SetupDiEnumDeviceInterfaces(devices.Get(), &device, &kUsbPrintInterface,
                                               interfaceIndex, &interfaceData))
                break;
            std::string path;
            if (DevicePathOf(devices.Get(), &interfaceData, &path)) paths.push_back(path);
        }
    }
    return paths;
}

std::vector<std::string> VKUsbIOEnumerator_win::ListEntries() { return ListUsbPrintDevicePaths(); }
