"""The paper's width and the cutter: pictures wider than the paper come out scaled to it with
their aspect kept (read back from the raster command written), an explicit width wider than
the paper is refused, and every cut feeds past the cutter first unless told otherwise."""
from __future__ import annotations

import pytest

import vkprinter
from reference import bytes_of


def _raster_size(data: bytes):
    """(bytes per row, rows) of the GS v 0 bands in data."""
    rows, width, at = 0, None, 0
    while at < len(data):
        assert data[at:at + 4] == b"\x1d\x76\x30\x00", f"not a GS v 0 band at {at}"
        per_row = data[at + 4] | data[at + 5] << 8
        band = data[at + 6] | data[at + 7] << 8
        assert width in (None, per_row)
        width, rows, at = per_row, rows + band, at + 8 + per_row * band
    return width, rows


def _gray(width: int, height: int) -> bytes:
    return bytes(0 if x < width // 2 else 255 for _ in range(height) for x in range(width))


@pytest.mark.parametrize("paper, dots", [(80, 576), (58, 384), (500, 500)])
def test_open_tells_the_library_the_paper(paper, dots, tmp_path):
    with vkprinter.open(f"file:{tmp_path / 'out.bin'}", paper=paper) as p:
        assert p.paper == dots
    with vkprinter.open(f"file:{tmp_path / 'default.bin'}") as p:
        assert p.paper == 576
    with vkprinter.open_file(str(tmp_path / "untold.bin")) as p:
        assert p.paper == 0


def test_an_absurd_paper_is_refused(tmp_path):
    with pytest.raises(vkprinter.PrinterError) as raised:
        vkprinter.open(f"file:{tmp_path / 'out.bin'}", paper=5000)
    assert raised.value.code == vkprinter.ErrorCode.INVALID_ARGUMENT


# Rows: (paper, picture width x height, width asked for, bytes per row and rows sent).
SCALED = [
    (80, (800, 200), None, (72, 144)),
    (58, (800, 200), None, (48, 96)),
    (58, (600, 50), 300, (38, 25)),
    (80, (400, 100), None, (50, 100)),
]


@pytest.mark.parametrize("paper, size, width, sent", SCALED)
@pytest.mark.parametrize("source", ["raw", "pillow", "file"])
def test_pictures_fit_the_paper_with_their_aspect(paper, size, width, sent, source, tmp_path):
    w, h = size
    if source == "raw":
        if width is not None:
            pytest.skip("raw pixels take width as their layout")
        picture, arguments = _gray(w, h), {"width": w, "height": h}
    else:
        Image = pytest.importorskip("PIL.Image")
        picture = Image.frombytes("L", (w, h), _gray(w, h))
        if source == "file":
            picture.save(tmp_path / "picture.png")
            picture = str(tmp_path / "picture.png")
        arguments = {} if width is None else {"width": width}
    with vkprinter.open(f"file:{tmp_path / 'out.bin'}", paper=paper) as p:
        p.image(picture, method="threshold", **arguments)
    per_row, rows = _raster_size((tmp_path / "out.bin").read_bytes())
    assert (per_row, rows) == sent
    assert per_row * 8 <= vkprinter.printer.PAPER_WIDTHS.get(paper, paper) + 7


def test_a_width_wider_than_the_paper_is_refused(tmp_path):
    Image = pytest.importorskip("PIL.Image")
    with vkprinter.open(f"file:{tmp_path / 'out.bin'}", paper=58) as p:
        with pytest.raises(ValueError, match="wider than the paper"):
            p.image(Image.new("L", (100, 10)), width=400)
    assert (tmp_path / "out.bin").read_bytes() == b""


# Rows: (name, the cut asked for, the C calls it must equal).
CUTS = [
    ("default", lambda p: p.cut(), [("Pos_FeedDots", (96,)), ("Pos_FullCutPaper", ())]),
    ("partial", lambda p: p.cut(partial=True), [("Pos_FeedDots", (96,)), ("Pos_HalfCutPaper", ())]),
    ("feed_true_full", lambda p: p.cut(feed=True), [("Pos_FeedDots", (96,)), ("Pos_FullCutPaper", ())]),
    ("feed_dots", lambda p: p.cut(True, feed=120), [("Pos_FeedDots", (120,)), ("Pos_HalfCutPaper", ())]),
    ("no_feed", lambda p: p.cut(feed=0), [("Pos_FullCutPaper", ())]),
    ("no_feed_false", lambda p: p.cut(partial=True, feed=False), [("Pos_HalfCutPaper", ())]),
]


@pytest.mark.parametrize("row", CUTS, ids=[row[0] for row in CUTS])
def test_cuts_feed_past_the_cutter_first(row, tmp_path):
    name, action, calls = row
    with vkprinter.open_file(str(tmp_path / "python.bin")) as p:
        action(p)
    written = (tmp_path / "python.bin").read_bytes()
    assert written == bytes_of(calls, str(tmp_path / "c.bin")), f"row {name}"


def test_the_default_cut_bytes(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        p.cut()
    assert (tmp_path / "out.bin").read_bytes().hex(" ").upper() == "1B 4A 60 1B 69"


def test_a_feed_the_command_cannot_carry_is_refused(tmp_path):
    with vkprinter.open_file(str(tmp_path / "out.bin")) as p:
        with pytest.raises(ValueError):
            p.cut(feed=256)
    assert (tmp_path / "out.bin").read_bytes() == b""
