"""sepflash.FatalError, the one way a case fails."""

from __future__ import annotations

__all__ = ["FatalError"]


class FatalError(Exception):
    """A fault that ends a case: an answer that cannot be read, answers that end too
    soon, or a fault of the single-precision arithmetic (a division by zero, an
    overflow, a power that has no real value).

    The attributes are what the sepflash program's error report shows:

    message  the report's message, e.g. "Data format error in file USER" or
             "REAL divide by zero " (the arithmetic faults' messages end in a blank)
    code     the report's error code, e.g. 1236 for an answer that is no number,
             1298 for the end of the answers, 2100 for a division by zero
    status   the report's status: the kind of an input error (14: data format),
             0 for a fault of the arithmetic
    context  where in the calculation the fault arose, and why that may be, for a
             person; empty where nothing is known, and never part of the report

    str(error) is the message. An instance pickles and copies by its arguments.
    """

    def __init__(self, message: str, code: int, status: int, context: str = "") -> None:
        super().__init__(message, code, status, context)
        self.message = message
        self.code = code
        self.status = status
        self.context = context

    def __str__(self) -> str:
        return self.message

    def __repr__(self) -> str:
        return f"FatalError({self.message!r}, code={self.code}, status={self.status})"


FatalError.__module__ = "sepflash"
