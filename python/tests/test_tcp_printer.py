"""Against the virtual test printer over TCP: bytes on the wire, queries, refusals, callbacks
and closing."""
from __future__ import annotations

import gc
import logging
import os
import queue
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import vkprinter
from conftest import WAIT_SECONDS
from reference import bytes_of, utf16
from vkprinter import ErrorCode, PrinterError, PrintResult

PACKAGE_ROOT = str(Path(__file__).resolve().parents[1])


def _free_port() -> int:
    # Bound and closed again: nothing listens there afterwards.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def test_printer_receives_the_bytes_of_the_c_calls(virtual_printer, tmp_path):
    expected = bytes_of(
        [("Pos_ResetPrinter", ()), ("Pos_SetMultiByteMode", ()), ("Pos_SetMultiByteEncoding", (1,)),
         ("Pos_PrintTextUTF8", (utf16("你好\n"),)), ("Pos_PrintBarcode", (73, b"{BNO.1")),
         ("Pos_PrintQRCode", (6, 2, b"data")), ("Pos_FeedDots", (96,)), ("Pos_FullCutPaper", ())],
        str(tmp_path / "c.bin"))
    with vkprinter.open(virtual_printer.uri) as p:
        p.reset()
        p.text("你好\n")
        p.barcode("code128", "{BNO.1")
        p.qr("data", size=6, level="M")
        p.cut()
    assert virtual_printer.wait_for(len(expected)) == expected


@pytest.mark.parametrize("status, flags", [
    # Row 0: everything fine but the paper still in the exit.
    ("16,12,12,12", ["paper_not_taken"]),
    # Row 1: drawer open, offline with the cover open and no paper, cutter error, paper near end.
    ("1A,32,1A,1E", ["drawer_open", "offline", "paper_out", "cutter_error", "paper_near_end"]),
])
def test_status_has_named_flags(start_printer, status, flags):
    printer = start_printer("--status", status)
    with vkprinter.open(printer.uri) as p:
        got = p.status()
    assert got.raw == tuple(int(b, 16) for b in status.split(","))
    assert got.flags == flags
    assert got.ready == (flags == ["paper_not_taken"])


@pytest.mark.parametrize("raw, flag", [
    # Row n: the one byte that sets the flag, the other bytes as a printer with nothing to say.
    ((0x12, 0x12, 0x12, 0x16), "drawer_open"),
    ((0x1E, 0x12, 0x12, 0x16), "offline"),
    ((0x16, 0x16, 0x12, 0x16), "cover_open"),
    ((0x16, 0x1A, 0x12, 0x16), "feed_button_pressed"),
    ((0x16, 0x32, 0x12, 0x16), "paper_out"),
    ((0x16, 0x52, 0x12, 0x16), "error"),
    ((0x16, 0x12, 0x1A, 0x16), "cutter_error"),
    ((0x16, 0x12, 0x32, 0x16), "unrecoverable_error"),
    ((0x16, 0x12, 0x52, 0x16), "temperature_or_voltage_out_of_range"),
    ((0x16, 0x12, 0x12, 0x1E), "paper_near_end"),
    ((0x16, 0x12, 0x12, 0x12), "paper_not_taken"),
])
def test_each_status_flag_reads_its_bit(raw, flag):
    value = raw[0] | raw[1] << 8 | raw[2] << 16 | raw[3] << 24
    status = vkprinter.Status.from_value(value)
    assert status.flags == [flag]
    assert status.value == value


def test_status_value_with_the_top_bit_set_reads_back_unsigned():
    # The library returns the four bytes as a signed int: negative when byte 3 has bit 7.
    signed = int.from_bytes(bytes([0x16, 0x12, 0x12, 0x96]), "little", signed=True)
    assert signed < 0
    assert vkprinter.Status.from_value(signed).raw == (0x16, 0x12, 0x12, 0x96)


