// Device half shared by the serial, parallel and USB ports on Windows: a device opened for
// overlapped I/O and for this port alone, whose reads and writes wait in
// WaitForMultipleObjects beside wake-up events, so a close or a stop ends every wait at once
// and a stalled device costs a writer only its time-out. Diagnostics of failed reads and
// writes go to the debugger and the diagnostic log, and the system's reason for the last
// failure stays on the port.
#ifndef VK_IO_ASYNCFILEIOBASE_WIN_H
#define VK_IO_ASYNCFILEIOBASE_WIN_H

// Only the base types: windows.h would bring winuser.h, whose A/W macros (DrawText ...)
// would rename the SDK's own methods in every file that includes this header.
#include <windef.h>
#include <winbase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/LastErrorText.h"
#include "io/win/OverlappedOperation_win.h"
#include "io/win/SharedDeviceHandle_win.h"
#include "io/VKThreadIO.h"

class AsyncFileIOBase_win : public virtual VKThreadIO {
public:
    AsyncFileIOBase_win() = default;
    ~AsyncFileIOBase_win() override;  // stops the threads, releases a device left open

    // A port name as a device path: a name that starts with "\\.\" is used as it is, any
    // other gets "\\.\" in front ("COM10" and "\\.\COM10" name the same device). Empty for a
    // null or empty name.
    static std::string DevicePathFor(const char* name);

    bool IsOpen() override;  // never blocks
    // Stops the reader, wakes every waiting read and write, then closes the device once no
    // call uses it. Never calls callbacks. Blocks only briefly.
    void Close() override;
    void Delay(unsigned milliseconds) override;  // sleeps the calling thread

    // Writes every byte unless the time-out passes first (0: only what the device takes at
    // once, which is what it completes within PromptWriteMs): the bytes written so far. -1
    // when the port is not open, or closes or fails before anything was written. May block
    // up to the time-out.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // The bound of a write with time-out 0: kPromptWriteMs, plus what the transport knows
    // the bytes take on their way.
    virtual unsigned PromptWriteMs(int length) const;
    static constexpr unsigned kPromptWriteMs = 200;
    void Cancel() override;  // also wakes a write waiting for the device
    // Waits up to the time-out (0: no limit) for bytes: the count; 0 when cancelled or
    // nothing came; -1 when the device failed or the port closed. Blocks.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;

    // Why the last operation of this port failed.
    std::string LastError() const { return error_.Text(); }
    // The kept reason of the last failure, for the call interface (see VKIO).
    bool KeptFailure(int* code, std::string* text) const override {
        return error_.Get(code, text);
    }

protected:
    void InterruptRead() override;

    // Opens the device read-write, overlapped and unshared; an open port is closed first.
    // False (with the reason kept) for a missing, forbidden or busy device; nothing stays
    // open then. kind names the device in the reason ("serial port"), listCall the call that
    // lists such devices.
    bool OpenDevice(const std::string& path, const char* kind, const char* listCall);
    // Releases the device of a failed open: no reader runs yet and no callback fires.
    void ReleaseDevice();

    // One overlapped ReadFile of up to length bytes on a held use, waiting as ReadRaw does:
    // the count (0 for a read that completed empty), kCancelled, kClosed or -1 (failed, the
    // reason kept). Blocks up to timeoutMs (INFINITE: no limit).
    static constexpr int kCancelled = -2;
    static constexpr int kClosed = -3;
    int ReadOnce(HANDLE handle, unsigned char* buffer, DWORD length, DWORD timeoutMs,
                 const std::atomic<bool>* cancel);
    // Reports a read failure with the system's reason; -1.
    int FailRead(DWORD error);
    // What a read's wait that brought no bytes means: 0 (ready or timed out), kCancelled,
    // kClosed, or -1 with the reason kept when the wait itself failed.
    int EmptyReadWaitOutcome(SharedDeviceHandle::WaitResult woke, DWORD waitError);
    // Keeps "what: <the system's reason>" with its VK_ERR_* code for a Win32 error.
    void KeepSystemError(const std::string& what, DWORD error);
    // Hook: a write ended by the device (not by this port) with ERROR_OPERATION_ABORTED;
    // true when the device's error state was cleared and the write may go on. A serial port
    // that aborts on a line error clears it here.
    virtual bool ClearDeviceError(HANDLE handle);

    // The Win32 error of the last ReadRaw that failed with a read error (0 for others).
    DWORD LastReadError() const { return lastReadError_.load(); }
    // Waits without reading until the cancel flag is raised (0) or the port closes (-1),
    // for a reader that has nothing to read. Blocks.
    int IdleUntilStopped(const std::atomic<bool>* cancel);
    // Waits up to timeoutMs without reading: 0, or -1 when the port closes meanwhile.
    int PauseRead(DWORD timeoutMs, const std::atomic<bool>* cancel);

    // The USB printer class driver's quirks, for the two USB ports:
    //   - a printer without an IN endpoint fails every read as an unsupported request: it
    //     cannot talk back, so the reader stops reading and the port stays open for writing;
    //     Read then fails at once with VK_ERR_NOT_SUPPORTED;
    //   - a read that fails after a stalled or failed transfer is read again a few times
    //     before the device counts as broken; an unplugged printer closes the port.
    static constexpr int kUsbReadRetries = 3;
    static constexpr DWORD kUsbReadRetryPauseMs = 100;
    void ForgetUsbPrinterState(const std::string& path);  // after a successful open
    int UsbPrinterReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                          const std::atomic<bool>* cancel);
    int UsbPrinterRead(unsigned char* buffer, int length, unsigned timeoutMs);

public:
    // The USB printer said it cannot send anything back (reads were refused since the open).
    bool CannotTalkBack() const { return cannotTalkBack_.load(); }
    bool CanReadAnswers() override { return !cannotTalkBack_.load() && IsReadable(); }
    std::string NoAnswersReason() override;

protected:

    // One line to the debugger and the diagnostic log's error stream.
    static void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Milliseconds for a Win32 wait: 0 of a read means no limit, and anything at or past
    // INFINITE is no limit too.
    static DWORD WaitLimit(unsigned milliseconds, bool zeroMeansForever);

public:
    // What is left until end, rounded up, below INFINITE; 0 once it passed.
    static DWORD MillisecondsLeft(std::chrono::steady_clock::time_point end);

protected:
    SharedDeviceHandle device_;
    LastErrorText error_;
    std::atomic<DWORD> lastReadError_{0};

private:
    void NoteCannotTalkBack();

    std::mutex usbPathMutex_;
    std::string usbPath_;  // guarded by usbPathMutex_
    std::atomic<bool> cannotTalkBack_{false};
    int usbReadFailuresInARow_ = 0;  // reader thread only
    // Writes the device refused with an error; closes a port that no reader watches when the
    // device is gone, so its owner still learns of it.
    void NoteWriteFailure(DWORD error);
};

#endif
