"""The printer's four status bytes with named flags."""
from __future__ import annotations

import enum
from dataclasses import dataclass
from typing import List, Tuple


@dataclass(frozen=True)
class Status:
    """Answers to the four real-time status requests (DLE EOT 1 to 4).

    raw holds the four bytes in request order: printer, offline cause, error cause, paper.
    """

    raw: Tuple[int, int, int, int]

    @classmethod
    def from_value(cls, value: int) -> "Status":
        """From the library's status value (first answer in the lowest byte)."""
        value &= 0xFFFFFFFF
        return cls(tuple((value >> (8 * i)) & 0xFF for i in range(4)))  # type: ignore[arg-type]

    @property
    def value(self) -> int:
        """The four bytes as one unsigned number, first answer in the lowest byte."""
        return sum(byte << (8 * i) for i, byte in enumerate(self.raw))

    # Byte 0: printer status.
    @property
    def drawer_open(self) -> bool:
        """The drawer is open (its sensor's level; some drawers report it the other way round)."""
        return not self.raw[0] & 0x04

    @property
    def offline(self) -> bool:
        """The printer is offline: it prints nothing until the cause is gone."""
        return bool(self.raw[0] & 0x08)

    # Byte 1: why the printer is offline.
    @property
    def cover_open(self) -> bool:
        """The cover (paper compartment) is open."""
        return bool(self.raw[1] & 0x04)

    @property
    def feed_button_pressed(self) -> bool:
        """The feed button is held down."""
        return bool(self.raw[1] & 0x08)

    @property
    def paper_out(self) -> bool:
        """The paper has run out (printing stopped)."""
        return bool(self.raw[1] & 0x20)

    @property
    def error(self) -> bool:
        """An error stopped the printer (see cutter_error and the others)."""
        return bool(self.raw[1] & 0x40)

    # Byte 2: the error's cause.
    @property
    def cutter_error(self) -> bool:
        """The cutter is jammed or failed."""
        return bool(self.raw[2] & 0x08)

    @property
    def unrecoverable_error(self) -> bool:
        """An error that needs the printer switched off and on."""
        return bool(self.raw[2] & 0x20)

    @property
    def temperature_or_voltage_out_of_range(self) -> bool:
        """The print head is too hot or the supply voltage out of range (it recovers by itself)."""
        return bool(self.raw[2] & 0x40)

    # Byte 3: paper sensors.
    @property
    def paper_near_end(self) -> bool:
        """The paper roll is nearly used up (printing goes on)."""
        return self.raw[3] & 0x0C == 0x0C

    @property
    def paper_not_taken(self) -> bool:
        """The printed paper is still in the exit."""
        return not self.raw[3] & 0x04

    FLAGS = ("drawer_open", "offline", "cover_open", "feed_button_pressed", "paper_out",
             "error", "cutter_error", "unrecoverable_error",
             "temperature_or_voltage_out_of_range", "paper_near_end", "paper_not_taken")

    @property
    def flags(self) -> List[str]:
        """Names of the flags that are set."""
        return [name for name in self.FLAGS if getattr(self, name)]

    @property
    def ready(self) -> bool:
        """Online with paper and no error (the drawer and the paper exit do not count)."""
        return not (self.offline or self.cover_open or self.paper_out or self.error
                    or self.cutter_error or self.unrecoverable_error
                    or self.temperature_or_voltage_out_of_range)

    def __str__(self) -> str:
        hexbytes = " ".join(f"{b:02X}" for b in self.raw)
        return f"{hexbytes} ({', '.join(self.flags) or 'no flags'})"


class PrintResult(enum.IntEnum):
    """What the printer said about the last ticket."""

    PRINTED = 0
    NOT_PRINTED = -103  # the printer answered: not printed (out of paper, mostly)
    OFFLINE = -102      # a real-time status byte said the printer is offline
    NO_ANSWER = -4      # no matching answer in time
