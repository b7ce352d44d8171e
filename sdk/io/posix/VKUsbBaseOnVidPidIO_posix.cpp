/*
 * Opens a USB printer port by vendor and product id. The lambda searches the usblp devices under
 * the stored sysfs root, and OpenChosenPrinter opens the device it finds or reports the ids as not
 * found.
 */
#include "io/posix/VKUsbBaseOnVidPidIO_posix.h"

#include <utility>

#include "io/enum/posix/UsblpDevices_posix.h"

VKUsbBaseOnVidPidIO_posix::VKUsbBaseOnVidPidIO_posix(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

// The reader is stopped before the stored root is destroyed.
VKUsbBaseOnVidPidIO_posix::~VKUsbBaseOnVidPidIO_posix() { StopThreads(); }

bool VKUsbBaseOnVidPidIO_posix::OpenByIds(unsigned vendorId, unsigned productId) {
    return OpenChosenPrinter([&] { return FindUsblpDevice(sysfsRoot_, vendorId, productId); },
                             NoPrinterWithIds(vendorId, productId), "Port_EnumUsbVidPid",
                             kChunkSize);
}
