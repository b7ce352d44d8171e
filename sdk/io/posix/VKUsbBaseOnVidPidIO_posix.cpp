#include "io/posix/VKUsbBaseOnVidPidIO_posix.h"

#include <cstdio>
#include <new>
#include <utility>

#include "io/enum/posix/UsblpDevices_posix.h"

VKUsbBaseOnVidPidIO_posix::VKUsbBaseOnVidPidIO_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

VKUsbBaseOnVidPidIO_posix::~VKUsbBaseOnVidPidIO_posix() { StopThreads(); }

std::string VKUsbBaseOnVidPidIO_posix::DevicePath() const {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return devicePath_;
}

bool VKUsbBaseOnVidPidIO_posix::OpenByIds(unsigned vendorId, unsigned productId) {
    std::string path;
    try {
        path = FindUsblpDevice(sysfsRoot_, vendorId, productId);
    } catch (const std::bad_alloc&) {
        error_.Set(VK_ERR_OUT_OF_MEMORY, "open by ids: out of memory");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(pathMutex_);
        devicePath_ = path;
    }
    if (path.empty()) {
        error_.Set(VK_ERR_NOT_FOUND, NoPrinterWithIds(vendorId, productId));
        return false;
    }
    return OpenUsbPrinter(path, "Port_EnumUsbVidPid", kChunkSize);
}
