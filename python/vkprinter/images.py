"""Turning what a caller hands in as a picture into 8-bit gray rows for the library."""
from __future__ import annotations

import os
from typing import Any, Optional, Tuple

GRAY = 3  # the library's pixel type: 8-bit gray, 0 black
METHODS = {"dither": 0, "threshold": 1}
FORMS = {"plain": 0, "rle": 1, "jbig": 2}


def choose(table: dict, value, what: str) -> int:
    """The code for a name of table (or a code of it given as a number)."""
    if isinstance(value, int) and value in table.values():
        return value
    key = str(value).lower()
    if key not in table:
        raise ValueError(f"{what} must be one of {', '.join(table)}, not {value!r}")
    return table[key]


def gray_pixels(picture: Any, width: Optional[int] = None,
                height: Optional[int] = None) -> Tuple[bytes, int, int]:
    """(rows of 8-bit gray pixels, width, height) for a picture.

    picture: raw 8-bit gray bytes (bytes, bytearray, memoryview; width and height required,
    one byte per pixel, rows one after another), a Pillow image, or the path of a picture file
    (read with Pillow: on Debian the python3-pil package). A Pillow image or file is scaled to
    width (and height; given alone, either one keeps the aspect ratio) when they are given.
    """
    if isinstance(picture, (bytes, bytearray, memoryview)):
        if width is None or height is None:
            raise ValueError("raw gray pixels need width and height")
        if width < 0 or height < 0:
            raise ValueError("width and height must not be negative")
        data = bytes(picture)
        if len(data) < width * height:
            raise ValueError(f"{len(data)} bytes are fewer than {width} x {height} pixels")
        return data[: width * height], width, height
    if isinstance(picture, (str, os.PathLike)):
        try:
            from PIL import Image
        except ImportError as error:
            raise ImportError("reading a picture file needs Pillow "
                              "(Debian: apt-get install python3-pil)") from error
        with Image.open(picture) as image:
            image.load()
            return _from_pillow(image, width, height)
    if hasattr(picture, "convert") and hasattr(picture, "size") and hasattr(picture, "mode"):
        return _from_pillow(picture, width, height)
    raise TypeError("picture must be raw gray bytes with width and height, a Pillow image "
                    f"or a file path, not {type(picture).__name__}")


def is_raw(picture: Any) -> bool:
    """Whether picture is raw gray bytes, whose width and height describe it, not a size."""
    return isinstance(picture, (bytes, bytearray, memoryview))


def _from_pillow(image: Any, width: Optional[int] = None,
                 height: Optional[int] = None) -> Tuple[bytes, int, int]:
    # Transparent parts are paper, not ink: put the picture on white before making it gray.
    if image.mode in ("RGBA", "LA", "PA") or (image.mode == "P" and "transparency" in image.info):
        from PIL import Image
        rgba = image.convert("RGBA")
        paper = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
        paper.alpha_composite(rgba)
        image = paper
    gray = image.convert("L")
    if width is not None or height is not None:
        gray = gray.resize(_target_size(gray.size, width, height), _box_filter())
    final_width, final_height = gray.size
    return gray.tobytes(), int(final_width), int(final_height)


def _target_size(size: Tuple[int, int], width: Optional[int],
                 height: Optional[int]) -> Tuple[int, int]:
    for value in (width, height):
        if value is not None and value < 1:
            raise ValueError("width and height must be at least 1")
    old_width, old_height = size
    if width is None and height is None:
        return old_width, old_height
    if width is None:
        assert height is not None
        return (max(1, round(old_width * height / old_height)) if old_height else 1), height
    if height is None:
        return width, (max(1, round(old_height * width / old_width)) if old_width else 1)
    return width, height


def _box_filter():
    # Each new pixel the mean of the pixels it covers, as the library scales.
    from PIL import Image
    return getattr(getattr(Image, "Resampling", Image), "BOX")
