"""Gas-oil separator flash calculations, exact in IEEE single precision.

Read a case (the answers of the sepflash program's dialogue), run the
separator train, and read its answers, compositions and stages, or format
the program's report file byte for byte::

    import sepflash

    case = sepflash.read_case_file("worked.case")
    result = sepflash.run(case)
    print(result.oil_formation_volume_factor, "bbl/STB")
    case.stage_pressure = (300.0, 14.7)  # one value per stage
    results = sepflash.run_many([case, sepflash.read_case_file("heavy_oil.case")])
    sepflash.write_case_file(case, "lower.case")

Every float is the exact single-precision value the engine computed, held in
a Python float: the very bits the sepflash program prints from. Field
units: psia, deg F, bbl/STB, SCF/STB, BTU/SCF, lb/ft3; beside them, the
figures in each other unit system of unit_systems, named for their unit
(gas_oil_ratio_sm3_sm3, pressure_bara, ...), converted in double by the
library and rounded to the nearest single, the digits the batch and sweep
tools write. run(case, stage_figures=True, tvp=True, pb=True, vl4=True) adds
each stage's cumulative gas-oil ratio, liquid density and shrinkage factor,
the stock tank oil's true vapour pressure and its vapour pressure at V/L = 4,
and the reservoir fluid's bubble point. result.figures("metric") gives the
figures as the tools' CSV columns have them, a dict in their order.

The studies of sepflash-sweep, bit for bit and on every core::

    points = sepflash.sweep(case, 1, 20.0, 1000.0, 50)  # stage 1's pressure
    table = sepflash.grid(case, (1, None, None, 21), (2, 14.7, 100.0, 11))
    best = sepflash.optimize(case, objective="api", max_tvp=10.0)
    print(best.case.stage_pressure[:2], best.result.stock_tank_oil_gravity)

sweep and grid give a SweepPoint for each point (its stage_values, its
result or its error); optimize an Optimum (the case at the optimum and its
result). And the fit of sepflash-fit, to a tests file's text or path::

    tuned = sepflash.fit(case, pathlib.Path("separator-tests.csv"))
    print(tuned.molecular_weight, tuned.objective_after)
    sepflash.write_case_file(tuned.case, "tuned.case")
"""

import functools as _functools
import os as _os  # the annotations name it

from ._errors import FatalError
from ._frames import case_frame, cases_of_frame, run_files, run_frame, run_frame_meta, stage_frame
from ._points import SweepPoints
from ._sepflash import (
    COMPONENT_COUNT,
    MAX_STAGES,
    Case,
    CaseField,
    FigureRow,
    Fit,
    FitFigure,
    Optimum,
    Result,
    Stage,
    SweepPoint,
    Warning,
    __version__,
    bubble_point_residual,
    case_fields,
    component_names,
    figures,
    fit,
    grid,
    optimize,
    read_case,
    results_report,
    run,
    run_many,
    sweep,
    unit_systems,
    warning_codes,
)

__all__ = [
    "COMPONENT_COUNT",
    "MAX_STAGES",
    "Case",
    "CaseField",
    "FatalError",
    "FigureRow",
    "Fit",
    "FitFigure",
    "Optimum",
    "Result",
    "Stage",
    "SweepPoint",
    "SweepPoints",
    "Warning",
    "__version__",
    "bubble_point_residual",
    "case_fields",
    "case_frame",
    "cases_of_frame",
    "component_names",
    "figures",
    "fit",
    "grid",
    "optimize",
    "read_case",
    "read_case_file",
    "results_report",
    "run",
    "run_files",
    "run_frame",
    "run_frame_meta",
    "run_many",
    "stage_frame",
    "sweep",
    "unit_systems",
    "warning_codes",
    "write_case_file",
]

# Shown, and pickled, under the package's name rather than the extension's.
for _class in (Case, Fit, FitFigure, Optimum, Result, Stage, SweepPoint, Warning):
    _class.__module__ = __name__
del _class


def _by_reference(compiled):
    """The compiled function as a function of the package's own: a compiled function pickles
    by its capsule, which nothing can pickle, so that Pool().map(sepflash.run, cases) and
    Dask's client.map(sepflash.run, cases) failed; a function of the package pickles by its
    name and unpickles, in any process, to this very function."""

    @_functools.wraps(compiled)
    def call(*args, **kwargs):
        return compiled(*args, **kwargs)

    call.__module__ = __name__
    call.__qualname__ = compiled.__name__
    return call


for _name in ("bubble_point_residual", "case_fields", "figures", "fit", "grid", "optimize",
              "read_case", "results_report", "run", "run_many", "sweep", "warning_codes"):
    globals()[_name] = _by_reference(globals()[_name])
del _name

# The frames' functions, written in Python, shown and pickled as the package's own too.
for _function in (case_frame, cases_of_frame, run_files, run_frame, run_frame_meta, stage_frame):
    _function.__module__ = __name__
del _function


def __dir__() -> "list[str]":
    # The public names alone, for completion and help: not the private modules the package is
    # made of.
    return sorted(__all__)


def read_case_file(path: "str | bytes | _os.PathLike[str] | _os.PathLike[bytes]") -> Case:
    """Reads a case from a case file: its bytes, as read_case reads them.

    A file that cannot be opened raises OSError (FileNotFoundError,
    IsADirectoryError, PermissionError, ...) with the file's name; its
    answers raise FatalError as read_case does.
    """
    with open(path, "rb") as file:
        return read_case(file.read())


def write_case_file(case: Case,
                    path: "str | bytes | _os.PathLike[str] | _os.PathLike[bytes]") -> None:
    """Writes the case to a case file: case.to_answers(), one answer a line, each
    ending in "\\n" on every system, which read_case_file reads back with every
    bit of every field (the slots past stage_count as 0).

    The file is created or replaced; one that cannot be written raises OSError
    with the file's name.
    """
    answers = case.to_answers()
    with open(path, "w", encoding="ascii", newline="\n") as file:
        file.write(answers)


def _let_go(items: list) -> None:
    # The results an interrupted run_many had made, let go by a thread of their own a slice at a
    # time: the interpreter may switch to other threads between two statements, not within one.
    while items:
        del items[-4096:]
