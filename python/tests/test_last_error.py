"""The switch between the library's own reasons and the general sentence of a library that
has no Port_GetLastError. The library's two calls are stood in for here; the suites against
the real library check the codes whenever it exports them."""
from __future__ import annotations

import pytest

import vkprinter
from vkprinter import ErrorCode, errors


def _library_with(code, text):
    calls = {"Port_GetLastError": lambda: code, "Port_GetLastErrorText": lambda: text}
    return lambda name: calls.get(name)


@pytest.mark.parametrize("code, text, expected_code, expected_reason", [
    # Row 0: the library's code and its UTF-8 sentence.
    (8, "cannot connect to 10.0.0.9:9100: connection refused".encode(), ErrorCode.CONNECTION_REFUSED,
     "cannot connect to 10.0.0.9:9100: connection refused"),
    # Row 1: a sentence that is not valid UTF-8 still reads.
    (22, b"GBK has no \xff", ErrorCode.ENCODING, "GBK has no \ufffd"),
    # Row 2: a code this package does not know yet is kept out of the enum.
    (99, b"something new", None, "something new"),
    # Row 3: nothing recorded: the general sentence and the caller's code.
    (0, b"", ErrorCode.IO, "the library gives no reason"),
])
def test_reason_comes_from_the_library(monkeypatch, code, text, expected_code, expected_reason):
    monkeypatch.setattr(errors._library, "optional_call", _library_with(code, text))
    error = errors.failure("Pos_FeedLines on file:x", "Pos_FeedLines", ErrorCode.IO)
    assert (error.code, error.reason, error.call) == (expected_code, expected_reason,
                                                      "Pos_FeedLines")
    assert str(error) == f"Pos_FeedLines on file:x: {expected_reason}"


def test_without_the_calls_the_sentence_is_general(monkeypatch):
    monkeypatch.setattr(errors._library, "optional_call", lambda name: None)
    assert not vkprinter.has_last_error()
    error = errors.failure("cannot open tcp://h:1", "Port_OpenTcp")
    assert error.code is None
    assert str(error) == "cannot open tcp://h:1: the library gives no reason"


def test_codes_are_the_librarys_numbers():
    assert [(code.name, code.value) for code in ErrorCode][:3] == [
        ("NONE", 0), ("INVALID_ARGUMENT", 1), ("INVALID_HANDLE", 2)]
    assert ErrorCode.OUT_OF_MEMORY == 23 and len(ErrorCode) == 24
