"""Finding and loading libvkprinter.so, and the C prototypes of the calls this package uses."""
from __future__ import annotations

import atexit
import ctypes
import os
import sys
import threading
from typing import Any, Dict, List, Optional, Tuple

ENVIRONMENT_VARIABLE = "VKPRINTER_LIBRARY"
_NAMES = ("libvkprinter.so.0", "libvkprinter.so")

H = ctypes.c_void_p  # PrinterHandle*
I = ctypes.c_int
S = ctypes.c_char_p  # const char* and, with a UTF-16 buffer, const char16_t*
P = ctypes.c_void_p

ReceivedCallback = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_ubyte), I, P)
LogCallback = ctypes.CFUNCTYPE(None, ctypes.c_char_p, P)
ClosedCallback = ctypes.CFUNCTYPE(None, P)
NetPrinterCallbackW = ctypes.CFUNCTYPE(None, P, P, P, P, P)


class PortUriFields(ctypes.Structure):
    """VKPortUri: the fields Port_ParseUri reads from a port URI."""

    _fields_ = [
        ("kind", I),
        ("target", ctypes.c_char * 4096),  # VK_PORT_URI_TARGET_SIZE
        ("tcpPort", ctypes.c_ushort),
        ("vendorId", ctypes.c_ushort),
        ("productId", ctypes.c_ushort),
        ("baud", I),
        ("dataBits", I),
        ("parity", I),
        ("stopBits", I),
        ("flow", I),
    ]


