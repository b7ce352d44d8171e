// How long one serial write may take: a printer that holds XOFF or drops CTS must not keep a
// writer for the caller's whole time-out (up to minutes), so each write ends after 2000 ms
// plus its bytes' time on the wire at the port's settings, and a write cut short so keeps
// "write incomplete" with the count as its reason. Shared by the platforms' serial ports.
#ifndef VK_IO_SERIALWRITECAP_H
#define VK_IO_SERIALWRITECAP_H

#include <atomic>

#include "base/FailureReasons.h"
#include "io/VKComIO.h"

class SerialWriteCap {
public:
    static constexpr unsigned kBaseMs = 2000;

    // The settings of a port that just opened; thread-safe, never blocks.
    void Remember(const SerialSettings& settings);
    void SetBaudRate(int baudRate);

    // The bytes' time on the wire: start, data, parity and stop bits at the baud rate
    // (one and a half stop bits count as two).
    unsigned WireMs(int length) const;
    // kBaseMs plus WireMs, at most UINT_MAX.
    unsigned CapMs(int length) const;

    // The reason kept for a write the cap ended after `written` of `length` bytes.
    static FailureMeaning CutShort(int written, int length, unsigned capMs);

private:
    std::atomic<int> baudRate_{SerialSettings().baudRate};
    std::atomic<int> bitsPerCharacter_{10};
};

#endif
