"""What the package refuses before calling the library, and what it hands over."""
from __future__ import annotations

import pytest

import vkprinter
from vkprinter.images import gray_pixels


@pytest.mark.parametrize("action, error", [
    # Row: (call, exception); nothing may reach the port.
    (lambda p: p.barcode("qrcode", "1"), ValueError),
    (lambda p: p.barcode(74, "1"), ValueError),
    (lambda p: p.barcode("ean13", "1\0", height=80), ValueError),
    (lambda p: p.barcode("ean13", "1", height=80, text_position="left"), ValueError),
    (lambda p: p.qr("x", level="X"), ValueError),
    (lambda p: p.qr("x", level=5), ValueError),
    (lambda p: p.text("a\0b"), ValueError),
    (lambda p: p.text(b"a\0b"), ValueError),
    (lambda p: p.text("x", encoding="latin-1"), ValueError),
    (lambda p: p.size(0, 1), ValueError),
    (lambda p: p.size(1, 9), ValueError),
    (lambda p: p.align("justify"), ValueError),
    (lambda p: p.image(b"\0" * 11, width=4, height=3), ValueError),
    (lambda p: p.image(b"\0" * 12), ValueError),
    (lambda p: p.image(12), TypeError),
    (lambda p: p.image(b"", method="random", width=0, height=0), ValueError),
    (lambda p: p.page_text("somewhere", 0, "x"), ValueError),
    (lambda p: p.cut(feed=True, black_mark=True), ValueError),
    (lambda p: p.write(b"x", timeout=-1), ValueError),
    (lambda p: p.write(3), TypeError),
    (lambda p: p.write("text"), TypeError),
    (lambda p: p.barcode("ean13", 123456789012), TypeError),
    (lambda p: p.qr(12345), TypeError),
])
def test_refused_before_the_library(action, error, tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(error):
            action(p)
    assert (tmp_path / "out.bin").read_bytes() == b""


def test_library_refusal_raises_printer_error(tmp_path):
    # 256 bytes do not fit the barcode command's one-byte length: the library refuses it.
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(vkprinter.PrinterError) as raised:
            p.barcode("code128", "{B" + "1" * 254)
    assert raised.value.call == "Pos_PrintBarcode"
    # The sentence names the method called; the C call stays in .call for the reference.
    assert str(raised.value).startswith("barcode() on file:")
    assert "Pos_" not in str(raised.value)
    if vkprinter.has_last_error():
        assert raised.value.code == vkprinter.ErrorCode.INVALID_ARGUMENT
    assert (tmp_path / "out.bin").read_bytes() == b""


def test_text_with_a_lone_surrogate_is_left_to_the_library(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(vkprinter.PrinterError) as raised:
            p.text("bad \ud800 text", encoding="gbk")
    assert raised.value.call == "Pos_PrintTextGBK"
    if vkprinter.has_last_error():
        assert raised.value.code == vkprinter.ErrorCode.ENCODING


def test_transparent_pixels_are_paper():
    Image = pytest.importorskip("PIL.Image")
    picture = Image.new("RGBA", (3, 2), (0, 0, 0, 0))
    picture.putpixel((1, 1), (0, 0, 0, 255))
    pixels, width, height = gray_pixels(picture)
    assert (width, height) == (3, 2)
    assert pixels == bytes([255, 255, 255, 255, 0, 255])


def test_raw_pixels_beyond_the_picture_are_not_sent():
    pixels, width, height = gray_pixels(bytes(range(20)), width=4, height=3)
    assert (pixels, width, height) == (bytes(range(12)), 4, 3)


def test_ports_are_uris_that_open_takes():
    for uri in vkprinter.ports():
        assert vkprinter.parse_uri(uri).kind in ("serial", "lpt", "usb", "usb-id", "cups")
    with pytest.raises(ValueError):
        vkprinter.ports("bluetooth")
