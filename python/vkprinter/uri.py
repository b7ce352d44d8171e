"""Port addresses written as URIs: the library's grammar (Port_ParseUri), so this package, the
command-line tool and every other program of the library take the same texts.

    tcp://HOST[:PORT]                     9100 when no port is given; tcp://[::1]:9100 for IPv6
    serial:DEVICE[?baud=N&data=N&parity=P&stop=N&flow=F]   (databits, stopbits also read)
    usb:/dev/usb/lp0  or  usb:VID:PID     (hexadecimal ids, "0483:5720" or "0x0483:0x5720")
    lpt:/dev/lp0
    cups:QUEUE
    file:PATH

Keys and words are read in any case; %HH in a device, path, queue or setting is the byte HH.
vkprinter.h describes the grammar in full.
"""
from __future__ import annotations

import ctypes
from dataclasses import dataclass, field
from typing import Dict
from urllib.parse import parse_qsl

from . import _library

DEFAULT_TCP_PORT = 9100

PARITIES = {"none": 0, "odd": 1, "even": 2, "mark": 3, "space": 4}
STOP_BITS = {"1": 0, "1.5": 1, "2": 2}
FLOW_CONTROLS = {"none": 0, "xon": 1, "rtscts": 2, "rts": 2}
SERIAL_DEFAULTS = {"baud": 9600, "databits": 8, "parity": "none", "stopbits": "1",
                   "flow": "none"}
# The library's VK_PORT_* kinds by this package's names.
KINDS = {"tcp": 1, "serial": 2, "usb": 3, "usb-id": 4, "lpt": 5, "cups": 6, "file": 7}

_KIND_NAMES = {code: name for name, code in KINDS.items()}
_PARITY_WORDS = {code: word for word, code in PARITIES.items()}
_STOP_BIT_WORDS = {code: word for word, code in STOP_BITS.items()}


@dataclass(frozen=True)
class PortAddress:
    """One parsed port address.

    kind is "tcp", "serial", "usb", "usb-id", "lpt", "cups" or "file"; target is the host,
    device, queue, path or, for "usb-id", the library's id text "VID:0x0483,PID:0x5720".
    """

    kind: str
    target: str
    port: int = 0  # tcp only
    serial: Dict[str, object] = field(default_factory=dict)  # serial only

    @property
    def baud(self) -> int:
        """The serial port's speed in bits per second (serial only)."""
        return int(str(self.serial["baud"]))


def parse(uri: str) -> PortAddress:
    """Parses a port URI; raises ValueError with the library's sentence saying what is wrong."""
    text = _library.narrow(uri, "uri")
    parse_call = _library.optional_call("Port_ParseUri")
    if parse_call is None:
        raise OSError("this libvkprinter has no Port_ParseUri: port URIs need a newer library")
    fields = _library.PortUriFields()
    if parse_call(text, ctypes.byref(fields)) != 1:
        sentence = _library.library().Port_GetLastErrorText()
        raise ValueError(sentence.decode("utf-8", "replace"))
    kind = _KIND_NAMES[fields.kind]
    # Names are bytes; undecodable ones come back as they were when encoded again.
    target = fields.target.decode("utf-8", "surrogateescape")
    if kind == "tcp":
        return PortAddress(kind, target, port=fields.tcpPort)
    if kind == "serial":
        settings: Dict[str, object] = {
            "baud": fields.baud, "databits": fields.dataBits,
            "parity": _PARITY_WORDS[fields.parity], "stopbits": _STOP_BIT_WORDS[fields.stopBits],
            "flow": _flow_word(uri, fields.flow)}
        return PortAddress(kind, target, serial=settings)
    return PortAddress(kind, target)


def _flow_word(uri: str, code: int) -> str:
    """The flow word as the URI spelled it: rtscts and rts are one setting to the library."""
    if code != FLOW_CONTROLS["rts"]:
        return {0: "none", 1: "xon"}[code]
    # The library took the text, so its last flow setting is one of the two words.
    if not isinstance(uri, str):
        uri = bytes(uri).decode("utf-8", "surrogateescape")
    spelled = "rtscts"
    for key, value in parse_qsl(uri.partition("?")[2]):
        if key.lower() == "flow":
            spelled = value.lower()
    return spelled if spelled in ("rts", "rtscts") else "rtscts"


def format_address(address: PortAddress) -> str:
    """The URI of a parsed address (used in messages)."""
    if address.kind == "tcp":
        if ":" in address.target:  # IPv6: brackets, and the zone's '%' written %25
            return f"tcp://[{address.target.replace('%', '%25')}]:{address.port}"
        return f"tcp://{address.target}:{address.port}"
    if address.kind == "usb-id":
        return f"usb:{address.target}"
    return f"{address.kind}:{address.target}"
