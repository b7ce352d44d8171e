"""An open printer port and the printer commands sent through it."""
from __future__ import annotations

import atexit
import contextlib
import ctypes
import itertools
import sys
import threading
import weakref
from types import FrameType
from typing import Callable, Iterable, Iterator, Optional, Tuple, Union

from . import _library
from .errors import ErrorCode, PrinterError, failure
from .images import FORMS, GRAY, METHODS, choose, gray_pixels, is_raw
from .status import PrintResult, Status


def _log_exception(message: str, *arguments: object) -> None:
    import logging  # on the rare failure only: the import is not free

    logging.getLogger("vkprinter").exception(message, *arguments)

ReceivedHandler = Callable[[bytes], None]
ClosedHandler = Callable[[], None]
Position = Union[int, str]
Text = Union[str, bytes]

# One-dimensional barcode kinds in the printer's order: receipt type 65 + index, label type index.
BARCODE_KINDS = ("upca", "upce", "ean13", "ean8", "code39", "itf", "codabar", "code93",
                 "code128")
_BARCODE_ALIASES = {"codebar": "codabar", "jan13": "ean13", "jan8": "ean8"}
QR_LEVELS = {"l": 1, "m": 2, "q": 3, "h": 4}
ALIGNMENTS = {"left": 0, "center": 1, "centre": 1, "right": 2}
TEXT_POSITIONS = {"none": 0, "above": 1, "below": 2, "both": 3}
DENSITIES = {"light": 0, "normal": 1, "dark": 2}
# Drawer connector pins and the library's codes; 0 and 1 are the codes themselves (old form).
DRAWER_PINS = {2: 0, 5: 1, 0: 0, 1: 1}
ENCODINGS = {"utf-8": 1, "utf8": 1, "gbk": 0}
# Single-byte code pages (ESC t) the library converts to with its own tables, and "auto".
CODE_PAGES = ("cp437", "cp737", "cp850", "cp852", "cp857", "cp858", "cp860", "cp863", "cp865",
              "cp866", "wpc1250", "wpc1251", "wpc1252", "wpc1253", "wpc1254", "wpc1257",
              "iso-8859-15")
# Paper widths by millimetres, in dots (the header's VK_PAPER_58MM and VK_PAPER_80MM).
PAPER_WIDTHS = {58: 384, 80: 576}
# Dots fed before a cut so the last printed line passes the cutter (VK_CUT_FEED_DOTS).
CUT_FEED_DOTS = 96
# Placement codes of the page-mode drawing calls.
PLACEMENTS = {"left": -1, "top": -1, "center": -2, "centre": -2, "middle": -2, "right": -3,
              "bottom": -3}

# The library calls back through two thunks made once and never freed: it may still be inside
# one on its own thread when a port closes (the closed callback fires during Port_Close, or
# just after the printer dropped the connection). The user word is the printer's key here;
# a callback for a printer that is gone finds nothing and returns.
_printers: "weakref.WeakValueDictionary[int, Printer]" = weakref.WeakValueDictionary()
_keys = itertools.count(1)


# Set while this thread runs one of the library's callbacks, where the library forbids closing
# the port (close() then hands Port_Close to a thread of its own).
_callback_thread = threading.local()


def _in_callback() -> bool:
    return getattr(_callback_thread, "depth", 0) > 0


def _run_handler(printer: "Printer", handler: Callable, *arguments) -> None:
    _callback_thread.depth = getattr(_callback_thread, "depth", 0) + 1
    try:
        handler(*arguments)
    except BaseException:  # noqa: BLE001 - nothing may escape into C
        _log_exception("callback of %s raised", printer._description)
    finally:
        _callback_thread.depth -= 1


def _received(data, count, user) -> int:
    _callback_thread.depth = getattr(_callback_thread, "depth", 0) + 1
    try:  # the strong reference below may be the last one: its __del__ must see the flag
        printer = _printers.get(user or 0)
        handler = printer._on_received if printer is not None else None
        if printer is not None and handler is not None and count > 0:
            _run_handler(printer, handler, ctypes.string_at(data, count))
        del printer
    finally:
        _callback_thread.depth -= 1
    return 0


