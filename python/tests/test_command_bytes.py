"""Each Printer method writes exactly the bytes of the C calls it stands for."""
from __future__ import annotations

import pytest

import vkprinter
from reference import bytes_of, ints, utf16

GRAY_4x3 = bytes([0, 40, 80, 120, 160, 200, 240, 255, 10, 250, 128, 0])
GRAY_ROWS = bytes(range(0, 256, 4)) * 24  # 64 x 24, a gray ramp on every row


def _gray_image():
    PIL = pytest.importorskip("PIL.Image")
    image = PIL.new("RGB", (40, 30), (255, 255, 255))
    for x in range(40):
        for y in range(30):
            image.putpixel((x, y), (x * 6, y * 8, 100))
    return image


def _page(p):
    with p.page(576, 400):
        p.page_text("center", 10, "你好")
        p.page_text(5, "bottom", b"plain")
        p.page_barcode("right", 100, "code39", "ABC-123")
        p.page_qr(0, 200, "page", size=4, level="Q")
        p.page_rect(10, 10, 100, 50, border=2)
        p.page_fill("left", "top", 8, 8, color=0)


def _label(p):
    with p.label(576, 360, copies=2):
        p.label_rect(0, 0, 384, 200)
        p.label_text(10, 10, "标签", height=24)
        p.label_barcode(10, 70, "code128", "No.123456")
        p.label_image(20, 30, GRAY_4x3, width=4, height=3, method="threshold")


MULTIBYTE_UTF8 = [("Pos_SetMultiByteMode", ()), ("Pos_SetMultiByteEncoding", (1,))]
MULTIBYTE_GBK = [("Pos_SetMultiByteMode", ()), ("Pos_SetMultiByteEncoding", (0,))]

