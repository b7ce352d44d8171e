// Serial port on a Linux terminal device (/dev/ttyS0, /dev/ttyUSB0, a pseudo-terminal ...):
// the settings go in with termios2, so any baud rate the driver can run works, and are read
// back, so a setting the driver cannot do fails the open instead of silently differing.
#ifndef VK_IO_VKCOMIO_POSIX_H
#define VK_IO_VKCOMIO_POSIX_H

#include <atomic>
#include <string>

#include "io/DevicePort.h"
#include "io/SerialWriteCap.h"
#include "io/VKComIO.h"

class VKComIO_posix : public DevicePort, public VKComIO {
public:
    VKComIO_posix() = default;
    ~VKComIO_posix() override;

    using VKComIO::Open;
    // The name follows DevicePathFor. Opens the device, puts it in raw mode with the settings
    // of the codes, discards anything queued and starts the reader (chunk 1024); a failing
    // step closes the device again (no callback) and the open fails. Never blocks for long.
    bool Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
              int flow) override;
    bool SetBaudRate(int baudRate) override;  // never blocks
    // A printer that holds XOFF or drops CTS must not keep a writer for the caller's whole
    // time-out (up to minutes): each write ends after WriteCapMs at the latest, and a write
    // cut short so keeps "write incomplete" with the count as its reason (one cut short by a
    // hangup keeps the hangup). Blocks up to that.
    int WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) override;
    // The device's own limit for writing length bytes at the port's settings: 2000 ms plus
    // the bytes' time on the wire.
    unsigned WriteCapMs(int length) const;

    // Why Linux cannot run these settings ("1.5 stop bits are not supported on Linux"), or
    // empty when it can: 4 data bits, one and a half stop bits, a DSR handshake and baud
    // rates below 1 have no form.
    static std::string UnsupportedSetting(const SerialSettings& settings);
    // The termios c_cflag bits for data bits, parity, stop bits and the CTS handshake.
    static unsigned ControlFlagsFor(const SerialSettings& settings);


private:
    SerialWriteCap writeCap_;
};

#endif