def _closed(user) -> None:
    _callback_thread.depth = getattr(_callback_thread, "depth", 0) + 1
    try:
        printer = _printers.get(user or 0)
        if printer is not None:
            printer._connection_ended = True
            if printer._on_closed is not None:
                _run_handler(printer, printer._on_closed)
        del printer
    finally:
        _callback_thread.depth -= 1


_RECEIVED_THUNK = _library.ReceivedCallback(_received)
_CLOSED_THUNK = _library.ClosedCallback(_closed)


@atexit.register
def _close_open_printers() -> None:
    # The library's threads must not call into an interpreter that is shutting down.
    for printer in list(_printers.values()):
        try:
            printer.close()
        except PrinterError as error:
            print(f"vkprinter: {error}", file=sys.stderr)


def barcode_index(kind: Union[str, int]) -> int:
    """Index 0 to 8 of a barcode kind name ("code128", "ean13", "upc-a" ...)."""
    if isinstance(kind, int):
        if 0 <= kind < len(BARCODE_KINDS):
            return kind
        if 65 <= kind < 65 + len(BARCODE_KINDS):
            return kind - 65
        raise ValueError(f"barcode type {kind} is not 0 to 8 or 65 to 73")
    name = kind.lower().replace("-", "").replace("_", "").replace(" ", "")
    name = _BARCODE_ALIASES.get(name, name)
    if name not in BARCODE_KINDS:
        raise ValueError(f"unknown barcode kind {kind!r} ({', '.join(BARCODE_KINDS)})")
    return BARCODE_KINDS.index(name)


def _placement(value: Position) -> int:
    if isinstance(value, str):
        if value.lower() not in PLACEMENTS:
            raise ValueError(f"unknown placement {value!r} ({', '.join(PLACEMENTS)})")
        return PLACEMENTS[value.lower()]
    return int(value)


def _qr_level(level: Union[str, int]) -> int:
    if isinstance(level, int):
        if 1 <= level <= 4:
            return level
        raise ValueError("QR code level must be 1 to 4 or L, M, Q, H")
    return choose(QR_LEVELS, level, "QR code level")


