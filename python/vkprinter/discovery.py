"""Searching the local network for printers."""
from __future__ import annotations

from dataclasses import dataclass
from typing import Callable, List, Optional

from . import _library



@dataclass(frozen=True)
class NetworkPrinter:
    """A printer that answered the search."""

    ip: str
    mac: str         # "00-11-22-AA-BB-CC"
    name: str        # the IP text when the printer gives no name
    local_ip: Optional[str]  # the local address the query went out from

    @property
    def uri(self) -> str:
        """The URI that vkprinter.open() takes (port 9100)."""
        return f"tcp://{self.ip}:9100"


def discover(timeout: float = 3.0,
             on_found: Optional[Callable[[NetworkPrinter], None]] = None) -> List[NetworkPrinter]:
    """Broadcasts the printer search on every local network and returns the printers that
    answered, each once. Blocks for about timeout seconds (whole seconds, plus up to one)
    per local network. on_found, if given, is called on this thread as each new printer
    answers."""
    timeout_ms = _library.milliseconds(timeout)
    found: List[NetworkPrinter] = []
    seen = set()

    def report(local_ip, mac, ip, name, _user) -> None:
        try:
            printer = NetworkPrinter(ip=_library.read_wide(ip) or "",
                                     mac=_library.read_wide(mac) or "",
                                     name=_library.read_wide(name) or "",
                                     local_ip=_library.read_wide(local_ip))
            # A printer answers every repeated query: report it once.
            key = (printer.mac, printer.ip)
            if key in seen:
                return
            seen.add(key)
            found.append(printer)
            if on_found is not None:
                on_found(printer)
        except BaseException:  # noqa: BLE001 - nothing may escape into C
            import logging

            logging.getLogger("vkprinter").exception("discovery callback raised")

    callback = _library.NetPrinterCallbackW(report)
    _library.library().Port_DiscoverNetPrintersW(timeout_ms, None, callback, None)
    return found