def test_buffer_and_print_result_queries(start_printer):
    answering = start_printer("--result", "not-printed")
    with vkprinter.open(answering.uri) as p:
        assert p.buffer_empty() is True
        assert p.print_result() is PrintResult.NOT_PRINTED
    printed = start_printer()
    with vkprinter.open(printed.uri) as p:
        assert p.print_result() is PrintResult.PRINTED


def test_silent_printer_is_busy_and_gives_no_status(start_printer):
    silent = start_printer("--silent")
    with vkprinter.open(silent.uri) as p:
        assert p.buffer_empty(timeout=0.5) is False
        assert p.print_result(timeout=0.5) is PrintResult.NO_ANSWER
        with pytest.raises(PrinterError) as raised:
            p.status(timeout=0.5)
    assert raised.value.call == "Pos_QueryPrinterStatus"
    if vkprinter.has_last_error():
        assert raised.value.code in (ErrorCode.NO_REPLY, ErrorCode.TIMED_OUT)


def test_refused_port_raises_with_a_reason():
    port = _free_port()
    with pytest.raises(PrinterError) as raised:
        vkprinter.open(f"tcp://127.0.0.1:{port}", timeout=3)
    error = raised.value
    assert error.call == "Port_OpenTcp"
    assert str(error).startswith(f"cannot open tcp://127.0.0.1:{port}: ")
    assert error.reason
    if vkprinter.has_last_error():
        assert error.code == ErrorCode.CONNECTION_REFUSED
    else:
        assert error.code is None and "no reason" in error.reason


def test_unopenable_file_raises_with_a_reason(tmp_path):
    with pytest.raises(PrinterError) as raised:
        vkprinter.open_file(str(tmp_path / "missing-folder" / "out.bin"))
    assert raised.value.call == "Port_OpenFile"
    if vkprinter.has_last_error():
        assert raised.value.code == ErrorCode.NOT_FOUND


def test_received_callback_gets_the_answers(start_printer):
    printer = start_printer("--status", "16,12,12,12")
    received: "queue.Queue[bytes]" = queue.Queue()
    threads = set()

    def on_received(data: bytes) -> None:
        threads.add(threading.get_ident())
        received.put(data)

    with vkprinter.open(printer.uri) as p:
        p.on_received(on_received)
        p.status()
        collected = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while len(collected) < 4 and time.monotonic() < deadline:
            try:
                collected += received.get(timeout=0.2)
            except queue.Empty:
                pass
        p.on_received(None)
        p.status()
    assert collected == bytes([0x16, 0x12, 0x12, 0x12])
    assert threading.get_ident() not in threads  # delivered on the library's reader thread
    assert received.empty()  # nothing after the callback was removed


def test_closed_callback_fires_once_and_closing_twice_is_harmless(virtual_printer):
    calls = []
    p = vkprinter.open(virtual_printer.uri)
    p.on_closed(lambda: calls.append(threading.get_ident()))
    assert not p.closed
    p.close()
    p.close()
    assert calls == [threading.get_ident()]  # on the closing thread, during close()
    assert p.closed
    with pytest.raises(PrinterError) as raised:
        p.feed()
    assert raised.value.code == ErrorCode.INVALID_HANDLE


def test_closed_callback_reports_a_printer_that_went_away(virtual_printer):
    ended = threading.Event()
    with vkprinter.open(virtual_printer.uri) as p:
        p.on_closed(ended.set)
        virtual_printer.stop()
        assert ended.wait(WAIT_SECONDS)
        assert p.closed
        with pytest.raises(PrinterError):
            p.feed()
    # The with block's close after the peer's is harmless; the callback stays at one call.


def test_closed_callback_may_call_close(virtual_printer):
    p = vkprinter.open(virtual_printer.uri)
    p.on_closed(p.close)
    closer = threading.Thread(target=p.close)
    closer.start()
    closer.join(WAIT_SECONDS)
    assert not closer.is_alive()
    assert p.closed