# name: (result, argument types). Wide texts are passed as UTF-16 bytes through c_char_p.
_PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "Port_OpenCom": (H, [S, I, I, I, I, I]),
    "Port_OpenTcp": (H, [S, ctypes.c_ushort, I]),
    "Port_OpenTcpFrom": (H, [S, ctypes.c_ushort, S, I]),
    "Port_OpenUsb": (H, [S]),
    "Port_OpenUsbVidPid": (H, [S]),
    "Port_OpenLpt": (H, [S]),
    "Port_OpenPrn": (H, [S]),
    "Port_OpenFile": (H, [S]),
    "Port_Close": (None, [H]),
    "Port_CloseChecked": (I, [H]),
    "Port_Flush": (None, [H]),
    "Port_Write": (I, [H, ctypes.c_char_p, I, I]),
    "Port_SetReceivedCallback": (I, [H, ReceivedCallback, P]),
    "Port_SetClosedCallback": (I, [H, ClosedCallback, P]),
    "Port_EnumCom": (I, [P, I, ctypes.POINTER(I)]),
    "Port_EnumLpt": (I, [P, I, ctypes.POINTER(I)]),
    "Port_EnumPrn": (I, [P, I, ctypes.POINTER(I)]),
    "Port_EnumUsb": (I, [P, I, ctypes.POINTER(I)]),
    "Port_EnumUsbVidPid": (I, [P, I, ctypes.POINTER(I)]),
    "Port_DiscoverNetPrintersW": (I, [I, ctypes.POINTER(I), NetPrinterCallbackW, P]),
    "Pos_ResetPrinter": (I, [H]),
    "Pos_PrintSelfTestPage": (I, [H]),
    "Pos_Beep": (I, [H, I, I]),
    "Pos_KickOutDrawer": (I, [H, I, I, I]),
    "Pos_FeedLines": (I, [H, I]),
    "Pos_FeedDots": (I, [H, I]),
    "Pos_FullCutPaper": (I, [H]),
    "Pos_HalfCutPaper": (I, [H]),
    "Pos_FullCutBlackMarkPaper": (I, [H]),
    "Pos_HalfCutBlackMarkPaper": (I, [H]),
    "Pos_FeedAndHalfCutPaper": (I, [H]),
    "Pos_SetAlignment": (I, [H, I]),
    "Pos_SetCharRightSpacing": (I, [H, I]),
    "Pos_SetLineSpacing": (I, [H, I]),
    "Pos_SetEmphasized": (I, [H, I]),
    "Pos_SetUnderline": (I, [H, I]),
    "Pos_SetCharacterSize": (I, [H, I, I]),
    "Pos_SetLeftMargin": (I, [H, I]),
    "Pos_SetHorizontalAbsolutePosition": (I, [H, I]),
    "Pos_SetMultiByteMode": (I, [H]),
    "Pos_SetMultiByteEncoding": (I, [H, I]),
    "Pos_SetMultiByteCharSpacing": (I, [H, I, I]),
    "Pos_PrintText": (I, [H, S]),
    "Pos_PrintTextUtf8Bytes": (I, [H, S, S]),
    "Pos_SetCodePageNumber": (I, [H, S, I]),
    "Pos_SetCodePageReplacement": (I, [H, I]),
    "Pos_PrintTextGBK": (I, [H, S]),
    "Pos_PrintTextUTF8": (I, [H, S]),
    "Pos_SetBarcodeUnitWidth": (I, [H, I]),
    "Pos_SetBarcodeHeight": (I, [H, I]),
    "Pos_SetBarcodeHriPosition": (I, [H, I]),
    "Pos_SetBarcodeHriFont": (I, [H, I]),
    "Pos_PrintBarcode": (I, [H, I, S]),
    "Pos_PrintQRCode": (I, [H, I, I, S]),
    "Pos_PrintHorizontalLines": (I, [H, I, ctypes.POINTER(I), ctypes.POINTER(I)]),
    "Pos_PrintPicture": (I, [H, ctypes.c_char_p, I, I, I, I, I, I, I]),
    "Pos_SetPaperWidth": (I, [H, I]),
    "Pos_GetPaperWidth": (I, [H, ctypes.POINTER(I)]),
    "Pos_EnterPageMode": (I, [H, I, I, I, I, I, I]),
    "Pos_SelectStandardMode": (I, [H]),
    "Pos_SetPageArea": (I, [H, I, I, I, I]),
    "Pos_SetPageDirection": (I, [H, I]),
    "Pos_SetVerticalAbsolutePosition": (I, [H, I]),
    "Pos_PrintPage": (I, [H]),
    "Pos_PageDrawBarcode": (I, [H, I, I, I, S]),
    "Pos_PageDrawQRCode": (I, [H, I, I, I, I, S]),
    "Pos_PageDrawText": (I, [H, I, I, S]),
    "Pos_PageDrawTextGBK": (I, [H, I, I, S]),
    "Pos_PageDrawTextUTF8": (I, [H, I, I, S]),
    "Pos_PageDrawRect": (I, [H, I, I, I, I, I, I]),
    "Pos_PageFillRect": (I, [H, I, I, I, I, I]),
    "Pos_EnableBlackMarkMode": (I, [H]),
    "Pos_DisableBlackMarkMode": (I, [H]),
    "Pos_SetBlackMarkMaxFindLength": (I, [H, I]),
    "Pos_FindBlackMark": (I, [H]),
    "Pos_SetBlackMarkPaperPrintPosition": (I, [H, I]),
    "Pos_SetBlackMarkPaperCutPosition": (I, [H, I]),
    "Pos_SetPrintSpeed": (I, [H, I]),
    "Pos_SetPrintDensity": (I, [H, I]),
    "Pos_SetPrintHeatPara": (I, [H, I, I, I]),
    "Pos_QueryPrinterStatus": (I, [H, I]),
    "Pos_QueryPrinterBufferEmpty": (I, [H, I]),
    "Pos_QueryPrintResult": (I, [H, I]),
    "Label_PageBegin": (I, [H, I, I, I, I, I]),
    "Label_PageEnd": (I, [H]),
    "Label_PagePrint": (I, [H, I]),
    "Label_DrawText": (I, [H, I, I, I, I, S]),
    "Label_DrawBarcode": (I, [H, I, I, I, I, I, I, S]),
    "Label_DrawRect": (I, [H, I, I, I, I, I, I]),
    "Label_DrawPicture": (I, [H, I, I, ctypes.c_char_p, I, I, I, I, I, I]),
    "Label_EnableLabelMode": (I, [H]),
    "Label_DisableLabelMode": (I, [H]),
    "Label_CalibrateLabel": (I, [H]),
    "Label_FeedLabel": (I, [H]),
}

# Calls a newer library adds; looked up when present, never required.
_OPTIONAL_PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "Port_GetLastError": (I, []),
    "Port_GetLastErrorText": (ctypes.c_char_p, []),
    "Port_ParseUri": (I, [S, ctypes.POINTER(PortUriFields)]),
    "Port_SetLogCallback": (None, [LogCallback, P]),
}