# Rows: (name, what the package is asked, the C calls it must equal).
ROWS = [
    ("reset", lambda p: p.reset(), [("Pos_ResetPrinter", ())]),
    ("self_test", lambda p: p.self_test(), [("Pos_PrintSelfTestPage", ())]),
    ("beep", lambda p: p.beep(2, 0.25), [("Pos_Beep", (2, 250))]),
    ("kick_drawer", lambda p: p.kick_drawer(1), [("Pos_KickOutDrawer", (1, 100, 100))]),
    ("feed", lambda p: p.feed(3), [("Pos_FeedLines", (3,))]),
    ("feed_dots", lambda p: p.feed_dots(40), [("Pos_FeedDots", (40,))]),
    ("cut", lambda p: p.cut(), [("Pos_FeedDots", (96,)), ("Pos_FullCutPaper", ())]),
    ("cut_partial", lambda p: p.cut(partial=True), [("Pos_FeedDots", (96,)), ("Pos_HalfCutPaper", ())]),
    ("cut_feed", lambda p: p.cut(feed=True), [("Pos_FeedDots", (96,)), ("Pos_FullCutPaper", ())]),
    ("cut_black_mark", lambda p: p.cut(black_mark=True), [("Pos_FullCutBlackMarkPaper", ())]),
    ("cut_black_mark_partial", lambda p: p.cut(True, black_mark=True),
     [("Pos_HalfCutBlackMarkPaper", ())]),
    ("align", lambda p: p.align("center"), [("Pos_SetAlignment", (1,))]),
    ("bold", lambda p: (p.bold(), p.bold(False)),
     [("Pos_SetEmphasized", (1,)), ("Pos_SetEmphasized", (0,))]),
    ("underline", lambda p: p.underline(2), [("Pos_SetUnderline", (2,))]),
    ("size", lambda p: p.size(2, 3), [("Pos_SetCharacterSize", (1, 2))]),
    ("spacing", lambda p: (p.line_spacing(40), p.char_spacing(2), p.multibyte_spacing(1, 3)),
     [("Pos_SetLineSpacing", (40,)), ("Pos_SetCharRightSpacing", (2,)),
      ("Pos_SetMultiByteCharSpacing", (1, 3))]),
    ("margin_position", lambda p: (p.left_margin(300), p.position(100)),
     [("Pos_SetLeftMargin", (300,)), ("Pos_SetHorizontalAbsolutePosition", (100,))]),
    ("text_utf8", lambda p: p.text("你好 Grüße\n"),
     MULTIBYTE_UTF8 + [("Pos_PrintTextUTF8", (utf16("你好 Grüße\n"),))]),
    ("text_gbk", lambda p: p.text("你好\n", encoding="gbk"),
     MULTIBYTE_GBK + [("Pos_PrintTextGBK", (utf16("你好\n"),))]),
    ("text_bytes", lambda p: p.text(b"abc\n"), [("Pos_PrintText", (b"abc\n",))]),
    ("barcode", lambda p: p.barcode("code128", "{BNO.1"), [("Pos_PrintBarcode", (73, b"{BNO.1"))]),
    ("barcode_settings",
     lambda p: p.barcode("EAN-13", "123456789012", height=80, width=3, text_position="below",
                         text_font=1),
     [("Pos_SetBarcodeUnitWidth", (3,)), ("Pos_SetBarcodeHeight", (80,)),
      ("Pos_SetBarcodeHriPosition", (2,)), ("Pos_SetBarcodeHriFont", (1,)),
      ("Pos_PrintBarcode", (67, b"123456789012"))]),
    ("qr", lambda p: p.qr("hello", size=6, level="M"), [("Pos_PrintQRCode", (6, 2, b"hello"))]),
    ("qr_utf8", lambda p: p.qr("你好", level="H"),
     [("Pos_PrintQRCode", (6, 4, "你好".encode()))]),
    ("lines", lambda p: p.lines([(0, 100), (200, 300)]),
     [("Pos_PrintHorizontalLines", (2, ints([0, 200]), ints([100, 300])))]),
    ("image_raw_rle", lambda p: p.image(GRAY_4x3, width=4, height=3, method="threshold",
                                        form="rle"),
     [("Pos_PrintPicture", (GRAY_4x3, 12, 4, 3, 4, 3, 1, 1))]),
    ("image_raw_jbig", lambda p: p.image(GRAY_ROWS, width=64, height=24, form="jbig"),
     [("Pos_PrintPicture", (GRAY_ROWS, len(GRAY_ROWS), 64, 24, 64, 3, 0, 2))]),
    ("image_raw_plain", lambda p: p.image(bytearray(GRAY_ROWS), width=64, height=24),
     [("Pos_PrintPicture", (GRAY_ROWS, len(GRAY_ROWS), 64, 24, 64, 3, 0, 0))]),
    ("page", _page,
     [("Pos_EnterPageMode", (200, 200, 0, 0, 576, 400))] + MULTIBYTE_UTF8 +
     [("Pos_PageDrawTextUTF8", (-2, 10, utf16("你好"))),
      ("Pos_PageDrawText", (5, -3, b"plain")),
      ("Pos_PageDrawBarcode", (-3, 100, 69, b"ABC-123")),
      ("Pos_PageDrawQRCode", (0, 200, 4, 3, b"page")),
      ("Pos_PageDrawRect", (10, 10, 100, 50, 2, 1)),
      ("Pos_PageFillRect", (-1, -1, 8, 8, 0)),
      ("Pos_PrintPage", ()), ("Pos_SelectStandardMode", ())]),
    ("page_settings", lambda p: (p.page_area(0, 0, 300, 200), p.page_direction(1),
                                 p.page_vertical_position(40)),
     [("Pos_SetPageArea", (0, 0, 300, 200)), ("Pos_SetPageDirection", (1,)),
      ("Pos_SetVerticalAbsolutePosition", (40,))]),
    ("label", _label,
     MULTIBYTE_GBK +
     [("Label_PageBegin", (0, 0, 576, 360, 0)),
      ("Label_DrawRect", (0, 0, 384, 200, 1, 1)),
      ("Label_DrawText", (10, 10, 24, 0, utf16("标签"))),
      ("Label_DrawBarcode", (10, 70, 8, 60, 2, 0, b"No.123456")),
      ("Label_DrawPicture", (20, 30, GRAY_4x3, 12, 4, 3, 4, 3, 1)),
      ("Label_PageEnd", ()), ("Label_PagePrint", (2,))]),
    ("label_control", lambda p: (p.label_mode(), p.label_calibrate(), p.label_feed(),
                                 p.label_mode(False)),
     [("Label_EnableLabelMode", ()), ("Label_CalibrateLabel", ()), ("Label_FeedLabel", ()),
      ("Label_DisableLabelMode", ())]),
    ("black_mark", lambda p: (p.black_mark(), p.black_mark_search_length(50), p.find_black_mark(),
                              p.black_mark_print_position(-16), p.black_mark_cut_position(24),
                              p.black_mark(False)),
     [("Pos_EnableBlackMarkMode", ()), ("Pos_SetBlackMarkMaxFindLength", (50,)),
      ("Pos_FindBlackMark", ()), ("Pos_SetBlackMarkPaperPrintPosition", (-16,)),
      ("Pos_SetBlackMarkPaperCutPosition", (24,)), ("Pos_DisableBlackMarkMode", ())]),
    ("quality", lambda p: (p.speed(150), p.density("dark"), p.heat(80, 800, 20)),
     [("Pos_SetPrintSpeed", (150,)), ("Pos_SetPrintDensity", (2,)),
      ("Pos_SetPrintHeatPara", (80, 800, 20))]),
    ("write", lambda p: p.write(b"\x1b@raw\0bytes"),
     [("Port_Write", (b"\x1b@raw\0bytes", 11, 10000))]),
]


