/*
 * Opens a USB printer by ids: it finds its device path under the given sysfs root, records that
 * path for DevicePath under pathMutex_, opens it, sets the chunk size and starts the reader. The
 * destructor stops the threads before the members go.
 */
#include "io/VKUsbBaseOnVidPidIO_posix.h"

#include <cstdio>
#include <new>
#include <utility>

#include "io/enum/UsblpDevices.h"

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
        // An allocation failure during the search becomes an error text and false instead of an
        // exception.
        path = FindUsblpDevice(sysfsRoot_, vendorId, productId);
    } catch (const std::bad_alloc&) {
        error_.Set("open by ids: out of memory");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(pathMutex_);
        // The path is stored even when empty, so DevicePath reflects the latest search, failed
        // ones included.
        devicePath_ = path;
    }
    if (path.empty()) {
        char ids[48];
        std::snprintf(ids, sizeof ids, "%04x:%04x", vendorId & 0xFFFFu, productId & 0xFFFFu);
        error_.Set(std::string("open by ids: no USB printer ") + ids);
        return false;
    }
    if (!OpenUsblp(path)) return false;
    // The chunk size is set after a successful open and before the reader starts using it.
    SetChunkSize(kChunkSize);
    if (StartReader()) return true;
    error_.Set("open " + path + ": no reader thread could be started");
    // Releases the device opened above, so a failed thread start leaves nothing open.
    ReleaseDevice();
    return false;
}
