"""Shared fixtures: the library under test and the virtual test printer as its own process."""
from __future__ import annotations

import os
import re
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import Iterator, List

import pytest

_REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(_REPO / "python"))

# A checkout built with the README's commands needs no variables; ctest sets both.
os.environ.setdefault("VKPRINTER_LIBRARY", str(_REPO / "build" / "sdk" / "libvkprinter.so"))
VIRTUAL_PRINTER = os.environ.get(
    "VK_VIRTUAL_PRINTER", str(_REPO / "build" / "tools" / "virtual-printer" / "virtual-printer"))

# Generous: the machine running the suite may be busy.
WAIT_SECONDS = 20.0


class VirtualPrinterProcess:
    """The virtual-printer program on a free loopback port; collects the bytes it prints."""

    def __init__(self, options: List[str]):
        self._process = subprocess.Popen([VIRTUAL_PRINTER, "--port", "0", *options],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True)
        first = self._process.stdout.readline()
        found = re.match(r"virtual printer on 127\.0\.0\.1:(\d+)", first)
        if not found:
            self._process.kill()
            raise RuntimeError(f"virtual printer did not start: {first!r} "
                               f"{self._process.stderr.read()!r}")
        self.port = int(found.group(1))
        self.uri = f"tcp://127.0.0.1:{self.port}"
        self._bytes = bytearray()
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read_hex, daemon=True)
        self._reader.start()

    # One dump line: an 8-digit offset, up to 16 hex bytes, then the text column.
    _DUMP_LINE = re.compile(r"^[0-9A-F]{8}  ((?:[0-9A-F]{2} )*[0-9A-F]{2})")

    def _read_hex(self) -> None:
        for line in self._process.stdout:
            found = self._DUMP_LINE.match(line)
            if not found:
                continue  # connect/disconnect and other log lines
            with self._changed:
                self._bytes.extend(bytes.fromhex(found.group(1)))
                self._changed.notify_all()

    def received(self) -> bytes:
        with self._changed:
            return bytes(self._bytes)

    def wait_for(self, count: int, timeout: float = WAIT_SECONDS) -> bytes:
        """The bytes received once there are at least count (fewer after the time-out)."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while len(self._bytes) < count and time.monotonic() < deadline:
                self._changed.wait(deadline - time.monotonic())
            return bytes(self._bytes)

    def stop(self) -> None:
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._reader.join(timeout=WAIT_SECONDS)
        self._process.stdout.close()
        self._process.stderr.close()


@pytest.fixture
def start_printer() -> Iterator:
    """start_printer(*options) starts a virtual printer; all are stopped after the test."""
    started: List[VirtualPrinterProcess] = []

    def start(*options: str) -> VirtualPrinterProcess:
        printer = VirtualPrinterProcess(list(options))
        started.append(printer)
        return printer

    yield start
    for printer in started:
        printer.stop()


@pytest.fixture
def virtual_printer(start_printer) -> VirtualPrinterProcess:
    return start_printer()
