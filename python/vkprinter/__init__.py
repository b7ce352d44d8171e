"""Receipt and label printers from Python, over the vkprinter library (libvkprinter.so).

    import vkprinter

    with vkprinter.open("tcp://127.0.0.1:9100") as p:
        p.text("你好\\n")
        p.qr("https://example.com", size=6, level="M")
        p.cut()

The library is looked up in VKPRINTER_LIBRARY (a path), next to this package, then under the
installed prefixes (/usr/local/lib, /usr/lib ...), and loaded on first use. Failures raise
PrinterError with the library's ErrorCode and reason. The library's diagnostic lines go to the
"vkprinter" logger (DEBUG), never to standard output.
"""
# The names below are loaded on first use (PEP 562): importing the package costs next to
# nothing, and a program that never prints pays for none of it.
import importlib

TYPE_CHECKING = False
if TYPE_CHECKING:
    from .discovery import NetworkPrinter, discover
    from .errors import ErrorCode, PrinterError, has_last_error
    from .listing import ports, ports_by_kind
    from .opening import (open, open_cups, open_file, open_lpt, open_serial, open_tcp,
                          open_usb, open_usb_id)
    from .printer import BARCODE_KINDS, Printer
    from .status import PrintResult, Status
    from .uri import PortAddress
    from .uri import parse as parse_uri

__version__ = "0.1.0"

# name: (module, name in it)
_EXPORTS = {
    "NetworkPrinter": (".discovery", "NetworkPrinter"), "discover": (".discovery", "discover"),
    "ErrorCode": (".errors", "ErrorCode"), "PrinterError": (".errors", "PrinterError"),
    "has_last_error": (".errors", "has_last_error"),
    "ports": (".listing", "ports"), "ports_by_kind": (".listing", "ports_by_kind"),
    "open": (".opening", "open"), "open_cups": (".opening", "open_cups"),
    "open_file": (".opening", "open_file"), "open_lpt": (".opening", "open_lpt"),
    "open_serial": (".opening", "open_serial"), "open_tcp": (".opening", "open_tcp"),
    "open_usb": (".opening", "open_usb"), "open_usb_id": (".opening", "open_usb_id"),
    "BARCODE_KINDS": (".printer", "BARCODE_KINDS"), "Printer": (".printer", "Printer"),
    "PrintResult": (".status", "PrintResult"), "Status": (".status", "Status"),
    "PortAddress": (".uri", "PortAddress"), "parse_uri": (".uri", "parse"),
}

__all__ = sorted(_EXPORTS)


def __getattr__(name: str) -> object:
    try:
        module, attribute = _EXPORTS[name]
    except KeyError:
        raise AttributeError(f"module 'vkprinter' has no attribute {name!r}") from None
    value = getattr(importlib.import_module(module, __name__), attribute)
    globals()[name] = value
    return value


def __dir__() -> list:
    return sorted(list(globals()) + list(_EXPORTS))
