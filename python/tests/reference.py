"""The C calls made directly through ctypes, without the package: the reference the package's
bytes are compared with. Arguments are passed as plain ints and bytes (no prototypes), so a
wrong prototype in the package cannot hide in the reference too."""
from __future__ import annotations

import ctypes
import os
import sys
from typing import Iterable, Sequence, Tuple

Call = Tuple[str, Sequence[object]]

_library = None


def library() -> ctypes.CDLL:
    global _library
    if _library is None:
        _library = ctypes.CDLL(os.environ["VKPRINTER_LIBRARY"])
        _library.Port_OpenFile.restype = ctypes.c_void_p
        _library.Port_OpenFile.argtypes = [ctypes.c_char_p]
        _library.Port_Close.argtypes = [ctypes.c_void_p]
    return _library


def utf16(text: str) -> bytes:
    """A zero-terminated char16_t string in host order."""
    return text.encode("utf-16-le" if sys.byteorder == "little" else "utf-16-be") + b"\0\0"


def ints(values: Iterable[int]):
    values = list(values)
    return (ctypes.c_int * len(values))(*values)


def bytes_of(calls: Sequence[Call], path: str) -> bytes:
    """What the C calls, made one after another on a new file port, write into the file."""
    lib = library()
    handle = lib.Port_OpenFile(path.encode())
    assert handle, f"cannot open {path}"
    try:
        for name, arguments in calls:
            result = getattr(lib, name)(ctypes.c_void_p(handle), *arguments)
            expected_result = len(arguments[0]) if name == "Port_Write" else 1
            assert result == expected_result, f"reference call {name}{tuple(arguments)} gave {result}"
    finally:
        lib.Port_Close(ctypes.c_void_p(handle))
    with open(path, "rb") as file:
        return file.read()
