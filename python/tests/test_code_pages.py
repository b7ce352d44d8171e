"""Text for code-page printers: named pages and "auto" through the library's own tables."""
from __future__ import annotations

import pytest

import vkprinter
from vkprinter.errors import ErrorCode, PrinterError

FS_DOT, ESC_T = b"\x1c\x2e", b"\x1b\x74"

CASES = [
    # (encoding, text, bytes written)
    ("cp858", "Café €5\n", FS_DOT + ESC_T + bytes([19]) + "Café €5\n".encode("cp858")),
    ("WPC1251", "Жар 12\n", FS_DOT + ESC_T + bytes([46]) + "Жар 12\n".encode("cp1251")),
    ("auto", "Total 5.00\n", b"Total 5.00\n"),
    ("auto", "Ωραία Λ\n", FS_DOT + ESC_T + bytes([14]) + "Ωραία Λ\n".encode("cp737")),
    ("auto", "Łódź 中\n", FS_DOT + ESC_T + bytes([18]) + "Łódź ".encode("cp852") +
     b"\x1c\x26" + "中\n".encode("gbk")),
]


@pytest.mark.parametrize("encoding, text, expected", CASES)
def test_text_in_code_pages(tmp_path, encoding, text, expected):
    path = tmp_path / "job.bin"
    with vkprinter.open_file(str(path)) as p:
        p.text(text, encoding=encoding)
    assert path.read_bytes().hex(" ") == expected.hex(" ")


def test_a_printer_with_other_numbers(tmp_path):
    path = tmp_path / "job.bin"
    with vkprinter.open_file(str(path)) as p:
        p.code_page_number("iso-8859-15", 40)
        p.code_page_number("wpc1252", None)
        p.code_page_number("cp858", None)
        p.text("€", encoding="auto")
    assert path.read_bytes() == FS_DOT + ESC_T + bytes([40]) + b"\xa4"


def test_a_character_no_page_has_sends_nothing(tmp_path):
    path = tmp_path / "job.bin"
    with vkprinter.open_file(str(path)) as p:
        with pytest.raises(PrinterError) as raised:
            p.text("é 中 😀", encoding="auto")
    assert raised.value.code == ErrorCode.ENCODING
    assert "character 5 (U+1F600)" in str(raised.value)
    assert path.read_bytes() == b""


def test_a_replacement_only_when_asked_for(tmp_path):
    path = tmp_path / "job.bin"
    with vkprinter.open_file(str(path)) as p:
        p.code_page_replacement("?")
        p.text("a😀", encoding="cp437")
        p.code_page_replacement(None)
        with pytest.raises(PrinterError):
            p.text("b😀", encoding="cp437")
        with pytest.raises(ValueError):
            p.code_page_replacement("€")
    assert path.read_bytes() == b"a?"


@pytest.mark.parametrize("call", [lambda p: p.text("x", encoding="cp999"),
                                  lambda p: p.code_page_number("latin-1", 3)])
def test_unknown_names_are_refused(tmp_path, call):
    with vkprinter.open_file(str(tmp_path / "job.bin")) as p:
        with pytest.raises(ValueError):
            call(p)
