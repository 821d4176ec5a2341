"""sepflash.SweepPoints, the points of a sweep or a grid with the study's doubts and what its
plot needs."""

from __future__ import annotations

__all__ = ["SweepPoints"]


class SweepPoints(list):
    """The points of a sweep or a grid, a list of SweepPoint in sweep order, indexed,
    counted and iterated as any list, with what the study says beside them:

    warnings         what makes the sweep's optima doubtful (a swept last stage, an
                     optimum at an end of a range, an optimum whose result has a
                     warning), as sepflash.Warning objects of the study
    vary             "pressure" or "temperature", what the sweep moved
    ranges           each swept stage as (stage, start, stop, points), the defaults
                     filled in: one for a sweep, two for a grid (the outer first)
    case_values      the swept stages' own values in the case, in that order
    highest_gravity  the point of the highest stock tank oil gravity, and
    lowest_fvf       that of the lowest oil formation volume factor, among those
                     without a fault (of equal values the first), each a point of the
                     list; None when every point met a fault
    case_result      the case as entered, run as run runs it with the same figures: its
                     Result, or the FatalError its train met

    svg() is the plot sepflash-sweep --svg draws of the same sweep, byte for byte, and
    Jupyter shows it. Points made otherwise than by sweep and grid (or pickled by 1.5)
    carry no ranges and have no plot.
    """

    def __init__(self, points=(), warnings=(), vary="pressure", ranges=(), case_values=(),
                 highest_gravity=None, lowest_fvf=None, case_result=None):
        super().__init__(points)
        self.warnings = tuple(warnings)
        self.vary = vary
        self.ranges = tuple(tuple(r) for r in ranges)
        self.case_values = tuple(case_values)
        self.highest_gravity = highest_gravity
        self.lowest_fvf = lowest_fvf
        self.case_result = case_result

    def _study(self) -> tuple:
        return (self.warnings, self.vary, self.ranges, self.case_values, self.highest_gravity,
                self.lowest_fvf, self.case_result)

    def svg(self) -> str:
        """The plot as the text of an SVG document, 800 by 600: of a sweep, three panels
        (stock tank oil gravity, oil formation volume factor, gas-oil ratio) over the swept
        value; of a grid, a contour map of the gravity over both stages' values. The optima
        are marked by the elements of ids optimum-gravity and optimum-fvf, the case by class
        case. Raises ValueError for points that carry no ranges."""
        from ._sepflash import _study_svg  # pylint: disable=import-outside-toplevel

        return _study_svg(self)

    def _repr_svg_(self):
        """The plot, for Jupyter; None for points without one."""
        return self.svg() if self.ranges else None

    def __reduce__(self):
        return (SweepPoints, (list(self), *self._study()))

    def __repr__(self):
        return (f"SweepPoints({list.__repr__(self)}, warnings={self.warnings!r}, "
                f"vary={self.vary!r}, ranges={self.ranges!r}, case_values={self.case_values!r})")

    def __eq__(self, other):
        if isinstance(other, SweepPoints):
            return list.__eq__(self, other) and self._study() == other._study()
        return list.__eq__(self, other)

    __hash__ = None


SweepPoints.__module__ = "sepflash"
