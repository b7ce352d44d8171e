"""The package's copies of the header's codes: every value the package writes out by hand must
be the one vkprinter.h defines, and every VK_ERR_* code must have its ErrorCode."""
from __future__ import annotations

import re
from pathlib import Path
from typing import Dict

import pytest

from vkprinter import ErrorCode
from vkprinter import images, printer, uri
from vkprinter.status import PrintResult, Status

HEADER = Path(__file__).resolve().parents[2] / "sdk" / "include" / "vkprinter.h"
_DEFINE = re.compile(r"^#define\s+(VK_[A-Z0-9_]+)\s+\(?\s*(-?(?:0x[0-9A-Fa-f]+|\d+))u?\s*\)?",
                     re.MULTILINE)


def header_constants() -> Dict[str, int]:
    return {name: int(value, 0) for name, value in _DEFINE.findall(HEADER.read_text())}


CONSTANTS = header_constants()


def with_prefix(prefix: str) -> Dict[str, int]:
    return {name[len(prefix):]: value for name, value in CONSTANTS.items()
            if name.startswith(prefix)}


def test_the_header_is_read():
    # A reading that finds nothing would pass every test below.
    assert CONSTANTS["VK_ERR_OUT_OF_MEMORY"] == 23
    assert CONSTANTS["VK_STATUS_PAPER_NEAR_END"] == 0x0C000000
    assert CONSTANTS["VK_QUERY_NOT_PRINTED"] == -103


def test_error_codes_are_the_headers_all_of_them():
    assert {code.name: code.value for code in ErrorCode} == with_prefix("VK_ERR_")


# Package table, its key, and the header's name of the value.
TABLES = [
    (uri.PARITIES, "none", "VK_PARITY_NONE"), (uri.PARITIES, "odd", "VK_PARITY_ODD"),
    (uri.PARITIES, "even", "VK_PARITY_EVEN"), (uri.PARITIES, "mark", "VK_PARITY_MARK"),
    (uri.PARITIES, "space", "VK_PARITY_SPACE"),
    (uri.STOP_BITS, "1", "VK_STOPBITS_ONE"), (uri.STOP_BITS, "1.5", "VK_STOPBITS_ONE_AND_HALF"),
    (uri.STOP_BITS, "2", "VK_STOPBITS_TWO"),
    (uri.FLOW_CONTROLS, "none", "VK_FLOW_NONE"), (uri.FLOW_CONTROLS, "xon", "VK_FLOW_XONXOFF"),
    (uri.FLOW_CONTROLS, "rtscts", "VK_FLOW_RTSCTS"), (uri.FLOW_CONTROLS, "rts", "VK_FLOW_RTSCTS"),
    (uri.KINDS, "tcp", "VK_PORT_TCP"), (uri.KINDS, "serial", "VK_PORT_SERIAL"),
    (uri.KINDS, "usb", "VK_PORT_USB"), (uri.KINDS, "usb-id", "VK_PORT_USB_ID"),
    (uri.KINDS, "lpt", "VK_PORT_LPT"), (uri.KINDS, "cups", "VK_PORT_CUPS"),
    (uri.KINDS, "file", "VK_PORT_FILE"),
    (printer.QR_LEVELS, "l", "VK_QR_LEVEL_L"), (printer.QR_LEVELS, "m", "VK_QR_LEVEL_M"),
    (printer.QR_LEVELS, "q", "VK_QR_LEVEL_Q"), (printer.QR_LEVELS, "h", "VK_QR_LEVEL_H"),
    (printer.ALIGNMENTS, "left", "VK_ALIGN_LEFT"), (printer.ALIGNMENTS, "center", "VK_ALIGN_CENTER"),
    (printer.ALIGNMENTS, "centre", "VK_ALIGN_CENTER"), (printer.ALIGNMENTS, "right", "VK_ALIGN_RIGHT"),
    (printer.TEXT_POSITIONS, "none", "VK_HRI_NONE"), (printer.TEXT_POSITIONS, "above", "VK_HRI_ABOVE"),
    (printer.TEXT_POSITIONS, "below", "VK_HRI_BELOW"), (printer.TEXT_POSITIONS, "both", "VK_HRI_BOTH"),
    (printer.DENSITIES, "light", "VK_DENSITY_LIGHT"), (printer.DENSITIES, "normal", "VK_DENSITY_NORMAL"),
    (printer.DENSITIES, "dark", "VK_DENSITY_DARK"),
    (printer.ENCODINGS, "gbk", "VK_ENCODING_GBK"), (printer.ENCODINGS, "utf-8", "VK_ENCODING_UTF8"),
    (printer.ENCODINGS, "utf8", "VK_ENCODING_UTF8"),
    (printer.PLACEMENTS, "left", "VK_PLACE_START"), (printer.PLACEMENTS, "top", "VK_PLACE_START"),
    (printer.PLACEMENTS, "center", "VK_PLACE_CENTER"), (printer.PLACEMENTS, "centre", "VK_PLACE_CENTER"),
    (printer.PLACEMENTS, "middle", "VK_PLACE_CENTER"), (printer.PLACEMENTS, "right", "VK_PLACE_END"),
    (printer.PLACEMENTS, "bottom", "VK_PLACE_END"),
    (images.METHODS, "dither", "VK_BINARIZE_DITHER"), (images.METHODS, "threshold", "VK_BINARIZE_THRESHOLD"),
    (images.FORMS, "plain", "VK_RASTER_PLAIN"), (images.FORMS, "rle", "VK_RASTER_RLE"),
    (images.FORMS, "jbig", "VK_RASTER_JBIG"),
    ({"GRAY": images.GRAY}, "GRAY", "VK_PIXEL_GRAY8"),
    (printer.PAPER_WIDTHS, 58, "VK_PAPER_58MM"), (printer.PAPER_WIDTHS, 80, "VK_PAPER_80MM"),
    ({"CUT_FEED_DOTS": printer.CUT_FEED_DOTS}, "CUT_FEED_DOTS", "VK_CUT_FEED_DOTS"),
    ({result.name: result.value for result in PrintResult}, "PRINTED", "VK_QUERY_OK"),
    ({result.name: result.value for result in PrintResult}, "NOT_PRINTED", "VK_QUERY_NOT_PRINTED"),
    ({result.name: result.value for result in PrintResult}, "OFFLINE", "VK_QUERY_PRINTER_OFFLINE"),
    ({result.name: result.value for result in PrintResult}, "NO_ANSWER", "VK_QUERY_NO_ANSWER"),
]


