"""Error codes of the library and the exception that carries them."""
from __future__ import annotations

import enum
from typing import Optional

from . import _library


class ErrorCode(enum.IntEnum):
    """Why a call failed: the library's VK_ERR_* codes."""

    NONE = 0
    INVALID_ARGUMENT = 1
    INVALID_HANDLE = 2
    TOO_MANY_HANDLES = 3
    NOT_FOUND = 4
    PERMISSION_DENIED = 5
    BUSY = 6
    SETTING_NOT_SUPPORTED = 7
    CONNECTION_REFUSED = 8
    TIMED_OUT = 9
    UNREACHABLE = 10
    HOST_UNKNOWN = 11
    CONNECTION_CLOSED = 12
    SPOOLER_NOT_RUNNING = 13
    QUEUE_UNKNOWN = 14
    QUEUE_NOT_ACCEPTING = 15
    WRITE_INCOMPLETE = 16
    NO_REPLY = 17
    IO = 18
    NOT_SUPPORTED = 19
    CANCELLED = 20
    OUTCOME_UNKNOWN = 21
    ENCODING = 22
    OUT_OF_MEMORY = 23


class PrinterError(Exception):
    """A call into the library failed.

    Attributes:
        code: the ErrorCode the library gave, or None when this library cannot say why.
        reason: the library's sentence (or a general one when it cannot say why).
        call: the name of the C call that failed (for a look into the library's reference;
            the message itself names the method you called, e.g. "text() on tcp://...").
    """

    def __init__(self, context: str, code: Optional[ErrorCode], reason: str, call: str = ""):
        super().__init__(f"{context}: {reason}" if context else reason)
        self.context = context
        self.code = code
        self.reason = reason
        self.call = call


def has_last_error() -> bool:
    """True when the loaded library tells why a call failed."""
    return _library.optional_call("Port_GetLastError") is not None


def last_error(call: str, fallback_code: Optional[ErrorCode] = None,
               fallback_reason: Optional[str] = None):
    """The calling thread's last error as (code, sentence).

    Must run on the thread that made the failing call, right after it: the library keeps the
    error per thread and the next call there may replace it.
    """
    get_code = _library.optional_call("Port_GetLastError")
    get_text = _library.optional_call("Port_GetLastErrorText")
    if get_code is not None:
        value = get_code()
        text = get_text() if get_text is not None else None
        if value != ErrorCode.NONE:
            try:
                code: Optional[ErrorCode] = ErrorCode(value)
            except ValueError:
                code = None
            sentence = text.decode("utf-8", "replace") if text else f"the library gives no reason (code {value})"
            return code, sentence
    return fallback_code, fallback_reason or "the library gives no reason"


def failure(context: str, call: str, fallback_code: Optional[ErrorCode] = None,
            fallback_reason: Optional[str] = None) -> PrinterError:
    """A PrinterError for the call that just failed on this thread."""
    code, reason = last_error(call, fallback_code, fallback_reason)
    return PrinterError(context, code, reason, call)
