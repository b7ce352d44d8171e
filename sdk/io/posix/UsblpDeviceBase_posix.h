// Device half of the ports on the kernel's usblp driver (/dev/usb/lpN), which has quirks a
// plain device does not:
//   - read fails with EINVAL when the printer has no IN endpoint (unidirectional printers,
//     or the driver's BIDIR quirk): the printer cannot talk back, so the reader stops reading
//     and the port stays open for writing; reads and queries then fail at once with
//     VK_ERR_NOT_SUPPORTED;
//   - read fails with EIO after a failed transfer or a suspend, where the driver expects the
//     program to read again: a few failures in a row are retried before the device counts as
//     broken; ENODEV (unplugged) closes the port as before;
//   - a non-blocking write reports up to 8 KiB as written once the transfer is submitted, and
//     closing the device cancels transfers in flight: Close first waits, bounded, until the
//     device has taken what was written.
#ifndef VK_IO_USBLPDEVICEBASE_POSIX_H
#define VK_IO_USBLPDEVICEBASE_POSIX_H

#include <atomic>
#include <string>

#include "io/posix/AsyncFileIOBase_posix.h"

class UsblpDeviceBase_posix : public AsyncFileIOBase_posix {
public:
    static constexpr int kReadRetries = 3;          // EIO in a row that are read again
    static constexpr unsigned kReadRetryPauseMs = 100;
    static constexpr unsigned kDrainTimeoutMs = 3000;

    // Drains what was written (up to kDrainTimeoutMs), then closes as the base does.
    void Close() override;
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;
    // -1 at once (VK_ERR_NOT_SUPPORTED) on a printer that cannot talk back.
    int Read(unsigned char* buffer, int length, unsigned timeoutMs) override;

    // The printer said it cannot send anything back (read gave EINVAL since the open).
    bool CannotTalkBack() const { return cannotTalkBack_.load(); }
    bool CanReadAnswers() override { return !cannotTalkBack_.load() && IsReadable(); }
    std::string NoAnswersReason() override;

protected:
    // OpenDevice for a usblp device: forgets what the last device said. listCall names the
    // call that lists such devices, for the reason given when the device is missing.
    bool OpenUsblp(const std::string& path, const char* listCall);

private:
    void NoteCannotTalkBack();

    std::string path_;  // set before the reader starts
    std::atomic<bool> cannotTalkBack_{false};
    int readFailuresInARow_ = 0;  // reader thread only
};

#endif
