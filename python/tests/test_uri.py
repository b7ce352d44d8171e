"""Port URIs: the forms the command-line tool takes, and the mistakes they are refused for."""
from __future__ import annotations

import pytest

from vkprinter import parse_uri

GOOD = [
    # Row: (uri, kind, target, tcp port, serial settings that differ from the defaults)
    ("tcp://192.168.1.20", "tcp", "192.168.1.20", 9100, {}),
    ("tcp://printer.local:9101/", "tcp", "printer.local", 9101, {}),
    ("TCP://127.0.0.1:1", "tcp", "127.0.0.1", 1, {}),
    # IPv6 in brackets; a zone is written %25ZONE in a URI.
    ("tcp://[::1]:9100", "tcp", "::1", 9100, {}),
    ("tcp://[fe80::1%25eth0]", "tcp", "fe80::1%eth0", 9100, {}),
    ("serial:/dev/ttyUSB0", "serial", "/dev/ttyUSB0", 0, {}),
    ("serial:ttyS1?baud=115200", "serial", "ttyS1", 0, {"baud": 115200}),
    ("serial:/dev/ttyUSB0?baud=19200&parity=even&flow=xon", "serial", "/dev/ttyUSB0", 0,
     {"baud": 19200, "parity": "even", "flow": "xon"}),
    ("serial:/dev/ttyS0?databits=7&stopbits=2&flow=rts&parity=MARK", "serial", "/dev/ttyS0", 0,
     {"databits": 7, "stopbits": "2", "flow": "rts", "parity": "mark"}),
    # The command-line tool's spelling of the same settings.
    ("serial:/dev/ttyS0?data=7&stop=2&flow=rtscts", "serial", "/dev/ttyS0", 0,
     {"databits": 7, "stopbits": "2", "flow": "rtscts"}),
    ("usb:/dev/usb/lp0", "usb", "/dev/usb/lp0", 0, {}),
    ("usb:0483:5720", "usb-id", "VID:0x0483,PID:0x5720", 0, {}),
    ("usb:0x1fc9:0x2016", "usb-id", "VID:0x1FC9,PID:0x2016", 0, {}),
    ("lpt:/dev/lp0", "lpt", "/dev/lp0", 0, {}),
    ("cups:Receipt_Printer", "cups", "Receipt_Printer", 0, {}),
    ("file:/tmp/out.bin", "file", "/tmp/out.bin", 0, {}),
    ("file:relative/out%20file.bin", "file", "relative/out file.bin", 0, {}),
]

SERIAL_DEFAULTS = {"baud": 9600, "databits": 8, "parity": "none", "stopbits": "1", "flow": "none"}


@pytest.mark.parametrize("row", GOOD, ids=[row[0] for row in GOOD])
def test_parses(row):
    uri, kind, target, port, serial = row
    address = parse_uri(uri)
    assert (address.kind, address.target, address.port) == (kind, target, port), uri
    if kind == "serial":
        assert address.serial == {**SERIAL_DEFAULTS, **serial}, uri


BAD = [
    # Row: (uri, words the message must contain)
    ("192.168.1.20", "not a port address"),
    ("tcp:", "not a port address"),
    ("tcp:printer", "tcp://HOST"),
    ("tcp://:9100", "no host"),
    ("tcp://printer:0", "1 to 65535"),
    ("tcp://printer:65536", "1 to 65535"),
    ("tcp://printer:port", "1 to 65535"),
    ("serial:?baud=9600", "no serial device"),
    ("serial:/dev/ttyS0?baud=fast", "baud"),
    ("serial:/dev/ttyS0?databits=4", "databits"),
    ("serial:/dev/ttyS0?parity=sometimes", "parity"),
    ("serial:/dev/ttyS0?stopbits=3", "stopbits"),
    ("serial:/dev/ttyS0?flow=dsr", "flow"),
    ("serial:/dev/ttyS0?speed=9600", "unknown serial setting"),
    ("bluetooth:00:11:22:33:44:55", "unknown port kind"),
]


@pytest.mark.parametrize("row", BAD, ids=[row[0] for row in BAD])
def test_refuses(row):
    uri, words = row
    with pytest.raises(ValueError, match=words):
        parse_uri(uri)


# Texts the package and the command-line tool once read differently; both now read them with
# the library's grammar.
AGREED = [
    # Row: (uri, kind, target, tcp port, serial settings that differ from the defaults)
    ("serial:/dev/ttyS0?stop=1.5&FLOW=RTS", "serial", "/dev/ttyS0", 0,
     {"stopbits": "1.5", "flow": "rts"}),
    ("serial:/dev/tty%53%30?baud=2147483647", "serial", "/dev/ttyS0", 0, {"baud": 2147483647}),
    ("tcp://printer:", "tcp", "printer", 9100, {}),
    ("usb:0X1FC9:0x2016", "usb-id", "VID:0x1FC9,PID:0x2016", 0, {}),
]


@pytest.mark.parametrize("row", AGREED, ids=[row[0] for row in AGREED])
def test_parses_as_the_tool_does(row):
    test_parses(row)


@pytest.mark.parametrize("uri", ["usb:lp0", "tcp://a b", "tcp://printer/queue",
                                 "serial:/dev/ttyS0?baud=\u0669\u0666\u0660\u0660", "file:a%00b"])
def test_refuses_as_the_tool_does(uri):
    with pytest.raises(ValueError, match="^bad port "):
        parse_uri(uri)


def test_refusal_is_the_librarys_sentence():
    with pytest.raises(ValueError) as refused:
        parse_uri("tcp://127.0.0.1:99999")
    assert str(refused.value) == ('bad port "tcp://127.0.0.1:99999": the TCP port must be a '
                                  'number from 1 to 65535, not "99999"')


def test_text_with_a_nul_is_refused():
    with pytest.raises(ValueError, match="NUL"):
        parse_uri("file:a\0b")
