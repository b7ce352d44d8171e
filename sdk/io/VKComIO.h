// Platform-neutral serial port: the setting codes of the open calls and the operations a
// platform half implements. Every open here fails until a platform half opens a device.
#ifndef VK_IO_VKCOMIO_H
#define VK_IO_VKCOMIO_H

#include "io/VKThreadIO.h"

// The settings the codes of Port_OpenCom stand for; codes outside the accepted values fall
// back to 8 data bits, no parity, one stop bit and no flow control.
struct SerialSettings {
    enum class Parity { None, Odd, Even, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };
    enum class Flow { None, XonXoff, CtsOutput, DsrOutput };

    static constexpr unsigned char kXon = 0x11;
    static constexpr unsigned char kXoff = 0x13;

    int baudRate = 9600;
    int dataBits = 8;  // 4 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    Flow flow = Flow::None;

    //   data bits: 4..8            parity: 0 none, 1 odd, 2 even, 3 mark, 4 space
    //   stop bits: 0 one, 1 one and a half, 2 two
    //   flow:      0 none, 1 XON/XOFF on output, 2 CTS output handshake, 3 DSR output handshake
    // The baud rate is kept as given; whether a device can run it is the platform's to say.
    static SerialSettings FromCodes(int baudRate, int dataBits, int parity, int stopBits,
                                    int flow);
};

class VKComIO : public virtual VKThreadIO {
public:
    static constexpr int kDefaultBaudRate = 9600;

    using VKIO::OpenA;
    using VKIO::OpenW;

    // The port with 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
    bool Open(const char* name) override;

    virtual bool OpenA(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                       int flow);
    virtual bool OpenW(const char16_t* name, int baudRate, int dataBits, int parity,
                       int stopBits, int flow);
    // Opens the named port with the settings of these codes (SerialSettings::FromCodes) and
    // starts the reader. May block briefly.
    virtual bool Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                      int flow);
    // Changes the baud rate of the open port, keeping every other setting. Never blocks.
    virtual bool SetBaudRate(int baudRate);
};

#endif
