// Port URIs through the C interface: which texts the grammar takes and what it reads from them,
// and the sentence each refused text records. vkprint and the Python package used to parse
// these texts each on their own and disagreed; the rows marked "was" say how.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"

namespace {

struct Serial {
    int baud, dataBits, parity, stopBits, flow;
};
const Serial kDefaults = {9600, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_NONE};
const Serial kNone = {0, 0, 0, 0, 0};

struct Accepted {
    std::string text;
    int kind;
    std::string target;
    int tcpPort;
    Serial serial;
    int vendorId, productId;
};

std::ostream& operator<<(std::ostream& out, const Accepted& row) { return out << row.text; }

const Accepted kAccepted[] = {
    {"tcp://192.168.1.50", VK_PORT_TCP, "192.168.1.50", 9100, kNone, 0, 0},
    {"TCP://printer.local:9101", VK_PORT_TCP, "printer.local", 9101, kNone, 0, 0},
    // was: vkprint refused a trailing slash and an empty port, Python took both
    {"tcp://printer.local:9101/", VK_PORT_TCP, "printer.local", 9101, kNone, 0, 0},
    {"tcp://printer:", VK_PORT_TCP, "printer", 9100, kNone, 0, 0},
    // was: vkprint refused numbers of more than 9 digits, leading zeros or not
    {"tcp://printer:0000009100", VK_PORT_TCP, "printer", 9100, kNone, 0, 0},
    // A host is taken as written: no escapes.
    {"tcp://host%41", VK_PORT_TCP, "host%41", 9100, kNone, 0, 0},
    // was: an IPv6 address was refused; in brackets it is taken, a zone written %25ZONE
    {"tcp://[::1]:9100", VK_PORT_TCP, "::1", 9100, kNone, 0, 0},
    {"tcp://[fe80::1%25eth0]", VK_PORT_TCP, "fe80::1%eth0", 9100, kNone, 0, 0},
    {"tcp://[2001:db8::ffff:192.0.2.1]:9101/", VK_PORT_TCP, "2001:db8::ffff:192.0.2.1", 9101, kNone, 0, 0},
    {"serial:/dev/ttyUSB0", VK_PORT_SERIAL, "/dev/ttyUSB0", 0, kDefaults, 0, 0},
    {"serial:/dev/ttyS0?baud=19200&data=7&parity=even&stop=2&flow=xon", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {19200, 7, VK_PARITY_EVEN, VK_STOPBITS_TWO, VK_FLOW_XONXOFF}, 0, 0},
    // Both took the long keys and the rts alias.
    {"serial:/dev/ttyS0?databits=5&stopbits=2&flow=rts&parity=space", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {9600, 5, VK_PARITY_SPACE, VK_STOPBITS_TWO, VK_FLOW_RTSCTS}, 0, 0},
    // was: only Python took one and a half stop bits
    {"serial:/dev/ttyS0?stop=1.5", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {9600, 8, VK_PARITY_NONE, VK_STOPBITS_ONE_AND_HALF, VK_FLOW_NONE}, 0, 0},
    // was: only Python ignored the case of keys and words
    {"serial:/dev/ttyS0?PARITY=MARK&Flow=RtsCts&BAUD=4800", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {4800, 8, VK_PARITY_MARK, VK_STOPBITS_ONE, VK_FLOW_RTSCTS}, 0, 0},
    // was: vkprint's limit 99999999, Python's 2^31 - 1
    {"serial:/dev/ttyS0?baud=2147483647", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {2147483647, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_NONE}, 0, 0},
    {"serial:/dev/ttyS0?baud=1&baud=4800", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {4800, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_NONE}, 0, 0},
    // was: vkprint refused a lone '?'
    {"serial:/dev/ttyS0?", VK_PORT_SERIAL, "/dev/ttyS0", 0, kDefaults, 0, 0},
    // was: only Python decoded %HH (device, keys, values)
    {"serial:/dev/tty%53%30?fl%6Fw=x%6Fn", VK_PORT_SERIAL, "/dev/ttyS0", 0,
     {9600, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_XONXOFF}, 0, 0},
    {"serial:/dev/odd%3Fname%26?baud=300", VK_PORT_SERIAL, "/dev/odd?name&", 0,
     {300, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_NONE}, 0, 0},
    {"serial:COM3?baud=115200", VK_PORT_SERIAL, "COM3", 0,
     {115200, 8, VK_PARITY_NONE, VK_STOPBITS_ONE, VK_FLOW_NONE}, 0, 0},
    {"usb:/dev/usb/lp0", VK_PORT_USB, "/dev/usb/lp0", 0, kNone, 0, 0},
    // was: only Python took a Windows device-interface path
    {"usb:\\\\?\\usb#vid_0483&pid_5743", VK_PORT_USB, "\\\\?\\usb#vid_0483&pid_5743", 0, kNone, 0, 0},
    {"usb:/dev/usb/my%20printer", VK_PORT_USB, "/dev/usb/my printer", 0, kNone, 0, 0},
    {"usb:0483:5743", VK_PORT_USB_ID, "VID:0x0483,PID:0x5743", 0, kNone, 0x0483, 0x5743},
    // was: only Python took 0x (and only a small x)
    {"usb:0x1fc9:0X2016", VK_PORT_USB_ID, "VID:0x1FC9,PID:0x2016", 0, kNone, 0x1FC9, 0x2016},
    {"USB:f:FFFF", VK_PORT_USB_ID, "VID:0x000F,PID:0xFFFF", 0, kNone, 0xF, 0xFFFF},
    {"lpt:/dev/lp0", VK_PORT_LPT, "/dev/lp0", 0, kNone, 0, 0},
    {"lpt:LPT1", VK_PORT_LPT, "LPT1", 0, kNone, 0, 0},
    {"cups:Receipt_Printer", VK_PORT_CUPS, "Receipt_Printer", 0, kNone, 0, 0},
    {"file:/tmp/out.bin", VK_PORT_FILE, "/tmp/out.bin", 0, kNone, 0, 0},
    {"file:relative/out%20file.bin", VK_PORT_FILE, "relative/out file.bin", 0, kNone, 0, 0},
    {"file:%C3%A9t%C3%A9", VK_PORT_FILE, "\xC3\xA9t\xC3\xA9", 0, kNone, 0, 0},
    // A '%' that starts no escape stays; '?' is part of a file's name.
    {"file:/tmp/100%_a%zz%4", VK_PORT_FILE, "/tmp/100%_a%zz%4", 0, kNone, 0, 0},
    {"file:/tmp/a?b=c", VK_PORT_FILE, "/tmp/a?b=c", 0, kNone, 0, 0},
};

class PortUriAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(PortUriAccepted, GivesTheFields) {
    const Accepted& row = GetParam();
    VKPortUri uri;
    std::memset(&uri, 0x5A, sizeof uri);  // every member must be written
    ASSERT_EQ(Port_ParseUri(row.text.c_str(), &uri), 1) << Port_GetLastErrorText();
    EXPECT_EQ(uri.kind, row.kind);
    EXPECT_EQ(std::string(uri.target), row.target);
    EXPECT_EQ(uri.tcpPort, row.tcpPort);
    EXPECT_EQ(uri.vendorId, row.vendorId);
    EXPECT_EQ(uri.productId, row.productId);
    EXPECT_EQ(uri.baud, row.serial.baud);
    EXPECT_EQ(uri.dataBits, row.serial.dataBits);
    EXPECT_EQ(uri.parity, row.serial.parity);
    EXPECT_EQ(uri.stopBits, row.serial.stopBits);
    EXPECT_EQ(uri.flow, row.serial.flow);
    EXPECT_EQ(Port_ParseUri(row.text.c_str(), nullptr), 1) << "a check without fields";
}

INSTANTIATE_TEST_SUITE_P(Table, PortUriAccepted, ::testing::ValuesIn(kAccepted));

struct Refused {
    std::string text;
    std::string sentence;  // Port_GetLastErrorText() after the refusal, whole
};

std::ostream& operator<<(std::ostream& out, const Refused& row) { return out << row.text; }

const std::string kSchemes = "the port must start with tcp://, serial:, usb:, lpt:, cups: or file:";
const std::string kUsbForms =
    "usb: takes a device path (usb:/dev/usb/lp0) or vendor and product ids in hexadecimal (usb:0483:5743)";
const std::string kNoHost = "tcp:// needs a host, e.g. tcp://192.168.1.50 or tcp://printer.local:9100 (no host given)";

std::string Bad(const std::string& text, const std::string& reason) {
    return "bad port \"" + text + "\": " + reason;
}

const std::string kLongName(5000, 'n');
const std::string kIpv6Forms = ", e.g. [fe80::1] or [fe80::1%25eth0]";

const Refused kRefused[] = {
    {"", Bad("", "not a port address: " + kSchemes)},
    // was: vkprint named the schemes, Python said "not a port address" / "unknown port kind"
    {"192.168.1.20", Bad("192.168.1.20", "not a port address: " + kSchemes)},
    {":9100", Bad(":9100", "not a port address: " + kSchemes)},
    {"http://printer", Bad("http://printer", kSchemes + " (unknown port kind \"http\")")},
    {"bluetooth:00:11:22:33:44:55",
     Bad("bluetooth:00:11:22:33:44:55", kSchemes + " (unknown port kind \"bluetooth\")")},
    {"tcp:", Bad("tcp:", "not a port address: tcp ports are written tcp://HOST[:PORT]")},
    {"tcp:printer", Bad("tcp:printer", "tcp ports are written tcp://HOST[:PORT]")},
    {"tcp://", Bad("tcp://", kNoHost)},
    {"tcp://:9100", Bad("tcp://:9100", kNoHost)},
    {"tcp://printer:0", Bad("tcp://printer:0", "the TCP port must be a number from 1 to 65535, not \"0\"")},
    {"tcp://printer:65536", Bad("tcp://printer:65536", "the TCP port must be a number from 1 to 65535, not \"65536\"")},
    {"tcp://printer:port", Bad("tcp://printer:port", "the TCP port must be a number from 1 to 65535, not \"port\"")},
    // was: Python took any Unicode digits, and any host text
    {"tcp://printer:\xD9\xA9\xD9\xA1", Bad("tcp://printer:\xD9\xA9\xD9\xA1",
                                             "the TCP port must be a number from 1 to 65535, not \"\xD9\xA9\xD9\xA1\"")},
    {"tcp://a b", Bad("tcp://a b", "\"a b\" is not a host name or IPv4 address")},
    {"tcp://user@printer", Bad("tcp://user@printer", "\"user@printer\" is not a host name or IPv4 address")},
    {"tcp://printer/queue", Bad("tcp://printer/queue", "\"printer/queue\" is not a host name or IPv4 address")},
    {"tcp://[::1", Bad("tcp://[::1", "\"[::1\" is not an IPv6 address in brackets" + kIpv6Forms)},
    {"tcp://[printer]:9100", Bad("tcp://[printer]:9100", "\"[printer]\" is not an IPv6 address in brackets" + kIpv6Forms)},
    {"tcp://[::1]x", Bad("tcp://[::1]x", "\"[::1]\" is not an IPv6 address in brackets" + kIpv6Forms)},
    {"tcp://[::1%eth0]", Bad("tcp://[::1%eth0]", "\"[::1%eth0]\" is not an IPv6 address in brackets" + kIpv6Forms)},
    {"tcp://[::1]:0", Bad("tcp://[::1]:0", "the TCP port must be a number from 1 to 65535, not \"0\"")},
    {"tcp://::1", Bad("tcp://::1", "\"::1\" has more than one ':': an IPv6 address goes in brackets, e.g. "
                                 "tcp://[::1]:9100")},
    {"serial:", Bad("serial:", "not a port address: serial: needs a device, e.g. serial:/dev/ttyUSB0")},
    {"serial:?baud=9600",
     Bad("serial:?baud=9600", "serial: needs a device, e.g. serial:/dev/ttyUSB0 (no serial device given)")},
    {"serial:/dev/ttyS0?baud=fast",
     Bad("serial:/dev/ttyS0?baud=fast", "baud must be a number from 1 to 2147483647, not \"fast\"")},
    {"serial:/dev/ttyS0?baud=0", Bad("serial:/dev/ttyS0?baud=0", "baud must be a number from 1 to 2147483647, not \"0\"")},
    {"serial:/dev/ttyS0?baud=2147483648",
     Bad("serial:/dev/ttyS0?baud=2147483648", "baud must be a number from 1 to 2147483647, not \"2147483648\"")},
    {"serial:/dev/ttyS0?baud=+9600",
     Bad("serial:/dev/ttyS0?baud=+9600", "baud must be a number from 1 to 2147483647, not \"+9600\"")},
    // The sentence names the key as the text wrote it.
    {"serial:/dev/ttyS0?databits=4",
     Bad("serial:/dev/ttyS0?databits=4", "databits (data bits) must be 5, 6, 7 or 8, not \"4\"")},
    {"serial:/dev/ttyS0?DATA=9", Bad("serial:/dev/ttyS0?DATA=9", "data (data bits) must be 5, 6, 7 or 8, not \"9\"")},
    {"serial:/dev/ttyS0?parity=weird",
     Bad("serial:/dev/ttyS0?parity=weird", "parity must be none|odd|even|mark|space, not \"weird\"")},
    {"serial:/dev/ttyS0?stopbits=3", Bad("serial:/dev/ttyS0?stopbits=3", "stopbits (stop bits) must be 1|1.5|2, not \"3\"")},
    {"serial:/dev/ttyS0?stop=1.25", Bad("serial:/dev/ttyS0?stop=1.25", "stop (stop bits) must be 1|1.5|2, not \"1.25\"")},
    {"serial:/dev/ttyS0?flow=dsr", Bad("serial:/dev/ttyS0?flow=dsr", "flow must be none|xon|rtscts|rts, not \"dsr\"")},
    {"serial:/dev/ttyS0?speed=9600",
     Bad("serial:/dev/ttyS0?speed=9600",
         "unknown serial setting \"speed\" (known: baud, data, databits, parity, stop, stopbits, flow)")},
    {"serial:/dev/ttyS0?baud", Bad("serial:/dev/ttyS0?baud", "serial setting \"baud\" is not KEY=VALUE")},
    {"serial:/dev/ttyS0?=9600", Bad("serial:/dev/ttyS0?=9600", "serial setting \"=9600\" is not KEY=VALUE")},
    {"serial:/dev/ttyS0?baud=9600&", Bad("serial:/dev/ttyS0?baud=9600&", "serial setting \"\" is not KEY=VALUE")},
    {"serial:/dev/ttyS0%00x", Bad("serial:/dev/ttyS0%00x", "%00 (a zero byte) cannot be part of a name")},
    {"usb:", Bad("usb:", "not a port address: " + kUsbForms)},
    // was: Python took any text as a device path
    {"usb:lp0", Bad("usb:lp0", kUsbForms)},
    {"usb:12345:1", Bad("usb:12345:1", kUsbForms)},
    {"usb:0x:1", Bad("usb:0x:1", kUsbForms)},
    {"usb:0483", Bad("usb:0483", kUsbForms)},
    {"lpt:", Bad("lpt:", "not a port address: lpt: needs a name, e.g. lpt:/dev/lp0")},
    {"cups:", Bad("cups:", "not a port address: cups: needs a queue name, e.g. cups:Receipt")},
    {"file:", Bad("file:", "not a port address: file: needs a name, e.g. file:/tmp/ticket.bin")},
    {"file:%00", Bad("file:%00", "%00 (a zero byte) cannot be part of a name")},
    // The text in the sentence stays printable UTF-8 and short.
    {"tcp://a\tb", Bad("tcp://a\\x09b", "\"a\\x09b\" is not a host name or IPv4 address")},
    {"x\xFF\"y", Bad("x\\xFF\\\"y", "not a port address: " + kSchemes)},
    {"file:" + kLongName,
     Bad("file:" + kLongName.substr(0, 195) + "...", "the name is longer than 4095 bytes")},
};

class PortUriRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(PortUriRefused, SaysWhatIsWrong) {
    const Refused& row = GetParam();
    VKPortUri uri;
    std::memset(&uri, 0x5A, sizeof uri);
    EXPECT_EQ(Port_ParseUri(row.text.c_str(), &uri), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(std::string(Port_GetLastErrorText()), row.sentence);
    EXPECT_EQ(uri.kind, 0x5A5A5A5A) << "a refused text leaves the fields alone";

    Port_ParseUri("file:/tmp/other", nullptr);  // a success changes no error
    EXPECT_EQ(Port_OpenUri(row.text.c_str()), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(std::string(Port_GetLastErrorText()), row.sentence) << "the open refuses it alike";
}

INSTANTIATE_TEST_SUITE_P(Table, PortUriRefused, ::testing::ValuesIn(kRefused));

}  // namespace

TEST(PortUriCalls, NullPointersAreRefused) {
    EXPECT_EQ(Port_ParseUri(nullptr, nullptr), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    EXPECT_STREQ(Port_GetLastErrorText(), "Port_ParseUri: the URI is null");
    EXPECT_EQ(Port_OpenUri(nullptr), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    EXPECT_STREQ(Port_GetLastErrorText(), "Port_OpenUri: the URI is null");
}

// The open goes to the kind's own call with the decoded name.
TEST(PortUriCalls, OpensTheFileTheUriNames) {
    TempDir dir;
    PrinterHandle* handle = Port_OpenUri(("FILE:" + dir.path() + "/out%20file.bin").c_str());
    ASSERT_NE(handle, nullptr) << Port_GetLastErrorText();
    EXPECT_EQ(Port_Write(handle, "\x1B@", 2, 1000), 2);
    Port_Close(handle);
    EXPECT_EQ(ToHex(ReadFileBytes(dir.File("out file.bin"))), "1B 40");
}

// A well-formed URI whose port cannot open fails with the kind's own error.
TEST(PortUriCalls, AnOpenThatFailsKeepsTheKindsError) {
    TempDir dir;
    EXPECT_EQ(Port_OpenUri(("file:" + dir.path() + "/no/such/folder/out.bin").c_str()), nullptr);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_NOT_FOUND) << Port_GetLastErrorText();
}
