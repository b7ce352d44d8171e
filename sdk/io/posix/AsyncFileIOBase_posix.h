// Device half shared by the serial, parallel and USB ports: a character device opened
// non-blocking and exclusive, whose reads and writes wait in poll() beside wake-up events, so
// a close or a stop ends every wait at once and a stalled device costs a writer only its
// time-out. Diagnostics of failed reads and writes go to standard error, and the operating
// system's reason for the last failure stays on the port.
#ifndef VK_IO_ASYNCFILEIOBASE_POSIX_H
#define VK_IO_ASYNCFILEIOBASE_POSIX_H

#include <atomic>
#include <mutex>
#include <string>

#include "base/LastErrorText.h"
#include "io/posix/PolledDescriptor_posix.h"
#include "io/VKThreadIO.h"

class AsyncFileIOBase_posix : public virtual VKThreadIO {
public:
    AsyncFileIOBase_posix() = default;
    ~AsyncFileIOBase_posix() override;  // stops the threads, releases a device left open

    // A port name as a device path: a name that starts with '/' is used as it is, any other
    // gets "/dev/" in front ("ttyUSB0" and "/dev/ttyUSB0" name the same device). Empty for a
    // null or empty name.
    static std::string DevicePathFor(const char* name);

    bool IsOpen() override;  // never blocks
    // Stops the reader, wakes every waiting read and write, then releases the device once no
    // call uses it. Never calls callbacks. Blocks only briefly.
    void Close() override;
    void Delay(unsigned milliseconds) override;  // sleeps the calling thread

    // Writes every byte unless the time-out passes first (0: only what the device takes at
    // once): the bytes written so far. -1 when the port is not open, or closes or fails
    // before anything was written. May block up to the time-out.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    void Cancel() override;  // also wakes a write waiting for the device
    // Waits up to the time-out (0: no limit) for bytes: the count; 0 when cancelled or
    // nothing came; -1 when the device failed, hung up or the port closed. Blocks.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    // The device's descriptor, or -1; for diagnostics and tests (never close it).
    int DeviceDescriptor();
    // Why the last operation of this port failed ("open /dev/ttyUSB0: Device or resource busy").
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    void InterruptRead() override;

    // Opens the device read-write, non-blocking, without becoming its controlling terminal,
    // and takes it for this port alone; an open port is closed first. False (with the reason
    // kept) for a missing, forbidden or busy device, and for a path that is no character
    // device (a regular file, directory, FIFO, socket: VK_ERR_INVALID_ARGUMENT), which is
    // refused before anything touches it; nothing stays open then. Never blocks.
    // kind names the device in the reason ("serial port"), listCall the call that lists such
    // devices (for the hint when it is missing).
    bool OpenDevice(const std::string& path, const char* kind, const char* listCall);
    // Releases the device of a failed open: no reader runs yet and no callback fires.
    void ReleaseDevice();

    // The errno of the last ReadRaw that failed with a read error (0 for other failures).
    int LastReadError() const { return lastReadError_.load(); }
    // Keeps the reason for a device that hung up (the far end of a terminal closed, the
    // adapter or printer was unplugged): VK_ERR_CONNECTION_CLOSED, naming the device and the
    // system's error.
    void NoteHangUp(int error);
    // Waits, bounded, until the device has taken every byte written (it reports POLLOUT);
    // false when the bound passed first. Blocks up to timeoutMs.
    bool DrainWrites(unsigned timeoutMs);
    // Waits without reading until the cancel flag is raised (0) or the port closes (-1),
    // for a reader that has nothing to read. Blocks.
    int IdleUntilStopped(const std::atomic<bool>* cancel);
    // Waits up to timeoutMs without reading: 0, or -1 when the port closes meanwhile.
    int PauseRead(unsigned timeoutMs, const std::atomic<bool>* cancel);

    PolledDescriptor device_;
    LastErrorText error_;
    std::atomic<int> lastReadError_{0};

private:
    // The time-outs of a bounded wait in poll(): 0 and anything past int mean no limit (-1).
    static int PollLimit(unsigned milliseconds);
    // Writes that the device refused with an error; closes a port that no reader watches
    // when the device is gone, so its owner still learns of it. hungUp: the device reported
    // a hangup beside the error.
    void NoteWriteFailure(int error, bool hungUp);

    mutable std::mutex nameMutex_;
    std::string devicePath_;          // of the last open, for the reasons
    const char* deviceKind_ = "device";
};

#endif
