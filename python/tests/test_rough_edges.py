"""The package as its users meet it: typed, documented, quiet on standard output, cheap to
import, and speaking in its own words."""
from __future__ import annotations

import inspect
import logging
import os
import subprocess
import sys
from pathlib import Path

import pytest

import vkprinter
from vkprinter.uri import format_address

PACKAGE_ROOT = Path(__file__).resolve().parents[1]


def test_mypy_finds_nothing_in_the_package():
    # The package says it is typed (py.typed): a user's mypy run must not stop at it.
    found = subprocess.run(
        [sys.executable, "-m", "mypy", "--config-file", str(PACKAGE_ROOT / "pyproject.toml"),
         "--no-incremental", "-p", "vkprinter"],
        cwd=PACKAGE_ROOT, capture_output=True, text=True, timeout=240)
    assert "No module named mypy" not in found.stderr, "install mypy (Debian: python3-mypy)"
    assert found.returncode == 0, found.stdout + found.stderr


def _public_members():
    for name in vkprinter.__all__:
        value = getattr(vkprinter, name)
        if inspect.isfunction(value) or inspect.isclass(value):
            yield name, value
        if inspect.isclass(value):
            for member, attribute in vars(value).items():
                if member.startswith("_"):
                    continue
                if isinstance(attribute, property) or inspect.isfunction(attribute) or \
                        isinstance(attribute, (classmethod, staticmethod)):
                    yield f"{name}.{member}", attribute


def test_every_public_function_method_and_property_has_a_docstring():
    missing = [name for name, value in _public_members()
               if not inspect.getdoc(value if not isinstance(value, (classmethod, staticmethod))
                                     else value.__func__)]
    assert missing == []


@pytest.mark.parametrize("pin, code", [(2, 0), (5, 1), (0, 0), (1, 1)])
def test_drawer_pins_are_the_connectors_and_the_old_codes(pin, code, tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        p.kick_drawer(pin)
    assert (tmp_path / "out.bin").read_bytes() == bytes([0x1B, 0x70, code, 100, 100])


def test_drawer_pin_that_does_not_exist_is_refused(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(ValueError, match="2 or 5"):
            p.kick_drawer(3)
    assert (tmp_path / "out.bin").read_bytes() == b""


UTF8 = bytes.fromhex("1C 26 1B 39 01")
GBK = bytes.fromhex("1C 26 1B 39 00")

# Rows: (name, action, bytes). The mode switch goes out once while it stays in force.
TEXT_MODE = [
    ("once_for_many_lines", lambda p: [p.text(f"{i}\n") for i in range(3)], UTF8 + b"0\n1\n2\n"),
    ("again_for_another_encoding",
     lambda p: (p.text("a"), p.text("b", encoding="gbk"), p.text("c")), UTF8 + b"a" + GBK + b"b" + UTF8 + b"c"),
    ("again_after_reset", lambda p: (p.text("a"), p.reset(), p.text("b")),
     UTF8 + b"a" + bytes.fromhex("1B 40") + UTF8 + b"b"),
    ("again_after_raw_bytes", lambda p: (p.text("a"), p.write(b"\x1c."), p.text("b")),
     UTF8 + b"a\x1c." + UTF8 + b"b"),
    ("not_for_formatting", lambda p: (p.text("a"), p.bold(), p.align("center"), p.text("b")),
     UTF8 + b"a" + bytes.fromhex("1B 45 01 1B 61 01") + b"b"),
]


@pytest.mark.parametrize("row", TEXT_MODE, ids=[row[0] for row in TEXT_MODE])
def test_text_mode_switch_is_sent_only_when_needed(row, tmp_path):
    name, action, expected = row
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        action(p)
    assert (tmp_path / "out.bin").read_bytes().hex(" ") == expected.hex(" "), name


def test_code_page_text_leaves_the_mode_unknown(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        p.text("a")
        p.text("\u00e9", encoding="wpc1252")
        p.text("b")
    written = (tmp_path / "out.bin").read_bytes()
    assert written.startswith(UTF8 + b"a") and written.endswith(UTF8 + b"b"), written.hex(" ")


def test_import_loads_neither_the_library_nor_pillow():
    probe = ("import sys, vkprinter\n"
             "heavy = [m for m in ('PIL', 'logging', 'ctypes.util', 'dataclasses', 'vkprinter.printer')"
             " if m in sys.modules]\n"
             "maps = open('/proc/self/maps').read()\n"
             "print(heavy, 'libvkprinter' in maps)\n")
    env = dict(os.environ, PYTHONPATH=str(PACKAGE_ROOT))
    found = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                           env=env, timeout=60)
    assert found.returncode == 0, found.stderr
    assert found.stdout.strip() == "[] False"
    # Everything is still there on first use.
    assert vkprinter.Printer.text.__doc__ and "open" in dir(vkprinter)


def test_library_lines_go_to_the_logger_not_to_standard_output(virtual_printer, capfd, caplog):
    caplog.set_level(logging.DEBUG, logger="vkprinter")
    with vkprinter.open(virtual_printer.uri) as p:
        p.text("ticket\n")
        result = p.print_result(timeout=5)
    out, _ = capfd.readouterr()
    assert result == vkprinter.PrintResult.PRINTED
    assert out == "", "the library wrote to standard output"
    lines = [r.getMessage() for r in caplog.records if r.name == "vkprinter"]
    assert any(line.startswith("Ticket Result:") for line in lines), lines
    assert not any(line.endswith("\n") or line.endswith("\r") for line in lines)


def test_errors_name_the_method_called_not_the_c_call(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(vkprinter.PrinterError) as raised:
            p.text("bad \ud800 text", encoding="gbk")
        with pytest.raises(vkprinter.PrinterError) as in_page:
            with p.page(576, 400):
                p.page_text(0, 0, "bad \ud800", encoding="gbk")
    assert str(raised.value).startswith("text() on file:"), str(raised.value)
    assert str(in_page.value).startswith("page_text() on file:"), str(in_page.value)
    for error in (raised.value, in_page.value):
        assert "Pos_" not in str(error) and "Port_" not in str(error)
    assert raised.value.call == "Pos_PrintTextGBK"


def test_page_rect_says_it_erases_what_is_inside():
    assert "erase" in (vkprinter.Printer.page_rect.__doc__ or "")


def test_ipv6_address_is_written_back_in_brackets():
    address = vkprinter.parse_uri("tcp://[fe80::1%25eth0]:9101")
    assert format_address(address) == "tcp://[fe80::1%25eth0]:9101"