class Printer:
    """An open port to a receipt or label printer.

    Made by vkprinter.open() and the open_* functions; use it in a with block or call
    close(). Every method raises PrinterError when the library refuses the call, with the
    reason when the library gives one. Calls from several threads are allowed, but commands
    from two threads interleave: order them yourself.
    """

    def __init__(self, handle: int, description: str):
        self._handle: Optional[int] = handle
        self._description = description
        self._connection_ended = False
        self._on_received: Optional[ReceivedHandler] = None
        self._on_closed: Optional[ClosedHandler] = None
        # The multi-byte encoding the printer was last switched to through this object (0 GBK,
        # 1 UTF-8), or None when unknown: the switch is sent again only when it may be needed.
        self._multibyte: Optional[int] = None
        self._key = next(_keys)
        _printers[self._key] = self
        # Always installed, so `closed` also notices a printer that went away.
        _library.library().Port_SetClosedCallback(handle, _CLOSED_THUNK, self._key)

    # ------------------------------------------------------------------ port

    @property
    def description(self) -> str:
        """The port as opened, e.g. "tcp://127.0.0.1:9100"."""
        return self._description

    @property
    def closed(self) -> bool:
        """True after close(), and once the printer ended the connection."""
        return self._handle is None or self._connection_ended

    def close(self) -> None:
        """Closes the port once the printer took what was written; the closed callback fires
        once. A second close does nothing.

        Raises PrinterError (the port is closed all the same) when written bytes did not reach
        the printer: a TCP printer that stopped reading, a CUPS job that could not be ended.
        Allowed in the callbacks too: the library may not be closed from its own callback
        threads, so there the port is closed from a short-lived thread of this package, and
        nothing is raised."""
        handle, self._handle = self._handle, None
        if handle is None:
            return
        if _in_callback():
            threading.Thread(target=_library.library().Port_Close, args=(handle,),
                             name="vkprinter-close", daemon=True).start()
        elif _library.library().Port_CloseChecked(handle) != 1:
            raise failure(self._context("Port_CloseChecked"), "Port_CloseChecked")

    def __del__(self) -> None:
        # A forgotten printer gives its port back, as a forgotten file does.
        try:
            self.close()
        except Exception:  # noqa: BLE001 - also at interpreter exit, when little is left
            pass

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, exc_type, exc, traceback) -> None:
        if exc_type is None:
            self.close()
            return
        # The error that ended the block says more than a close that fails after it.
        try:
            self.close()
        except PrinterError:
            pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<vkprinter.Printer {self._description} {state}>"

    def write(self, data: bytes, timeout: float = 10.0) -> None:
        """Sends raw bytes in one write; raises PrinterError unless the port took them all."""
        data = _library.byte_string(data, "data")
        self._mode_unknown()
        handle = self._live_handle("Port_Write")
        written = _library.library().Port_Write(handle, data, len(data), _library.milliseconds(timeout))
        if written != len(data):
            fallback = ErrorCode.WRITE_INCOMPLETE if written >= 0 else None
            error = failure(self._context("Port_Write"), "Port_Write", fallback,
                            f"the port took {max(written, 0)} of {len(data)} bytes")
            error.written = max(written, 0)  # type: ignore[attr-defined]
            raise error

    def flush(self) -> None:
        """Ends the current print job on a CUPS queue (one job per flush); elsewhere nothing."""
        handle = self._live_handle("Port_Flush")
        _library.library().Port_Flush(handle)

    def on_received(self, callback: Optional[ReceivedHandler]) -> None:
        """Calls callback(bytes) with whatever the printer sends; None stops it.

        It runs on the library's reader thread: hand the bytes on (a queue.Queue, say) and
        return quickly. Exceptions it raises are logged and dropped.
        """
        handle = self._live_handle("Port_SetReceivedCallback")
        self._on_received = callback
        thunk = _RECEIVED_THUNK if callback is not None else _library.ReceivedCallback(0)
        if not _library.library().Port_SetReceivedCallback(handle, thunk, self._key):
            raise failure(self._context("Port_SetReceivedCallback"), "Port_SetReceivedCallback",
                          ErrorCode.INVALID_HANDLE, "the port is no longer open")

    def on_closed(self, callback: Optional[ClosedHandler]) -> None:
        """Calls callback() once when the port closes: by close() or because the connection
        broke. It runs on a library thread, or inside close() on the closing thread; it may
        call close(), but should only hand the news on."""
        self._live_handle("Port_SetClosedCallback")
        self._on_closed = callback

    # ------------------------------------------------------------ helpers

    def _context(self, call: str) -> str:
        # Sentences name what the caller called (the method of this class), not the C call.
        return f"{self._operation()} on {self._description}"

    def _operation(self) -> str:
        # The innermost public method of this object on the stack (text, not _announce).
        frame: Optional[FrameType] = sys._getframe(1)
        while frame is not None:
            name = frame.f_code.co_name
            if not name.startswith("_") and frame.f_locals.get("self") is self:
                return f"{name}()"
            frame = frame.f_back
        return "the call"

    def _live_handle(self, call: str) -> int:
        handle = self._handle
        if handle is None:
            raise PrinterError(self._context(call), ErrorCode.INVALID_HANDLE,
                               "the port is closed", call)
        return handle

    def _call(self, name: str, *arguments) -> None:
        # The last error is read here, on the thread of the failing call, right after it.
        handle = self._live_handle(name)
        if getattr(_library.library(), name)(handle, *arguments) != 1:
            raise failure(self._context(name), name)

    # ----------------------------------------------------- printer control

    def reset(self) -> None:
        """Resets the printer to its start-up settings (ESC @)."""
        self._mode_unknown()
        self._call("Pos_ResetPrinter")

    def self_test(self) -> None:
        """Prints the printer's self-test page."""
        self._mode_unknown()
        self._call("Pos_PrintSelfTestPage")

    def beep(self, times: int = 1, duration: float = 0.1) -> None:
        """Sounds the buzzer times times, each beep duration seconds (in steps of 0.1 s)."""
        self._call("Pos_Beep", times, _library.milliseconds(duration))

    def kick_drawer(self, pin: int = 2, on_time: int = 100, off_time: int = 100) -> None:
        """Pulses a pin of the cash drawer connector: 2 (the first drawer, the default) or 5
        (the second), as vkprint's drawer --pin names them. The old form, 0 for pin 2 and 1
        for pin 5, is still taken. on_time and off_time in the printer's units (2 ms mostly).
        """
        if pin not in DRAWER_PINS:
            raise ValueError(f"pin must be 2 or 5 (the drawer connector's pin), not {pin!r}")
        self._call("Pos_KickOutDrawer", DRAWER_PINS[pin], on_time, off_time)

    def feed(self, lines: int = 1) -> None:
        """Prints what is buffered and feeds lines."""
        self._call("Pos_FeedLines", lines)

    def feed_dots(self, dots: int) -> None:
        """Prints what is buffered and feeds dots."""
        self._call("Pos_FeedDots", dots)

    def cut(self, partial: bool = False, *, feed: Optional[Union[bool, int]] = None,
            black_mark: bool = False) -> None:
        """Feeds the paper past the cutter and cuts it.

        The cutter sits above the print line, so the paper is first fed feed dots (by
        default, or with True, CUT_FEED_DOTS: 96 dots, 12 mm) to take the last printed line
        past it; feed=False (or 0) cuts where the paper stands, through the lines still below
        the cutter. partial: half cut instead of a full one. black_mark: the cut of black-mark
        paper, which the printer places by the mark itself (no feed; feed cannot be given).
        """
        if black_mark:
            if feed is not None and feed is not False:
                raise ValueError("feed and black_mark cannot be combined")
            self._call("Pos_HalfCutBlackMarkPaper" if partial else "Pos_FullCutBlackMarkPaper")
            return
        dots = CUT_FEED_DOTS if feed is None or feed is True else int(feed)
        if not 0 <= dots <= 255:
            raise ValueError(f"feed must be 0 to 255 dots, not {dots}")
        if dots:
            self._call("Pos_FeedDots", dots)
        self._call("Pos_HalfCutPaper" if partial else "Pos_FullCutPaper")

    def set_paper(self, paper: int) -> None:
        """Tells the library the paper's printable width: 58 or 80 (millimetres: 384 or 576
        dots), another number of dots (8 to 4096), or 0 to forget it. Pictures wider than the
        paper are then scaled down to it instead of being cut off by the printer."""
        self._call("Pos_SetPaperWidth", PAPER_WIDTHS.get(int(paper), int(paper)))

    @property
    def paper(self) -> int:
        """The paper's printable width in dots; 0 when the library was never told."""
        handle = self._live_handle("Pos_GetPaperWidth")
        dots = ctypes.c_int(0)
        if _library.library().Pos_GetPaperWidth(handle, ctypes.byref(dots)) != 1:
            raise failure(self._context("Pos_GetPaperWidth"), "Pos_GetPaperWidth")
        return dots.value

    # --------------------------------------------------------------- text

    def align(self, alignment: Union[str, int]) -> None:
        """Aligns the following lines: "left", "center" or "right"."""
        self._call("Pos_SetAlignment", choose(ALIGNMENTS, alignment, "alignment"))

    def bold(self, on: bool = True) -> None:
        """Emphasized (bold) characters from here on; bold(False) ends them."""
        self._call("Pos_SetEmphasized", 1 if on else 0)

    def underline(self, weight: Union[bool, int] = 1) -> None:
        """0 (or False) off, 1 (or True) thin, 2 thick."""
        self._call("Pos_SetUnderline", int(weight))

    def size(self, width: int = 1, height: int = 1) -> None:
        """Character magnification, 1 to 8 times in each direction."""
        if not (1 <= width <= 8 and 1 <= height <= 8):
            raise ValueError("character width and height are 1 to 8")
        self._call("Pos_SetCharacterSize", width - 1, height - 1)

    def line_spacing(self, dots: int) -> None:
        """The distance from one line to the next, in dots."""
        self._call("Pos_SetLineSpacing", dots)

    def char_spacing(self, dots: int) -> None:
        """Space after each single-byte character."""
        self._call("Pos_SetCharRightSpacing", dots)

    def multibyte_spacing(self, left: int, right: int) -> None:
        """Space before and after each multi-byte (e.g. Chinese) character."""
        self._call("Pos_SetMultiByteCharSpacing", left, right)

    def left_margin(self, dots: int) -> None:
        """The left margin of the following lines, in dots."""
        self._call("Pos_SetLeftMargin", dots)

    def position(self, dots: int) -> None:
        """Moves the print position within the line."""
        self._call("Pos_SetHorizontalAbsolutePosition", dots)

    def text(self, text: Text, encoding: str = "utf-8") -> None:
        """Prints text as it stands (add "\\n" to end the line).

        A str is sent in encoding ("utf-8" or "gbk"), after the two commands that tell the
        printer so (multi-byte mode, then the encoding). Those are sent by the first text of
        this Printer and again only when the encoding changes or something may have changed the
        printer's mode since (reset(), self_test(), write(), code-page text, label mode, or a
        call of your own through handle: call text() after those as usual). Bytes are sent
        unchanged. For printers
        that print from code pages, encoding may also name one ("cp858", "wpc1252", ... see
        CODE_PAGES), or be "auto": the library then picks a page per run of characters and
        switches (ESC t) only when the page in force lacks the next one; Chinese goes out in
        multi-byte mode. A character the choice cannot print raises before anything is sent.
        """
        if isinstance(text, str) and str(encoding).lower() in CODE_PAGES + ("auto",):
            # The library switches code pages and modes itself as the text needs.
            self._mode_unknown()
            self._call("Pos_PrintTextUtf8Bytes", _library.narrow(text, "text"),
                       str(encoding).upper().encode())
        elif isinstance(text, str):
            # Everything is checked before the first command goes out.
            wide, code = _library.wide(text), choose(ENCODINGS, encoding, "encoding")
            self._announce(code)
            self._call("Pos_PrintTextUTF8" if code == 1 else "Pos_PrintTextGBK", wide)
        else:
            self._call("Pos_PrintText", _library.narrow(text, "text"))

    def code_page_number(self, page: str, number: Optional[int]) -> None:
        """Tells the library which ESC t number selects page on this printer (None: the
        printer lacks the page). The default numbering is the common one (0 cp437, 2 cp850,
        16 wpc1252, 17 cp866, 18 cp852, 19 cp858, ...)."""
        if str(page).lower() not in CODE_PAGES:
            raise ValueError(f"page must be one of {', '.join(CODE_PAGES)}, not {page!r}")
        self._call("Pos_SetCodePageNumber", str(page).upper().encode(),
                   -1 if number is None else number)

    def code_page_replacement(self, character: Optional[str]) -> None:
        """What code-page text ("auto" or a page) does with a character it cannot print: by
        default (None) text() raises and sends nothing; a printable ASCII character ("?")
        is printed in its place instead."""
        if character is not None and (len(character) != 1 or not " " <= character <= "~"):
            raise ValueError(f"the replacement must be one printable ASCII character, not {character!r}")
        self._call("Pos_SetCodePageReplacement", 0 if character is None else ord(character))

    def _announce(self, code: int) -> None:
        """Tells the printer that multi-byte text in encoding code (0 GBK, 1 UTF-8) follows,
        unless this object already did and nothing since may have changed it."""
        if self._multibyte == code:
            return
        self._multibyte = None
        self._call("Pos_SetMultiByteMode")
        self._call("Pos_SetMultiByteEncoding", code)
        self._multibyte = code

    def _mode_unknown(self) -> None:
        """After bytes that may change the character mode: the next text announces it again."""
        self._multibyte = None

    # ------------------------------------------------------ codes and lines

    def barcode(self, kind: Union[str, int], data: Text, *, height: Optional[int] = None,
                width: Optional[int] = None, text_position: Optional[Union[str, int]] = None,
                text_font: Optional[int] = None) -> None:
        """Prints a one-dimensional barcode.

        kind: "upc-a", "upc-e", "ean13", "ean8", "code39", "itf", "codabar", "code93" or
        "code128" (Code 128 data starts with its code set, e.g. "{B"). data: at most 255
        bytes. The optional settings are sent first and stay in force: height in dots, width
        of the narrow module in dots, text_position of the human-readable line ("none",
        "above", "below", "both"), text_font 0 (larger) or 1.
        """
        type_code = 65 + barcode_index(kind)
        payload = _library.narrow(data, "barcode data")
        settings = [("Pos_SetBarcodeUnitWidth", width), ("Pos_SetBarcodeHeight", height),
                    ("Pos_SetBarcodeHriPosition", None if text_position is None else
                     choose(TEXT_POSITIONS, text_position, "text position")),
                    ("Pos_SetBarcodeHriFont", text_font)]
        for call, value in settings:
            if value is not None:
                self._call(call, value)
        self._call("Pos_PrintBarcode", type_code, payload)

    def qr(self, data: Text, size: int = 6, level: Union[str, int] = "M") -> None:
        """Prints a QR code. size: module size in dots; level: error correction L, M, Q, H.
        A str is sent as UTF-8."""
        self._call("Pos_PrintQRCode", size, _qr_level(level), _library.narrow(data, "QR data"))

    def lines(self, segments: Iterable[Tuple[int, int]]) -> None:
        """Prints one dot row with the (start, end) segments, in dots (at most 255)."""
        pairs = list(segments)
        starts = (ctypes.c_int * max(len(pairs), 1))(*(int(s) for s, _ in pairs))
        ends = (ctypes.c_int * max(len(pairs), 1))(*(int(e) for _, e in pairs))
        self._call("Pos_PrintHorizontalLines", len(pairs), starts, ends)

    def image(self, picture, *, method: str = "dither", form: str = "plain",
              width: Optional[int] = None, height: Optional[int] = None) -> None:
        """Prints a picture as a raster bit image, one dot per pixel.

        picture: a Pillow image, a picture file path (needs Pillow), or raw 8-bit gray bytes
        (0 black) with width and height. A Pillow image or file is scaled to width and height
        when given (either alone keeps the aspect ratio); a width wider than the paper (see
        paper) raises ValueError, while a picture that is wider by itself is scaled down to the
        paper by the library. method: "dither" or "threshold" (at the mean gray). form:
        "plain", "rle" (run-length coded rows) or "jbig" (compressed bands).
        """
        if width is not None and not is_raw(picture):
            paper = self.paper
            if paper and width > paper:
                raise ValueError(f"width {width} is wider than the paper ({paper} dots)")
        pixels, w, h = gray_pixels(picture, width, height)
        self._call("Pos_PrintPicture", pixels, len(pixels), w, h, w, GRAY,
                   choose(METHODS, method, "method"), choose(FORMS, form, "form"))

    # ---------------------------------------------------------- page mode

    @contextlib.contextmanager
    def page(self, width: int, height: int, *, x: int = 0, y: int = 0, unit_x: int = 200,
             unit_y: int = 200) -> Iterator["Printer"]:
        """Page mode for the block: objects are placed with the page_* calls and the page is
        printed at the end (then standard mode again). Leaving with an exception drops the
        page."""
        self._call("Pos_EnterPageMode", unit_x, unit_y, x, y, width, height)
        try:
            yield self
        except BaseException:
            with contextlib.suppress(PrinterError):
                self._call("Pos_SelectStandardMode")
            raise
        self._call("Pos_PrintPage")
        self._call("Pos_SelectStandardMode")

    def page_area(self, x: int, y: int, width: int, height: int) -> None:
        """The printable area of the page, in dots from the page's top left corner."""
        self._call("Pos_SetPageArea", x, y, width, height)

    def page_direction(self, direction: int) -> None:
        """0 to 3: the page turned by that many quarter turns."""
        self._call("Pos_SetPageDirection", direction)

    def page_text(self, x: Position, y: Position, text: Text, encoding: str = "utf-8") -> None:
        """Places text; x and y in dots or "left"/"center"/"right" ("top"/"bottom")."""
        px, py = _placement(x), _placement(y)
        if isinstance(text, str):
            wide, code = _library.wide(text), choose(ENCODINGS, encoding, "encoding")
            self._announce(code)
            self._call("Pos_PageDrawTextUTF8" if code == 1 else "Pos_PageDrawTextGBK", px, py,
                       wide)
        else:
            self._call("Pos_PageDrawText", px, py, _library.narrow(text, "text"))

    def page_barcode(self, x: Position, y: Position, kind: Union[str, int], data: Text) -> None:
        """Places a one-dimensional barcode (kinds as for barcode()); x and y as for page_text()."""
        self._call("Pos_PageDrawBarcode", _placement(x), _placement(y), 65 + barcode_index(kind),
                   _library.narrow(data, "barcode data"))

    def page_qr(self, x: Position, y: Position, data: Text, size: int = 6,
                level: Union[str, int] = "M") -> None:
        """Places a QR code (size and level as for qr()); x and y as for page_text()."""
        self._call("Pos_PageDrawQRCode", _placement(x), _placement(y), size, _qr_level(level),
                   _library.narrow(data, "QR data"))

    def page_rect(self, x: Position, y: Position, width: int, height: int, border: int = 1,
                  color: int = 1) -> None:
        """Draws a frame border dots wide (color 1 black, 0 white).

        The printer fills the inside of the frame with paper: whatever was drawn there before
        (text, codes, pictures) is erased. Draw the frame first and its contents after it, or
        use page_fill() for a plain rectangle."""
        self._call("Pos_PageDrawRect", _placement(x), _placement(y), width, height, border,
                   color)

    def page_fill(self, x: Position, y: Position, width: int, height: int,
                  color: int = 1) -> None:
        """Fills a rectangle (color 1 black, 0 white), covering whatever was drawn there."""
        self._call("Pos_PageFillRect", _placement(x), _placement(y), width, height, color)

    def page_vertical_position(self, dots: int) -> None:
        """Moves the print position to dots from the top of the page area."""
        self._call("Pos_SetVerticalAbsolutePosition", dots)

    # ------------------------------------------------------------- labels

    @contextlib.contextmanager
    def label(self, width: int, height: int, *, x: int = 0, y: int = 0, rotation: int = 0,
              copies: int = 1) -> Iterator["Printer"]:
        """One label for the block, drawn with the label_* calls and printed copies times
        at the end. Label text is GBK: the printer is told so first."""
        self._announce(ENCODINGS["gbk"])
        self._call("Label_PageBegin", x, y, width, height, rotation)
        try:
            yield self
        except BaseException:
            with contextlib.suppress(PrinterError):
                self._call("Label_PageEnd")
            raise
        self._call("Label_PageEnd")
        self._call("Label_PagePrint", copies)

    def label_text(self, x: int, y: int, text: str, height: int = 24, style: int = 0) -> None:
        """Draws text on the label at (x, y) in dots; height: character height in dots (16, 24,
        32 ...); style: the printer's style bits (0 plain)."""
        self._call("Label_DrawText", x, y, height, style, _library.wide(text))

    def label_barcode(self, x: int, y: int, kind: Union[str, int], data: Text, height: int = 60,
                      unit_width: int = 2, rotation: int = 0) -> None:
        """Draws a one-dimensional barcode on the label (kinds as for barcode()): height and
        unit_width (narrow module) in dots, rotation 0 to 3 quarter turns."""
        self._call("Label_DrawBarcode", x, y, barcode_index(kind), height, unit_width, rotation,
                   _library.narrow(data, "barcode data"))

    def label_rect(self, x: int, y: int, width: int, height: int, line_width: int = 1,
                   color: int = 1) -> None:
        """Draws a frame on the label, line_width dots wide (color 1 black, 0 white)."""
        self._call("Label_DrawRect", x, y, width, height, line_width, color)

    def label_image(self, x: int, y: int, picture, *, method: str = "dither",
                    width: Optional[int] = None, height: Optional[int] = None) -> None:
        """Draws a picture on the label at (x, y), one dot per pixel; picture, width, height
        and method as for image()."""
        pixels, w, h = gray_pixels(picture, width, height)
        self._call("Label_DrawPicture", x, y, pixels, len(pixels), w, h, w, GRAY,
                   choose(METHODS, method, "method"))

    def label_mode(self, on: bool = True) -> None:
        """Switches the printer into (or out of) label mode."""
        self._mode_unknown()
        self._call("Label_EnableLabelMode" if on else "Label_DisableLabelMode")

    def label_calibrate(self) -> None:
        """Lets the printer measure the labels and the gaps between them."""
        self._call("Label_CalibrateLabel")

    def label_feed(self) -> None:
        """Feeds to the start of the next label."""
        self._call("Label_FeedLabel")

    # ------------------------------------------------ paper and print quality

    def black_mark(self, on: bool = True) -> None:
        """Black-mark paper on (or off with False): printing and cutting go by the marks."""
        self._call("Pos_EnableBlackMarkMode" if on else "Pos_DisableBlackMarkMode")

    def black_mark_search_length(self, millimetres: int) -> None:
        """How far the printer looks for the next mark before it gives up, in millimetres."""
        self._call("Pos_SetBlackMarkMaxFindLength", millimetres)

    def find_black_mark(self) -> None:
        """Feeds to the next black mark."""
        self._call("Pos_FindBlackMark")

    def black_mark_print_position(self, dots: int) -> None:
        """Where printing starts from the mark (negative: before it)."""
        self._call("Pos_SetBlackMarkPaperPrintPosition", dots)

    def black_mark_cut_position(self, dots: int) -> None:
        """Where the paper is cut from the mark (negative: before it)."""
        self._call("Pos_SetBlackMarkPaperCutPosition", dots)

    def speed(self, millimetres_per_second: int) -> None:
        """The print speed in millimetres per second (slower prints darker)."""
        self._call("Pos_SetPrintSpeed", millimetres_per_second)

    def density(self, density: Union[str, int]) -> None:
        """"light", "normal" or "dark"."""
        self._call("Pos_SetPrintDensity", choose(DENSITIES, density, "density"))

    def heat(self, dots: int, on_us: int, off_us: int) -> None:
        """Heating: dots heated at once, heating time and interval in microseconds."""
        self._call("Pos_SetPrintHeatPara", dots, on_us, off_us)

    # ------------------------------------------------------------ queries

    def status(self, timeout: float = 3.0) -> Status:
        """Asks the printer for its four status bytes."""
        handle = self._live_handle("Pos_QueryPrinterStatus")
        value = _library.library().Pos_QueryPrinterStatus(handle, _library.milliseconds(timeout))
        if value == -1:
            raise failure(self._context("Pos_QueryPrinterStatus"), "Pos_QueryPrinterStatus",
                          None, "no status answer (port closed, or no reply in time)")
        return Status.from_value(value)

    def buffer_empty(self, timeout: float = 3.0) -> bool:
        """True when the printer says its buffer is empty, False when it has not answered
        within timeout (it is still printing)."""
        handle = self._live_handle("Pos_QueryPrinterBufferEmpty")
        result = _library.library().Pos_QueryPrinterBufferEmpty(handle, _library.milliseconds(timeout))
        if result == 0:
            return True
        if result == -4:
            return False
        raise self._query_failure("Pos_QueryPrinterBufferEmpty", result)

    def print_result(self, timeout: float = 3.0) -> PrintResult:
        """Asks whether the last ticket was printed (the library's progress lines go to the
        "vkprinter" logger)."""
        handle = self._live_handle("Pos_QueryPrintResult")
        result = _library.library().Pos_QueryPrintResult(handle, _library.milliseconds(timeout))
        try:
            return PrintResult(result)
        except ValueError:
            raise self._query_failure("Pos_QueryPrintResult", result) from None

    def _query_failure(self, call: str, result: int) -> PrinterError:
        fallback = {-1: (ErrorCode.INVALID_HANDLE, "the port is closed or cannot be read"),
                    -2: (ErrorCode.WRITE_INCOMPLETE, "the request was written only in part"),
                    -3: (ErrorCode.IO, "reading the answer failed")}
        code, reason = fallback.get(result, (ErrorCode.IO, f"the port failed ({result})"))
        return failure(self._context(call), call, code, reason)

    @property
    def handle(self) -> Optional[int]:
        """The library's handle as a number (None once closed), for calls of your own."""
        return self._handle

