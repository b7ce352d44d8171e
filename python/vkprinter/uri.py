"""Port addresses written as URIs, the same forms the command-line tool takes.

    tcp://HOST[:PORT]                     9100 when no port is given
    serial:DEVICE[?baud=N&data=N&parity=P&stop=N&flow=F]   (databits, stopbits also read)
    usb:/dev/usb/lp0  or  usb:VID:PID     (hexadecimal ids, "0483:5720" or "0x0483:0x5720")
    lpt:/dev/lp0
    cups:QUEUE
    file:PATH
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Dict
from urllib.parse import parse_qsl, unquote

DEFAULT_TCP_PORT = 9100

PARITIES = {"none": 0, "odd": 1, "even": 2, "mark": 3, "space": 4}
STOP_BITS = {"1": 0, "1.5": 1, "2": 2}
FLOW_CONTROLS = {"none": 0, "xon": 1, "rtscts": 2, "rts": 2}
# The command-line tool's short keys and this package's long ones name the same settings.
_SETTING_ALIASES = {"data": "databits", "stop": "stopbits"}
SERIAL_DEFAULTS = {"baud": 9600, "databits": 8, "parity": "none", "stopbits": "1",
                   "flow": "none"}

_USB_IDS = re.compile(r"^(?:0x)?([0-9a-fA-F]{1,4}):(?:0x)?([0-9a-fA-F]{1,4})$")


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
        return int(self.serial["baud"])


def parse(uri: str) -> PortAddress:
    """Parses a port URI; raises ValueError naming what is wrong."""
    scheme, sep, rest = uri.partition(":")
    scheme = scheme.lower()
    if not sep or not rest:
        raise ValueError(f"not a port address: {uri!r} (expected e.g. tcp://HOST:9100)")
    if scheme == "tcp":
        return _parse_tcp(uri, rest)
    if scheme == "serial":
        return _parse_serial(uri, rest)
    if scheme == "usb":
        target = unquote(rest)
        ids = _USB_IDS.match(target)
        if ids and not target.startswith("/"):
            vid, pid = (int(part, 16) for part in ids.groups())
            return PortAddress("usb-id", f"VID:0x{vid:04X},PID:0x{pid:04X}")
        return PortAddress("usb", target)
    if scheme in ("lpt", "cups", "file"):
        return PortAddress(scheme, unquote(rest))
    raise ValueError(f"unknown port kind {scheme!r} in {uri!r} "
                     "(tcp, serial, usb, lpt, cups or file)")


def _parse_tcp(uri: str, rest: str) -> PortAddress:
    if not rest.startswith("//"):
        raise ValueError(f"{uri!r}: a TCP address is written tcp://HOST[:PORT]")
    authority = rest[2:].rstrip("/")
    host, colon, port_text = authority.rpartition(":")
    if not colon:
        host, port_text = authority, ""
    if not host:
        raise ValueError(f"{uri!r}: no host")
    port = DEFAULT_TCP_PORT
    if port_text:
        if not port_text.isdigit() or not 0 < int(port_text) < 65536:
            raise ValueError(f"{uri!r}: the port must be a number from 1 to 65535")
        port = int(port_text)
    return PortAddress("tcp", host, port=port)


def _parse_serial(uri: str, rest: str) -> PortAddress:
    device, _, query = rest.partition("?")
    device = unquote(device)
    if not device:
        raise ValueError(f"{uri!r}: no serial device")
    settings: Dict[str, object] = dict(SERIAL_DEFAULTS)
    for key, value in parse_qsl(query, keep_blank_values=True, strict_parsing=bool(query)):
        key = key.lower()
        key = _SETTING_ALIASES.get(key, key)
        if key not in settings:
            raise ValueError(f"{uri!r}: unknown serial setting {key!r} "
                             "(baud, data, parity, stop, flow)")
        settings[key] = value.lower()
    settings["baud"] = _number(uri, "baud", settings["baud"], 1, 2**31 - 1)
    settings["databits"] = _number(uri, "databits", settings["databits"], 5, 8)
    for key, table in (("parity", PARITIES), ("stopbits", STOP_BITS), ("flow", FLOW_CONTROLS)):
        if str(settings[key]) not in table:
            raise ValueError(f"{uri!r}: {key} must be one of {', '.join(table)}")
        settings[key] = str(settings[key])
    return PortAddress("serial", device, serial=settings)


def _number(uri: str, key: str, value: object, low: int, high: int) -> int:
    text = str(value)
    if not text.isdigit() or not low <= int(text) <= high:
        raise ValueError(f"{uri!r}: {key} must be a number from {low} to {high}")
    return int(text)


def format_address(address: PortAddress) -> str:
    """The URI of a parsed address (used in messages)."""
    if address.kind == "tcp":
        return f"tcp://{address.target}:{address.port}"
    if address.kind == "usb-id":
        return f"usb:{address.target}"
    return f"{address.kind}:{address.target}"
