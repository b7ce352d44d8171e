// The port half shared by the serial, parallel and USB ports on every system: a device
// opened for this port alone (see OsDevice), whose reads and writes wait beside wake-up
// events, so a close or a stop ends every wait at once and a stalled device costs a writer
// only its time-out. Diagnostics of failed reads and writes go to the diagnostic log (and the
// debugger where the system has one), and the system's reason for the last failure stays on
// the port. The ports above it keep only their own system's notions (line settings, names).
#ifndef VK_IO_DEVICEPORT_H
#define VK_IO_DEVICEPORT_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "base/LastErrorText.h"
#include "io/OsDevice.h"
#include "io/VKThreadIO.h"

class DevicePort : public virtual VKThreadIO {
public:
    DevicePort() = default;
    ~DevicePort() override;  // stops the threads, releases a device left open

    // A port name as a device path (see OsDevice::PathFor).
    static std::string DevicePathFor(const char* name) { return OsDevice::PathFor(name); }

    bool IsOpen() override;  // never blocks
    // Stops the reader, wakes every waiting read and write, then releases the device once no
    // call uses it. Never calls callbacks. Blocks only briefly.
    void Close() override;
    void Delay(unsigned milliseconds) override;  // sleeps the calling thread

    // Writes every byte unless the time-out passes first (0: only what the device takes at
    // once; where writes complete only once taken, what it completes within PromptWriteMs):
    // the bytes written so far. -1 when the port is not open, or
    // closes or fails before anything was written. May block up to the time-out.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    void Cancel() override;  // also wakes a write waiting for the device
    // The bound of a write with time-out 0 where writes complete only once the device took
    // the bytes: kPromptWriteMs, plus what the transport knows the bytes take on their way.
    // Cancelling such a write at once proved unreliable (Wine may never complete the
    // cancelled operation).
    virtual unsigned PromptWriteMs(int length) const;
    static constexpr unsigned kPromptWriteMs = 200;
    // WriteRaw bounded by the device's own cap as well (a serial printer that holds XOFF or
    // drops CTS must not keep a writer for the caller's whole time-out): a write the cap cut
    // short keeps "write incomplete" with the count as its reason, one cut short by a
    // hang-up (seen by this write or by the reader) keeps the hang-up.
    int WriteCapped(const unsigned char* bytes, int length, unsigned timeoutMs, unsigned capMs);
    // Waits up to the time-out (0: no limit) for bytes: the count; 0 when cancelled or
    // nothing came; -1 when the device failed, hung up or the port closed. Blocks.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    // The device's descriptor or handle, or -1; for diagnostics and tests (never close it).
    OsDevice::Descriptor DeviceDescriptor();
    // Why the last operation of this port failed ("open /dev/ttyUSB0: Device or resource busy").
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    void InterruptRead() override;

    // Opens the device (see OsDevice::Open); an open port is closed first. False with the
    // reason kept; nothing stays open then. kind names the device in the reason ("serial
    // port"), listCall the call that lists such devices. Never blocks.
    bool OpenDevice(const std::string& path, const char* kind, const char* listCall);
    // Releases the device of a failed open: no reader runs yet and no callback fires.
    void ReleaseDevice();

    // The system's code of the last ReadRaw that failed with a read error (0 for others).
    int LastReadError() const { return lastReadError_.load(); }
    // Keeps the reason for a device that hung up (the far end of a terminal closed, the
    // adapter or printer was unplugged): VK_ERR_CONNECTION_CLOSED, naming the device.
    void NoteHangUp(int error);
    // Waits, bounded, until the device has taken every byte written; false when the bound
    // passed first. Blocks up to timeoutMs.
    bool DrainWrites(unsigned timeoutMs);
    // Waits without reading until the cancel flag is raised (0) or the port closes (-1),
    // for a reader that has nothing to read. Blocks.
    int IdleUntilStopped(const std::atomic<bool>* cancel);
    // Waits up to timeoutMs without reading: 0, or -1 when the port closes meanwhile.
    int PauseRead(unsigned timeoutMs, const std::atomic<bool>* cancel);
    // What a read step means for ReadRaw: the count, 0 (cancelled, stopped), -1 (failed or
    // closed, the reason kept), or kAgain when nothing came yet.
    static constexpr int kAgain = -100;
    int ReadOutcome(const OsDevice::Transfer& step, const std::atomic<bool>* cancel);
    // Hook: a write ended by the device's own error state (see OsDevice::IsAbortedByDevice);
    // true when the state was cleared and the write may go on.
    virtual bool ClearDeviceError(OsDevice::Handle device);

