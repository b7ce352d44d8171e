/*
 * Works out how long one serial write may run: Remember keeps the port's baud rate and bits per
 * character, WireMs turns a byte count into milliseconds on the wire, and CapMs adds the fixed
 * base.
 */
#include "io/SerialWriteCap.h"

#include <algorithm>
#include <climits>

void SerialWriteCap::Remember(const SerialSettings& settings) {
    baudRate_.store(settings.baudRate);
    bitsPerCharacter_.store(1 + settings.dataBits +
                            (settings.parity == SerialSettings::Parity::None ? 0 : 1) +
                            (settings.stopBits == SerialSettings::StopBits::One ? 1 : 2));
}

void SerialWriteCap::SetBaudRate(int baudRate) { baudRate_.store(baudRate); }

unsigned SerialWriteCap::WireMs(int length) const {
    const long long baud = std::max(baudRate_.load(), 1);
    const long long bits = static_cast<long long>(std::max(length, 0)) * bitsPerCharacter_.load();
    // Rounded up and clamped: 100 bytes at 10 bits and 9600 baud is 1000 bits, (1000000 + 9599) /
    // 9600 = 105 ms; a baud below 1 counts as 1, so there is no division by zero.
    return static_cast<unsigned>(std::min<long long>((bits * 1000 + baud - 1) / baud, UINT_MAX));
}

unsigned SerialWriteCap::CapMs(int length) const {
    return static_cast<unsigned>(
        std::min<long long>(static_cast<long long>(kBaseMs) + WireMs(length), UINT_MAX));
}

FailureMeaning SerialWriteCap::CutShort(int written, int length, unsigned capMs) {
    return FailureReasons::WriteIncomplete(
        "the serial port", written, length, capMs,
        "the printer holds XOFF or drops CTS: is it out of paper, its cover open or it "
        "offline?");
}
