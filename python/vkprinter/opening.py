"""Opening ports: one function per kind, and open() for a URI."""
from __future__ import annotations

from typing import Optional

from . import _library
from .errors import failure
from .printer import Printer
from .uri import FLOW_CONTROLS, PARITIES, STOP_BITS, PortAddress, format_address, parse


def _opened(handle: Optional[int], description: str, call: str) -> Printer:
    # Reads this thread's last error right after the failed open, before any other call.
    if not handle:
        raise failure(f"cannot open {description}", call)
    return Printer(handle, description)


def open_tcp(host: str, port: int = 9100, *, timeout: float = 5.0,
             local_ip: Optional[str] = None) -> Printer:
    """Connects to a network printer. timeout: seconds to wait for the connection;
    local_ip: the local IPv4 address to connect from."""
    if not 0 < port < 65536:
        raise ValueError("the TCP port must be 1 to 65535")
    library = _library.library()
    shown = f"[{host.replace('%', '%25')}]" if ":" in host else host  # IPv6 in brackets
    description = f"tcp://{shown}:{port}"
    host_bytes = _library.narrow(host, "host")
    if local_ip:
        handle = library.Port_OpenTcpFrom(host_bytes, port, _library.narrow(local_ip, "local_ip"),
                                          _library.milliseconds(timeout))
        return _opened(handle, description, "Port_OpenTcpFrom")
    return _opened(library.Port_OpenTcp(host_bytes, port, _library.milliseconds(timeout)), description,
                   "Port_OpenTcp")


def open_serial(device: str, baud: int = 9600, *, databits: int = 8, parity: str = "none",
                stopbits: str = "1", flow: str = "none") -> Printer:
    """Opens a serial port ("/dev/ttyUSB0", or "ttyUSB0" under /dev). parity: none, odd,
    even, mark, space; stopbits: "1" or "2"; flow: none, xon (XON/XOFF) or rts (RTS/CTS)."""
    settings = (PARITIES, str(parity).lower(), "parity"), (STOP_BITS, str(stopbits), "stopbits"), \
        (FLOW_CONTROLS, str(flow).lower(), "flow")
    codes = []
    for table, value, what in settings:
        if value not in table:
            raise ValueError(f"{what} must be one of {', '.join(table)}")
        codes.append(table[value])
    description = (f"serial:{device}?baud={baud}&databits={databits}&parity={parity}"
                   f"&stopbits={stopbits}&flow={flow}")
    handle = _library.library().Port_OpenCom(_library.narrow(device, "device"), baud, databits,
                                             codes[0], codes[1], codes[2])
    return _opened(handle, description, "Port_OpenCom")


def open_usb(path: str) -> Printer:
    """Opens a USB printer by its device path ("/dev/usb/lp0")."""
    handle = _library.library().Port_OpenUsb(_library.narrow(path, "path"))
    return _opened(handle, f"usb:{path}", "Port_OpenUsb")


def open_usb_id(vendor: int, product: int) -> Printer:
    """Opens the first USB printer with these vendor and product ids."""
    text = f"VID:0x{vendor:04X},PID:0x{product:04X}"
    handle = _library.library().Port_OpenUsbVidPid(text.encode("ascii"))
    return _opened(handle, f"usb:{vendor:04X}:{product:04X}", "Port_OpenUsbVidPid")


def open_lpt(device: str) -> Printer:
    """Opens a parallel port ("/dev/lp0", or "lp0" under /dev)."""
    handle = _library.library().Port_OpenLpt(_library.narrow(device, "device"))
    return _opened(handle, f"lpt:{device}", "Port_OpenLpt")


def open_cups(queue: str) -> Printer:
    """Opens a CUPS queue: bytes become raw print jobs, one per flush() and one at close."""
    handle = _library.library().Port_OpenPrn(_library.narrow(queue, "queue"))
    return _opened(handle, f"cups:{queue}", "Port_OpenPrn")


def open_file(path: str) -> Printer:
    """Writes into a file (created or emptied) instead of a printer."""
    handle = _library.library().Port_OpenFile(_library.narrow(str(path), "path"))
    return _opened(handle, f"file:{path}", "Port_OpenFile")


def open(uri: str, *, timeout: float = 5.0, paper: int = 80) -> Printer:  # noqa: A001
    """Opens the port a URI names:

        tcp://HOST[:PORT]   serial:/dev/ttyUSB0?baud=19200&parity=even&flow=xon
        usb:/dev/usb/lp0    usb:VID:PID    lpt:/dev/lp0    cups:QUEUE    file:PATH

    timeout applies to TCP connections only. paper: the paper's width, 80 or 58 (mm) or a
    number of dots (Printer.set_paper); pictures wider than it are scaled down to it.
    """
    printer = _open_uri(uri, timeout)
    try:
        printer.set_paper(paper)
    except BaseException:
        printer.close()
        raise
    return printer


def _open_uri(uri: str, timeout: float) -> Printer:
    address: PortAddress = parse(uri)
    if address.kind == "tcp":
        return open_tcp(address.target, address.port, timeout=timeout)
    if address.kind == "serial":
        s = address.serial
        return open_serial(address.target, address.baud, databits=int(str(s["databits"])),
                           parity=str(s["parity"]), stopbits=str(s["stopbits"]),
                           flow=str(s["flow"]))
    if address.kind == "usb-id":
        handle = _library.library().Port_OpenUsbVidPid(address.target.encode("ascii"))
        return _opened(handle, format_address(address), "Port_OpenUsbVidPid")
    openers = {"usb": open_usb, "lpt": open_lpt, "cups": open_cups, "file": open_file}
    return openers[address.kind](address.target)