    // One line to the diagnostic log's error stream and the debugger.
    static void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A time-out for OsDevice's waits: negative for no limit (0 too, when it means so).
    static int WaitLimit(unsigned milliseconds, bool zeroMeansForever);

    OsDevice device_;
    LastErrorText error_;
    std::atomic<int> lastReadError_{0};

private:
    // Writes that the device refused with an error; closes a port that no reader watches
    // when the device is gone, so its owner still learns of it.
    void NoteWriteFailure(int error, bool hungUp);
    int ClosedRead(const std::atomic<bool>* cancel);

    mutable std::mutex nameMutex_;
    std::string devicePath_;  // of the last open, for the reasons
    const char* deviceKind_ = "device";
};

// A USB printer under its system's driver, which has quirks a plain device does not:
//   - a printer without an IN endpoint fails every read: it cannot talk back, so the reader
//     stops reading and the port stays open for writing; Read then fails at once with
//     VK_ERR_NOT_SUPPORTED;
//   - a read that fails after a stalled or failed transfer is read again a few times before
//     the device counts as broken; an unplugged printer closes the port;
//   - Linux's usblp reports up to 8 KiB as written once the transfer is submitted, and
//     closing the device cancels transfers in flight: Close first waits, bounded, until the
//     device has taken what was written.
class UsbPrinterPort : public DevicePort {
public:
    static constexpr int kReadRetries = 3;  // failed transfers in a row that are read again
    static constexpr unsigned kReadRetryPauseMs = 100;
    static constexpr unsigned kDrainTimeoutMs = 3000;

    void Close() override;
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;
    int Read(unsigned char* buffer, int length, unsigned timeoutMs) override;

    // The device the last open chose (also when it failed to open), or empty.
    std::string DevicePath() const;

    // The printer said it cannot send anything back (reads were refused since the open).
    bool CannotTalkBack() const { return cannotTalkBack_.load(); }
    bool CanReadAnswers() override { return !cannotTalkBack_.load() && IsReadable(); }
    std::string NoAnswersReason() override;

protected:
    // Opens the printer at path, forgets what the last one said and starts the reader
    // (chunk); listCall names the call that lists such devices.
    bool OpenUsbPrinter(const std::string& path, const char* listCall, unsigned chunk);
    // Opens the printer find() chooses (it may throw std::bad_alloc); one it finds none for
    // fails with VK_ERR_NOT_FOUND and notFound as the reason.
    bool OpenChosenPrinter(const std::function<std::string()>& find, const std::string& notFound,
                           const char* listCall, unsigned chunk);

private:
    void NoteCannotTalkBack();
    void KeepPath(const std::string& path);

    mutable std::mutex pathMutex_;
    std::string path_;  // guarded by pathMutex_
    std::atomic<bool> cannotTalkBack_{false};
    int readFailuresInARow_ = 0;  // reader thread only
};

// A parallel port: write-only, so no reader runs and a device that goes away is noticed by
// the write that fails, which closes the port. Close waits, bounded, until the device has
// taken what was written, so the end of a ticket is not cut off.
class ParallelPort : public DevicePort {
public:
    static constexpr unsigned kDrainTimeoutMs = 3000;

    // The name follows DevicePathFor ("lp0" is /dev/lp0, "LPT1" is \\.\LPT1). Never blocks.
    bool OpenParallel(const char* name);
    // Opened for writing only: a query's request would only go to paper.
    bool CanReadAnswers() override { return false; }
    std::string NoAnswersReason() override {
        return "a parallel port is used for writing only and cannot read the printer's answers";
    }
    void Close() override;
};

#endif