@pytest.mark.parametrize("table, key, name", TABLES, ids=[f"{row[1]}-{row[2]}" for row in TABLES])
def test_table_values_are_the_headers(table, key, name):
    assert table[key] == CONSTANTS[name]


@pytest.mark.parametrize("table", [uri.PARITIES, uri.STOP_BITS, uri.FLOW_CONTROLS, uri.KINDS,
                                   printer.QR_LEVELS, printer.ALIGNMENTS, printer.TEXT_POSITIONS,
                                   printer.DENSITIES, printer.ENCODINGS, printer.PLACEMENTS,
                                   images.METHODS, images.FORMS, printer.PAPER_WIDTHS])
def test_every_table_entry_is_checked(table):
    checked = {key for t, key, _ in TABLES if t is table}
    assert checked == set(table)


def test_every_print_result_is_checked():
    checked = {key for t, key, name in TABLES if name.startswith("VK_QUERY_")}
    assert checked == {result.name for result in PrintResult}


def test_barcode_kinds_are_the_headers_in_order():
    numbers = {kind: 65 + index for index, kind in enumerate(printer.BARCODE_KINDS)}
    assert {kind.upper(): number for kind, number in numbers.items()} == with_prefix("VK_BARCODE_")


# Header mask, the Status flag it sets, and whether a clear bit is what sets the flag.
STATUS_FLAGS = [
    ("VK_STATUS_DRAWER_CLOSED", "drawer_open", True),
    ("VK_STATUS_OFFLINE", "offline", False),
    ("VK_STATUS_COVER_OPEN", "cover_open", False),
    ("VK_STATUS_FEED_BUTTON", "feed_button_pressed", False),
    ("VK_STATUS_PAPER_OUT", "paper_out", False),
    ("VK_STATUS_ERROR", "error", False),
    ("VK_STATUS_CUTTER_ERROR", "cutter_error", False),
    ("VK_STATUS_UNRECOVERABLE_ERROR", "unrecoverable_error", False),
    ("VK_STATUS_TEMPERATURE_OR_VOLTAGE", "temperature_or_voltage_out_of_range", False),
    ("VK_STATUS_PAPER_NEAR_END", "paper_near_end", False),
    ("VK_STATUS_PAPER_TAKEN", "paper_not_taken", True),
]


@pytest.mark.parametrize("name, flag, when_clear", STATUS_FLAGS, ids=[row[0] for row in STATUS_FLAGS])
def test_status_flags_read_the_headers_masks(name, flag, when_clear):
    mask = CONSTANTS[name]
    # The mask's bits alone decide the flag: set with every other bit clear, clear with every
    # other bit set.
    assert getattr(Status.from_value(mask), flag) is not when_clear
    assert getattr(Status.from_value(0xFFFFFFFF & ~mask), flag) is when_clear


def test_every_status_mask_and_flag_is_checked():
    assert {row[0] for row in STATUS_FLAGS} == {f"VK_STATUS_{n}" for n in with_prefix("VK_STATUS_")}
    assert {row[1] for row in STATUS_FLAGS} == set(Status.FLAGS)
