"""The ports this machine has, as URIs that vkprinter.open() takes."""
from __future__ import annotations

import ctypes
import re
import sys
from typing import Dict, List, Optional

from . import _library

# kind: (enumeration call, URI scheme)
_KINDS = {
    "serial": ("Port_EnumCom", "serial:"),
    "lpt": ("Port_EnumLpt", "lpt:"),
    "usb": ("Port_EnumUsb", "usb:"),
    "usb-id": ("Port_EnumUsbVidPid", "usb:"),
    "cups": ("Port_EnumPrn", "cups:"),
}
_ID_TEXT = re.compile(r"^VID:0x([0-9A-Fa-f]{4}),PID:0x([0-9A-Fa-f]{4})$")


def _enumerate(call: str) -> List[str]:
    function = getattr(_library.library(), call)
    required = ctypes.c_int(0)
    function(None, 0, ctypes.byref(required))
    # The list may grow between the two calls (a device plugged in): ask again until it fits.
    for _ in range(5):
        if required.value <= 0:
            return []
        size = required.value
        buffer = ctypes.create_string_buffer(size)
        count = function(buffer, size, ctypes.byref(required))
        if required.value <= size:
            return _split(buffer.raw, count)
    return _split(buffer.raw, count)


def _split(raw: bytes, count: int) -> List[str]:
    codec = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
    entries: List[str] = []
    offset = 0
    while len(entries) < count and offset + 1 < len(raw):
        end = offset
        while end + 1 < len(raw) and raw[end:end + 2] != b"\0\0":
            end += 2
        if end == offset:
            break
        entries.append(raw[offset:end].decode(codec, "replace"))
        offset = end + 2
    return entries


def ports(kind: Optional[str] = None) -> List[str]:
    """URIs of the ports found: serial ports, parallel ports, USB printers (by path and by
    id) and CUPS queues, in that order; kind ("serial", "lpt", "usb", "usb-id", "cups")
    narrows it to one kind."""
    kinds = [kind] if kind else list(_KINDS)
    found: List[str] = []
    for name in kinds:
        if name not in _KINDS:
            raise ValueError(f"unknown port kind {name!r} ({', '.join(_KINDS)})")
        call, scheme = _KINDS[name]
        for entry in _enumerate(call):
            ids = _ID_TEXT.match(entry)
            if name == "usb-id" and ids:
                entry = f"{ids.group(1).upper()}:{ids.group(2).upper()}"
            found.append(scheme + entry)
    return found


def ports_by_kind() -> Dict[str, List[str]]:
    """ports(), grouped by kind."""
    return {name: ports(name) for name in _KINDS}
