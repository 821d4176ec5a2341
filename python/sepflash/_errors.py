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

    and, where an answer could not be read or used, which one:

    line     its line in the answers, counted from 1 (blank lines too); at the end
             of the answers (1298), the line after the last. None for every other
             fault
    text     that line as the answers hold it, cut to 200 bytes, decoded as UTF-8
             with what is not UTF-8 shown as U+FFFD; "" at the end of the answers.
             None where line is None

    str(error) is the message. Two errors are equal when their type and all six
    attributes are; an instance pickles and copies with all of them.
    """

    def __init__(self, message: str, code: int, status: int, context: str = "", *,
                 line: int | None = None, text: str | None = None) -> None:
        super().__init__(message, code, status, context)
        self.message = message
        self.code = code
        self.status = status
        self.context = context
        self.line = line
        self.text = text

    def __reduce__(self):
        # line and text are keywords, which the arguments pickle does not hold: they come back
        # with the other attributes, as the instance has them now.
        return (type(self), (self.message, self.code, self.status, self.context),
                dict(self.__dict__))

    def _fields(self) -> tuple:
        return (self.message, self.code, self.status, self.context, self.line, self.text)

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self._fields() == other._fields()

    def __hash__(self) -> int:
        return hash((type(self), self._fields()))

    def __str__(self) -> str:
        return self.message

    def __repr__(self) -> str:
        where = "" if self.line is None else f", line={self.line}"
        return f"FatalError({self.message!r}, code={self.code}, status={self.status}{where})"


FatalError.__module__ = "sepflash"
