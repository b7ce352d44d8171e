/*
 * Turns the codes of the open calls into SerialSettings and leads every open form into the
 * six-argument Open, which fails here.
 */
#include "io/VKComIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"

SerialSettings SerialSettings::FromCodes(int baudRate, int dataBits, int parity, int stopBits,
                                         int flow) {
    // Tables indexed by code, in the order the header lists the codes.
    static constexpr Parity kParities[] = {Parity::None, Parity::Odd, Parity::Even, Parity::Mark,
                                           Parity::Space};
    static constexpr StopBits kStopBits[] = {StopBits::One, StopBits::OneAndHalf, StopBits::Two};
    static constexpr Flow kFlows[] = {Flow::None, Flow::XonXoff, Flow::CtsOutput,
                                      Flow::DsrOutput};
    SerialSettings settings;
    settings.baudRate = baudRate;
    // A code outside its range keeps the default: FromCodes(115200, 9, 2, 5, 1) gives 115200 baud,
    // 8 data bits, even parity, one stop bit and XON/XOFF.
    if (dataBits >= 4 && dataBits <= 8) settings.dataBits = dataBits;
    if (parity >= 0 && parity < 5) settings.parity = kParities[parity];
    if (stopBits >= 0 && stopBits < 3) settings.stopBits = kStopBits[stopBits];
    if (flow >= 0 && flow < 4) settings.flow = kFlows[flow];
    return settings;
}

// Codes 8, 0, 0, 0 stand for 8 data bits, no parity, one stop bit and no flow control.
bool VKComIO::Open(const char* name) { return Open(name, kDefaultBaudRate, 8, 0, 0, 0); }

bool VKComIO::OpenA(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                    int flow) {
    return Open(name, baudRate, dataBits, parity, stopBits, flow);
}

bool VKComIO::OpenW(const char16_t* name, int baudRate, int dataBits, int parity, int stopBits,
                    int flow) {
    char* narrow = NarrowFromWideChar(name);
    // A name that cannot be converted fails before any open.
    if (!narrow) return false;
    const bool opened = Open(narrow, baudRate, dataBits, parity, stopBits, flow);
    std::free(narrow);
    return opened;
}

bool VKComIO::Open(const char*, int, int, int, int, int) { return false; }

bool VKComIO::SetBaudRate(int) { return false; }
