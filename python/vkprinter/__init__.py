"""Receipt and label printers from Python, over the vkprinter library (libvkprinter.so).

    import vkprinter

    with vkprinter.open("tcp://127.0.0.1:9100") as p:
        p.text("你好\\n")
        p.qr("https://example.com", size=6, level="M")
        p.cut()

The library is looked up in VKPRINTER_LIBRARY (a path), next to this package, then under the
installed prefixes (/usr/local/lib, /usr/lib ...). Failures raise PrinterError with the
library's ErrorCode and reason.
"""
from .discovery import NetworkPrinter, discover
from .errors import ErrorCode, PrinterError, has_last_error
from .listing import ports, ports_by_kind
from .opening import (open, open_cups, open_file, open_lpt, open_serial, open_tcp, open_usb,
                      open_usb_id)
from .printer import BARCODE_KINDS, Printer
from .status import PrintResult, Status
from .uri import PortAddress, parse as parse_uri

__version__ = "0.1.0"

__all__ = [
    "BARCODE_KINDS", "ErrorCode", "NetworkPrinter", "PortAddress", "PrintResult", "Printer",
    "PrinterError", "Status", "discover", "has_last_error", "open", "open_cups", "open_file",
    "open_lpt", "open_serial", "open_tcp", "open_usb", "open_usb_id", "parse_uri", "ports",
    "ports_by_kind",
]
