// USB printers from SetupAPI: the device paths of the present USB printing interfaces
// (GUID_DEVINTERFACE_USBPRINT), which CreateFile opens.
#ifndef VK_IO_ENUM_VKUSBIOENUMERATOR_WIN_H
#define VK_IO_ENUM_VKUSBIOENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKUsbIOEnumerator.h"

class VKUsbIOEnumerator_win : public VKUsbIOEnumerator {
public:
    VKUsbIOEnumerator_win() = default;

    // Every present USB printing interface's device path, device by device in SetupAPI's
    // order. A failure of the system ends the list quietly with what was gathered. May throw
    // std::bad_alloc.
    static std::vector<std::string> ListUsbPrintDevicePaths();

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
