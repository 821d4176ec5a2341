"""sepflash.SweepPoints, the points of a sweep or a grid with the study's doubts."""

from __future__ import annotations

__all__ = ["SweepPoints"]


class SweepPoints(list):
    """The points of a sweep or a grid, a list of SweepPoint in sweep order, indexed,
    counted and iterated as any list; warnings holds what makes the sweep's optima
    doubtful (a swept last stage, an optimum at an end of a range, an optimum whose
    result has a warning), as sepflash.Warning objects of the study."""

    def __init__(self, points=(), warnings=()):
        super().__init__(points)
        self.warnings = tuple(warnings)

    def __reduce__(self):
        return (SweepPoints, (list(self), self.warnings))

    def __repr__(self):
        return f"SweepPoints({list.__repr__(self)}, warnings={self.warnings!r})"

    def __eq__(self, other):
        if isinstance(other, SweepPoints):
            return list.__eq__(self, other) and self.warnings == other.warnings
        return list.__eq__(self, other)

    __hash__ = None


SweepPoints.__module__ = "sepflash"
