// The one way vkprint names a port: a URI such as tcp://192.168.1.50:9100 or
// serial:/dev/ttyUSB0?baud=19200&parity=even&flow=xon. The grammar is shared with the Python
// package, so both accept and refuse the same texts.
//
//   tcp://HOST[:PORT]                 PORT 1..65535, 9100 when left out
//   serial:PATH[?KEY=VALUE[&...]]     baud=N (9600), data=5..8 (8),
//                                     parity=none|odd|even|mark|space (none), stop=1|2 (1),
//                                     flow=none|xon|rtscts (none)
//   usb:/PATH                         a usblp device, e.g. usb:/dev/usb/lp0
//   usb:VID:PID                       vendor and product id, 1 to 4 hex digits each
//   lpt:PATH                          a parallel port, e.g. lpt:/dev/lp0
//   cups:QUEUE                        a CUPS print queue
//   file:PATH                         a file that receives the bytes
//
// Schemes are matched without regard to case; everything after them is taken as written.
#ifndef VK_TOOLS_VKPRINT_PORTURI_H
#define VK_TOOLS_VKPRINT_PORTURI_H

#include <string>

struct PortUri {
    enum class Kind { Tcp, Serial, UsbPath, UsbIds, Lpt, Cups, File };

    Kind kind = Kind::File;
    std::string host;           // Tcp
    unsigned short tcpPort = 9100;
    std::string path;           // Serial, UsbPath, Lpt, File: device or file; Cups: queue
    int baud = 9600;            // Serial settings, as Port_OpenCom takes them
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
    int flow = 0;
    unsigned vendorId = 0;      // UsbIds
    unsigned productId = 0;
};

// True with *uri filled in; false with *error saying what is wrong (one sentence, no prefix).
bool ParsePortUri(const std::string& text, PortUri* uri, std::string* error);

#endif