@pytest.mark.parametrize("row", ROWS, ids=[row[0] for row in ROWS])
def test_bytes_equal_the_c_calls(row, tmp_path):
    name, action, calls = row
    with vkprinter.open_file(str(tmp_path / "python.bin")) as p:
        action(p)
    written = (tmp_path / "python.bin").read_bytes()
    expected = bytes_of(calls, str(tmp_path / "c.bin"))
    assert written, f"row {name}: nothing written"
    assert written.hex(" ") == expected.hex(" "), f"row {name}"


def test_pillow_image_bytes_equal_the_c_call_with_its_gray_pixels(tmp_path):
    image = _gray_image()
    gray = image.convert("L").tobytes()
    with vkprinter.open(f"file:{tmp_path / 'python.bin'}") as p:
        p.image(image, method="dither", form="rle")
    expected = bytes_of([("Pos_PrintPicture", (gray, len(gray), 40, 30, 40, 3, 0, 1))],
                        str(tmp_path / "c.bin"))
    assert (tmp_path / "python.bin").read_bytes() == expected


def test_picture_file_path_prints_like_the_image_it_holds(tmp_path):
    image = _gray_image()
    image.save(tmp_path / "picture.png")
    with vkprinter.open_file(str(tmp_path / "from_path.bin")) as p:
        p.image(str(tmp_path / "picture.png"), form="plain")
    with vkprinter.open_file(str(tmp_path / "from_image.bin")) as p:
        p.image(image, form="plain")
    assert (tmp_path / "from_path.bin").read_bytes() == (tmp_path / "from_image.bin").read_bytes()


# Rows: (name, action, bytes from the command tables, independent of the library).
FIXED = [
    ("beep", lambda p: p.beep(2, 0.25), "1B 42 02 02"),
    ("feed", lambda p: p.feed(3), "1B 64 03"),
    ("size", lambda p: p.size(2, 2), "1D 21 11"),
    ("heat", lambda p: p.heat(80, 800, 20), "1B 37 09 50 02"),
    ("black_mark_print_position", lambda p: p.black_mark_print_position(-16),
     "1D 28 46 04 00 01 01 10 00"),
    ("label_rect", lambda p: p.label_rect(0, 0, 384, 200, 1, 1),
     "1A 26 01 00 00 00 00 80 01 C8 00 01 00 01"),
    ("barcode_upca", lambda p: p.barcode("upc-a", "01234567890"),
     "1D 6B 41 0B 30 31 32 33 34 35 36 37 38 39 30"),
    ("text_utf8", lambda p: p.text("你好\n"), "1C 26 1B 39 01 E4 BD A0 E5 A5 BD 0A"),
    ("text_gbk", lambda p: p.text("你好", encoding="gbk"), "1C 26 1B 39 00 C4 E3 BA C3"),
    ("qr", lambda p: p.qr("0123456789", size=8, level="L"),
     "1D 28 6B 03 00 31 43 08 1D 28 6B 03 00 31 45 30 "
     "1D 28 6B 0D 00 31 50 30 30 31 32 33 34 35 36 37 38 39 1D 28 6B 03 00 31 51 30"),
]


@pytest.mark.parametrize("row", FIXED, ids=[row[0] for row in FIXED])
def test_bytes_match_the_command_tables(row, tmp_path):
    name, action, expected = row
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        action(p)
    assert (tmp_path / "out.bin").read_bytes().hex(" ").upper() == expected, f"row {name}"