def candidate_paths() -> List[str]:
    """The places searched for the library, in order of preference."""
    found: List[str] = []
    explicit = os.environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        # Given explicitly: nothing else is tried, so a wrong path is reported, not papered over.
        return [explicit]
    # Only here, on the first load: these imports cost more than the rest of the package.
    import ctypes.util
    from pathlib import Path

    package = Path(__file__).resolve().parent
    prefixes = [Path(sys.prefix), Path(sys.base_prefix), Path("/usr/local"), Path("/usr")]
    folders = [package]
    multiarch = getattr(sys.implementation, "_multiarch", None)
    for prefix in prefixes:
        folders.append(prefix / "lib")
        if multiarch:
            folders.append(prefix / "lib" / multiarch)
    for folder in folders:
        for name in _NAMES:
            path = str(folder / name)
            if path not in found:
                found.append(path)
    system = ctypes.util.find_library("vkprinter")
    if system:
        found.append(system)
    return found


def _load() -> ctypes.CDLL:
    tried = []
    for path in candidate_paths():
        if os.path.sep in path and not os.path.exists(path):
            tried.append(f"{path} (missing)")
            continue
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            tried.append(f"{path} ({error})")
            continue
        _declare(library)
        _route_log_lines(library)
        return library
    raise OSError(
        "libvkprinter.so not found; build and install it (cmake --install) or set "
        f"{ENVIRONMENT_VARIABLE} to its path. Tried: " + "; ".join(tried))


def _declare(library: ctypes.CDLL) -> None:
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    for name, (result, arguments) in _OPTIONAL_PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            continue
        function.restype = result
        function.argtypes = arguments


def _log_line(line: Optional[bytes], _user: Any) -> None:
    # On any of the library's threads; nothing may escape into C.
    try:
        import logging

        text = (line or b"").decode("utf-8", "replace").rstrip("\r\n")
        logging.getLogger("vkprinter").debug("%s", text)
    except BaseException:  # noqa: BLE001
        pass


# Made once and kept: the library may call it until it is told otherwise.
_LOG_THUNK = LogCallback(_log_line)
_log_routed = False


def _route_log_lines(library: ctypes.CDLL) -> None:
    """The library's diagnostic lines (print-result tracing, conversion failures ...) would go
    to the program's standard output, mixed with what the program prints: they go to the
    "vkprinter" logger instead, at DEBUG level."""
    global _log_routed
    try:
        setter = getattr(library, "Port_SetLogCallback")
    except AttributeError:
        return
    setter(_LOG_THUNK, None)
    _log_routed = True


@atexit.register
def _unroute_log_lines() -> None:
    # Registered before the package closes its open printers at exit, so it runs after that:
    # no library thread may call into an interpreter that is shutting down.
    if _log_routed and _library is not None:
        # A null callback: the standard streams again.
        _library.Port_SetLogCallback(LogCallback(0), None)


_library: Optional[ctypes.CDLL] = None
_library_lock = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded library; loaded on first use so importing the package never fails."""
    global _library
    if _library is None:
        with _library_lock:
            if _library is None:
                _library = _load()
    return _library


def optional_call(name: str):
    """The named call when this library exports it, else None."""
    try:
        return getattr(library(), name)
    except AttributeError:
        return None


def milliseconds(seconds: float) -> int:
    """A time-out in seconds as the library's milliseconds."""
    if seconds < 0:
        raise ValueError("a time-out must not be negative")
    return min(int(round(seconds * 1000)), 2**31 - 1)


def wide(text: str) -> bytes:
    """text as a zero-terminated UTF-16 string in host order, for char16_t* parameters.

    Lone surrogates are passed through so the library, not Python, decides about them.
    """
    if "\0" in text:
        raise ValueError("text contains a NUL character")
    codec = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
    return text.encode(codec, "surrogatepass") + b"\0\0"


def byte_string(data, what: str = "data") -> bytes:
    """bytes, bytearray or memoryview as bytes (never bytes(n), n zero bytes)."""
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"{what} must be bytes, not {type(data).__name__}")
    return bytes(data)


def narrow(data, what: str = "data") -> bytes:
    """str (as UTF-8) or bytes as a zero-terminated byte string for const char* parameters."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    data = byte_string(data, what)
    if b"\0" in data:
        raise ValueError(f"{what} contains a NUL byte")
    return data


def read_wide(address: Optional[int]) -> Optional[str]:
    """Reads a zero-terminated UTF-16 string in host order at address."""
    if not address:
        return None
    units = []
    offset = 0
    while True:
        unit = ctypes.c_uint16.from_address(address + offset).value
        if unit == 0:
            break
        units.append(unit)
        offset += 2
    codec = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
    raw = b"".join(u.to_bytes(2, sys.byteorder) for u in units)
    return raw.decode(codec, "replace")
