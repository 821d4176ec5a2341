"""Cases and their figures as pandas DataFrames: a row a case, a column a field or a figure, named
by the library's schema, so that a frame of 100 000 cases runs at the speed of the batch tool.

pandas is imported when a frame is first made or read, not with the package.
"""

from __future__ import annotations

import difflib
import inspect
import os
from typing import TYPE_CHECKING, Iterable, Sequence, Union

from . import _sepflash

if TYPE_CHECKING:
    import pandas

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The output's cells, by the kind the engine gives each column.
_REAL, _INTEGER, _FLAG, _NULLABLE_INTEGER, _TEXT = range(5)

_FIGURE_WORDS = tuple(word for word, _of_result, _doc in _sepflash._figure_keywords())


def _pandas():
    import numpy
    import pandas

    return numpy, pandas


def _field_names() -> tuple:
    return tuple(field.name for field in _sepflash.case_fields())


def _wanted(figures: dict) -> list:
    unknown = sorted(set(figures) - set(_FIGURE_WORDS))
    if unknown:
        raise TypeError(f"unexpected keyword argument {unknown[0]!r}; the figures are asked for "
                        f"by {', '.join(_FIGURE_WORDS)}")
    return [word for word in _FIGURE_WORDS if figures.get(word)]


def _frame_of(columns: list, index=None) -> "pandas.DataFrame":
    numpy, pandas = _pandas()
    data = {}
    for name, values, kind in columns:
        if kind == _NULLABLE_INTEGER:
            data[name] = pandas.arrays.IntegerArray(*values)
        elif kind == _TEXT:
            data[name] = numpy.array(values, dtype=object)
        else:
            data[name] = values
    return pandas.DataFrame(data, index=index)


def _close_names(name: str, names: Sequence[str]) -> str:
    close = difflib.get_close_matches(name, names, n=1)
    return f"{name!r} (did you mean {close[0]!r}?)" if close else repr(name)


def _columns_of(frame: "pandas.DataFrame", what: str) -> tuple:
    """The frame's case fields as float arrays in the fields' order, and the cells that are no
    number, by (row, field). The stages' columns past every row's stage count may be left out."""
    numpy, pandas = _pandas()
    if not isinstance(frame, pandas.DataFrame):
        raise TypeError(f"{what} takes a pandas DataFrame of cases, not {type(frame).__name__}")
    fields = _sepflash.case_fields()
    names = [field.name for field in fields]
    given = list(frame.columns)
    twice = sorted({str(c) for c in given if given.count(c) > 1})
    if twice:
        raise ValueError(f"{what}: the frame has more than one column {', '.join(twice)}")
    extra = [c for c in given if not isinstance(c, str) or c not in names]
    counts = (pandas.to_numeric(frame["stage_count"], errors="coerce")
              if "stage_count" in frame.columns else None)
    most = 0
    if counts is not None and len(counts) and counts.notna().any():
        most = int(min(max(counts.max(), 0), _sepflash.MAX_STAGES))
    missing = [f.name for f in fields
               if f.name not in frame.columns and (f.stage == 0 or f.stage <= most)]
    if extra or missing:
        parts = []
        if missing:
            parts.append("it lacks " + ", ".join(missing))
        if extra:
            parts.append("these are no case fields: "
                         + ", ".join(_close_names(str(c), names) for c in extra))
        raise ValueError(
            f"{what}: a frame of cases has a column for each field of the case, named as "
            f"sepflash.case_fields() names them (the stages' past every row's stage_count may "
            f"be left out); {'; '.join(parts)}")
    arrays: list = []
    refused: dict = {}
    for field, name in enumerate(names):
        if name not in frame.columns:
            arrays.append(None)
            continue
        column = frame[name]
        if column.dtype.kind in "iuf":
            values = column.to_numpy(dtype="float64", na_value=numpy.nan)
        else:
            numbers = pandas.to_numeric(column, errors="coerce")
            for row in numpy.flatnonzero((numbers.isna() & column.notna()).to_numpy()):
                refused[int(row), field] = f"{name}: {column.iloc[row]!r} is not a number"
            values = numbers.to_numpy(dtype="float64", na_value=numpy.nan)
        arrays.append(numpy.ascontiguousarray(values))
    return arrays, refused


def _signature(keywords: Iterable[str], leading: Sequence[inspect.Parameter],
               trailing: Sequence[inspect.Parameter] = ()) -> inspect.Signature:
    keyword = inspect.Parameter.KEYWORD_ONLY
    return inspect.Signature(
        [*leading, *(inspect.Parameter(w, keyword, default=False) for w in keywords), *trailing])


def run_frame(frame: "pandas.DataFrame", *, units: str = "field", jobs: int = 0,
              **figures: bool) -> "pandas.DataFrame":
    """Runs every row of a frame of cases, on all cores, and returns the figures as a frame.

    frame has one row per case and a column for each field of the case,
    named as case_fields() names them: methane, ..., heptanes_plus,
    heptanes_plus_specific_gravity, heptanes_plus_molecular_weight,
    stage_count, stage_1_pressure, stage_1_temperature, ...,
    reservoir_pressure, ..., standard_temperature, in field units (a frame of
    case_frame, or a spreadsheet's). The stages' columns past every row's
    stage_count may be left out, and a row's cells past its own stage_count
    are not read (empty in case_frame). Each value is rounded once to the
    nearest single, as an answer's would be.

    The result has the frame's index and the batch tool's CSV columns but
    case, in its order and with its values as pandas reads them back:
    status ("ok" or "error"), code (a nullable Int64), message, the figures
    (float64, NaN where the batch leaves a cell empty), warnings (one a
    line), error_line and error_text (always empty: a frame has no answer
    lines), the figures asked for, those converted into units, and
    warning_codes. A row's warnings are those of its case as the frame holds
    it. A row that cannot run is a row with its status and message (a cell
    that is no number, a stage count above 10 or not whole, a fault of the
    method); columns missing, misnamed or not case fields raise ValueError
    naming them. The keywords stage_figures, tvp, pb, vl4 ask for the figures
    as run's do (the stages' figures are stage_frame's).
    """
    words = _wanted(figures)
    arrays, refused = _columns_of(frame, "run_frame")
    columns = _sepflash._run_columns(arrays, len(frame), refused, words, units, jobs, False)
    return _frame_of(columns, index=frame.index.copy())


