// Serial port on a Windows communications device (COM1, \\.\COM10, a USB adapter ...): the
// settings go in with one device control block, every read waits for the driver's
// "character received" event beside the port's wake-up events, and writes are bounded by
// the driver's own write time-outs and by the port's cap.
#ifndef VK_IO_VKCOMIO_WIN_H
#define VK_IO_VKCOMIO_WIN_H

// Only the base types: windows.h would bring winuser.h, whose A/W macros (DrawText ...)
// would rename the SDK's own methods in every file that includes this header.
#include <windef.h>
#include <winbase.h>

#include <atomic>

#include "io/DevicePort.h"
#include "io/SerialWriteCap.h"
#include "io/VKComIO.h"

class VKComIO_win : public DevicePort, public VKComIO {
public:
    static constexpr DWORD kQueueSize = 4096;
    static constexpr DWORD kWriteTimeoutConstantMs = 2000;
    static constexpr DWORD kEventMask = 0x1FF;  // every EV_ event up to EV_RING

    VKComIO_win() = default;
    ~VKComIO_win() override;

    using VKComIO::Open;
    // The name follows DevicePathFor. Opens the device, applies the settings of the codes,
    // discards anything queued and starts the reader (chunk 1024); a failing step closes the
    // device again (no callback) and the open fails with its reason. Never blocks for long.
    bool Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
              int flow) override;
    bool SetBaudRate(int baudRate) override;  // never blocks
    // A printer that holds XOFF or drops CTS must not keep a writer for the caller's whole
    // time-out: each write ends after WriteCapMs at the latest, and a write cut short so
    // keeps "write incomplete" with the count as its reason. Blocks up to that.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // Waits (without polling) for the driver to report received bytes, then reads what is
    // queued, up to length. As the base: 0 when cancelled or nothing came, -1 when the
    // device failed or the port closed.
    int ReadRaw(unsigned char* buffer, int length, unsigned timeoutMs,
                const std::atomic<bool>* cancel) override;
    // The device's own limit for writing length bytes at the port's settings: 2000 ms plus
    // the bytes' time on the wire.
    unsigned WriteCapMs(int length) const;
    // A write with time-out 0 also waits for the bytes' time on the wire.
    unsigned PromptWriteMs(int length) const override;

    // The device control block for these settings (length, rate, binary mode, parity check,
    // abort on error, DTR and RTS off, the character format and the output handshake).
    static DCB ControlBlockFor(const SerialSettings& settings);
    // The driver's time-outs for a rate: reads return at once with what is queued, writes
    // end after 2000 ms plus about the bytes' time on the wire.
    static COMMTIMEOUTS TimeoutsFor(int baudRate);

protected:
    // Clears the line error that made the driver abort a write (fAbortOnError).
    bool ClearDeviceError(OsDevice::Handle device) override;

private:
    // Waits for the driver's receive event (or any event of the mask) up to timeoutMs:
    // kAgain when woken by the device or the time-out, else what ReadRaw returns.
    int WaitForReceived(HANDLE handle, DWORD timeoutMs, const std::atomic<bool>* cancel);

    SerialWriteCap writeCap_;
};

#endif