def test_closing_from_the_callbacks_of_a_printer_that_went_away(virtual_printer):
    # The closed callback of a dropped connection runs on a library thread, where the library
    # itself must not be asked to close: close() hands that to a thread of its own.
    p = vkprinter.open(virtual_printer.uri)
    ended = threading.Event()

    def close_and_tell() -> None:
        p.close()
        ended.set()

    p.on_closed(close_and_tell)
    virtual_printer.stop()
    assert ended.wait(WAIT_SECONDS)
    assert p.closed and p.handle is None


def test_closing_from_the_received_callback(start_printer):
    printer = start_printer("--status", "16,12,12,12")
    p = vkprinter.open(printer.uri)
    closed = threading.Event()
    p.on_closed(closed.set)
    p.on_received(lambda data: p.close())
    p.write(b"\x10\x04\x01")  # the printer answers with one status byte
    assert closed.wait(WAIT_SECONDS)
    assert p.closed


def test_callback_exceptions_are_logged_not_raised(virtual_printer, caplog):
    def broken(_data: bytes) -> None:
        raise RuntimeError("callback fault")

    with caplog.at_level(logging.ERROR, logger="vkprinter"):
        with vkprinter.open(virtual_printer.uri) as p:
            p.on_received(broken)
            assert p.status().raw  # the query itself still works
            deadline = time.monotonic() + WAIT_SECONDS
            while "callback fault" not in caplog.text and time.monotonic() < deadline:
                time.sleep(0.05)
    assert "callback fault" in caplog.text


def test_forgotten_printer_closes_and_its_callbacks_stay_safe(virtual_printer):
    fired = threading.Event()
    p = vkprinter.open(virtual_printer.uri)
    p.on_received(lambda data: None)
    p.on_closed(fired.set)
    del p
    gc.collect()  # closes the port, as a forgotten file is closed
    # The virtual printer serves one connection at a time: it answers the next one only
    # because the forgotten one was closed.
    with vkprinter.open(virtual_printer.uri) as again:
        assert again.status(timeout=WAIT_SECONDS).raw
    assert fired.is_set()


def test_ports_left_open_are_closed_at_interpreter_exit(virtual_printer):
    # Callbacks must not reach an interpreter that is shutting down: the ports close first.
    script = (
        "import sys, vkprinter\n"
        f"p = vkprinter.open({virtual_printer.uri!r})\n"
        "p.on_received(lambda data: None)\n"
        "p.on_closed(lambda: print('closed', flush=True))\n"
        "p.feed(1)\n"
    )
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=WAIT_SECONDS, env={**os.environ, "PYTHONPATH": PACKAGE_ROOT})
    assert result.returncode == 0, result.stderr
    assert result.stdout == "closed\n"
    assert virtual_printer.wait_for(3) == b"\x1b\x64\x01"


def _job_with_status_requests(size: int, seed: int) -> bytes:
    # Printable filler with DLE EOT 1 every 50 kB and at the very end: the printer answers
    # while the job streams and as it ends, and nobody reads its answers.
    job = bytearray((0x20 + (i * 7 + seed) % 0x5F) for i in range(size))
    for at in list(range(50000, size - 3, 50000)) + [size - 3]:
        job[at:at + 3] = b"\x10\x04\x01"
    return bytes(job)


def test_jobs_arrive_whole_although_the_printer_talks_back(virtual_printer):
    expected = b""
    for seed in range(5):
        job = _job_with_status_requests(300 * 1024, seed)
        with vkprinter.open(virtual_printer.uri) as p:
            p.write(job, timeout=10)
        expected += job
        # Each close finished the job before the with block ended.
        assert len(virtual_printer.wait_for(len(expected))) == len(expected)
    assert virtual_printer.received() == expected


def test_close_raises_when_the_printer_did_not_take_the_job(start_printer):
    printer = start_printer("--stop-reading-after", "100000", "--quiet")
    p = vkprinter.open(printer.uri)
    p.write(_job_with_status_requests(300 * 1024, 1), timeout=10)  # fits the system's buffers
    with pytest.raises(PrinterError) as raised:
        p.close()
    assert raised.value.code == ErrorCode.WRITE_INCOMPLETE
    assert "did not take the last" in str(raised.value)
    assert p.closed
    p.close()  # a second close does nothing