def run_frame_meta(*, units: str = "field", jobs: int = 0,
                   **figures: bool) -> "pandas.DataFrame":
    """The empty frame run_frame gives for these options, its columns and their types: Dask's
    meta= for ddf.map_partitions(sepflash.run_frame, ...), which then runs no dummy
    partition."""
    del jobs  # the columns do not depend on it: taken so that the options pass through
    _numpy, pandas = _pandas()
    frame = pandas.DataFrame({name: pandas.Series(dtype="float64") for name in _field_names()})
    return run_frame(frame, units=units, **figures)


def stage_frame(frame: "pandas.DataFrame", *, units: str = "field",
                jobs: int = 0) -> "pandas.DataFrame":
    """Each stage of every row that runs, as the batch tool's --stages file has them: a row per
    case and stage, with columns case (the frame's index label of the case's row), stage
    (from 1), then the stages' figures with each stage's cumulative gas-oil ratio, liquid
    density and shrinkage factor, and with units the converted ones. A row that cannot run
    has no stages here; run_frame says why."""
    arrays, refused = _columns_of(frame, "stage_frame")
    columns = _sepflash._run_columns(arrays, len(frame), refused, [], units, jobs, True)
    _, rows, _ = columns[0]
    stages = _frame_of(columns[1:])
    stages.insert(0, "case", frame.index.take(rows))
    return stages


def case_frame(cases: "Sequence[_sepflash.Case | Path]") -> "pandas.DataFrame":
    """A frame of the cases, a row each, with a column for each of case_fields() (run_frame's
    input): a stage count as an integer, a stage's cells past the case's stage_count empty
    (NaN), every other value the single the case holds. cases is a sequence of Case, or of
    case-file paths read as read_case_file reads them; the index is then the paths (named
    "case"), and otherwise 0, 1, ...."""
    _numpy, pandas = _pandas()
    items = list(cases)
    index = None
    if items and not all(isinstance(item, _sepflash.Case) for item in items):
        from . import read_case_file

        index = pandas.Index([os.fsdecode(os.fspath(item)) for item in items], name="case")
        items = [item if isinstance(item, _sepflash.Case) else read_case_file(item)
                 for item in items]
    return pandas.DataFrame(dict(_sepflash._case_columns(items)), index=index)


def cases_of_frame(frame: "pandas.DataFrame") -> "list[_sepflash.Case]":
    """The Case of each row of a frame of cases (case_frame's inverse): the cells read as
    run_frame reads them. A row that holds no case raises ValueError naming its index label
    and why; the columns as run_frame's do."""
    arrays, refused = _columns_of(frame, "cases_of_frame")
    cases, row, why = _sepflash._cases_of_columns(arrays, len(frame), refused)
    if cases is None:
        raise ValueError(f"cases_of_frame: row {frame.index[row]!r}: {why}")
    return cases


def run_files(paths: Sequence[Path], *, units: str = "field", jobs: int = 0,
              **figures: bool) -> "pandas.DataFrame":
    """Runs case files as the batch tool runs them, on all cores, and returns its CSV as pandas
    reads it back: a row per path in order, case (the path as given) first, then run_frame's
    columns, here with the reader's warnings and each unreadable answer's error_line and
    error_text. A file that cannot be read is a row with its reason as its message."""
    _numpy, pandas = _pandas()
    words = _wanted(figures)
    names = [os.fspath(path) for path in paths]
    columns = _sepflash._run_files([os.fsencode(n) for n in names], words, units, jobs, False)
    rows = _frame_of(columns)
    rows.insert(0, "case", pandas.array([os.fsdecode(n) for n in names], dtype=object))
    return rows


# help() and inspect show the figure keywords as run's, from the figure table's words.
_KEYWORD = inspect.Parameter.KEYWORD_ONLY
run_frame.__signature__ = _signature(  # type: ignore[attr-defined]
    _FIGURE_WORDS,
    [inspect.Parameter("frame", inspect.Parameter.POSITIONAL_OR_KEYWORD),
     inspect.Parameter("units", _KEYWORD, default="field")],
    [inspect.Parameter("jobs", _KEYWORD, default=0)])
run_frame_meta.__signature__ = _signature(  # type: ignore[attr-defined]
    _FIGURE_WORDS, [inspect.Parameter("units", _KEYWORD, default="field")],
    [inspect.Parameter("jobs", _KEYWORD, default=0)])
run_files.__signature__ = _signature(  # type: ignore[attr-defined]
    _FIGURE_WORDS,
    [inspect.Parameter("paths", inspect.Parameter.POSITIONAL_OR_KEYWORD),
     inspect.Parameter("units", _KEYWORD, default="field")],
    [inspect.Parameter("jobs", _KEYWORD, default=0)])

__all__ = ["case_frame", "cases_of_frame", "run_files", "run_frame", "run_frame_meta",
           "stage_frame"]
