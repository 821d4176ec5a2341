"""sweep, grid and optimize against sepflash-sweep: the same points in the same order, every
figure the same bits as its CSV."""

from __future__ import annotations

import _thread
import csv
import math
import pickle
import re
import struct
import subprocess
import threading
import time

import pytest

import sepflash
from conftest import EXAMPLES, tool

# The keywords of the figures a study's points work out.
FIGURE_KEYWORDS = ("tvp", "pb", "vl4")
# The CSV's columns that are not figures; the stage columns, named stage_N_..., are neither.
NOT_FIGURES = {"status", "code", "message", "warnings", "tvp_ok"}


def bits(value: float) -> bytes:
    return struct.pack("<f", value)


def same_cell(cell: str, value) -> bool:
    """A cell is the shortest text of its single, which a double read of it rounds back to."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return cell == ""
    return cell != "" and bits(float(cell)) == bits(value)


def run_tool(tmp_path, name: str, args: list[str]) -> tuple[list[dict], str, str]:
    """The tool's CSV rows, its standard output and its standard error."""
    out = tmp_path / "out.csv"
    completed = subprocess.run(
        [tool("SEPFLASH_SWEEP"), *args, "--csv", str(out), "-q", str(EXAMPLES / f"{name}.case")],
        capture_output=True, text=True, timeout=120)
    assert completed.returncode == 0, completed.stderr
    with open(out, newline="", encoding="utf-8") as file:
        return list(csv.DictReader(file)), completed.stdout, completed.stderr


def check_row(row: dict, stage_values: dict, result, error, units: str) -> None:
    """The row holds the stage values, and the result's figures or the error."""
    for column, value in stage_values.items():
        assert same_cell(row[column], value), column
    figures = [c for c in row if c not in NOT_FIGURES and not c.startswith("stage_")]
    if error is not None:
        assert result is None
        assert (row["status"], int(row["code"])) == ("error", error.code)
        assert row["message"] == error.message.rstrip(" ")
        assert all(row[c] == "" for c in figures)
        return
    assert (row["status"], row["code"], row["message"]) == ("ok", "", "")
    assert row["warnings"] == "\n".join(w.text for w in result.warnings)
    values = result.figures(units, both=True)
    assert list(values) == figures
    for column in figures:
        assert same_cell(row[column], values[column]), column


# (example, the tool's options, sweep's arguments, units): the default range, whose 41 points
# hold the case's own pressure; one reaching pressures whose trains divide by zero, with the
# true vapour pressure and metric units; and temperatures.
SWEEPS = [
    ("worked", ["--stage", "1"], {"stage": 1}, "field"),
    ("worked",
     ["--stage", "1", "--from", "1000", "--to", "4000", "--points", "13", "--max-tvp", "15",
      "--units", "metric"],
     {"stage": 1, "start": 1000.0, "stop": 4000.0, "points": 13, "tvp": True}, "metric"),
    ("volatile_oil", ["--vary", "temperature", "--stage", "2", "--points", "9", "--pb", "--vl4"],
     {"stage": 2, "points": 9, "vary": "temperature", "pb": True, "vl4": True}, "field"),
]


@pytest.mark.parametrize("name, args, keywords, units", SWEEPS)
def test_a_sweep_is_the_tools(tmp_path, name, args, keywords, units):
    rows, _, _ = run_tool(tmp_path, name, args)
    case = sepflash.read_case_file(EXAMPLES / f"{name}.case")
    points = sepflash.sweep(case, **keywords)
    assert len(points) == len(rows)
    column = f"stage_{keywords['stage']}_{keywords.get('vary', 'pressure')}"
    for index, (row, point) in enumerate(zip(rows, points)):
        assert point.index == index and len(point.stage_values) == 1
        check_row(row, {column: point.stage_values[0]}, point.result, point.error, units)
    # The case's own value gives the case's own result.
    own = sepflash.run(case, **{k: v for k, v in keywords.items() if k in FIGURE_KEYWORDS})
    for point in points:
        if point.at_case_value:
            assert point.result == own
    if "start" in keywords:
        assert {p.error is None for p in points} == {True, False}
    else:
        assert sum(p.at_case_value for p in points) == 1


GRIDS = [
    ("volatile_oil",
     ["--stage", "1", "--points", "5", "--stage", "2", "--from", "40", "--to", "140", "--points",
      "4"],
     (1, None, None, 5), (2, 40.0, 140.0, 4), {}),
    ("ten_stage",
     ["--vary", "temperature", "--stage", "3", "--points", "3", "--stage", "9", "--to", "150",
      "--points", "3"],
     (3, None, None, 3), [9, None, 150.0, 3], {"vary": "temperature"}),
]


@pytest.mark.parametrize("name, args, outer, inner, keywords", GRIDS)
def test_a_grid_is_the_tools(tmp_path, name, args, outer, inner, keywords):
    rows, _, _ = run_tool(tmp_path, name, args)
    case = sepflash.read_case_file(EXAMPLES / f"{name}.case")
    points = sepflash.grid(case, outer, inner, **keywords)
    assert len(points) == len(rows) == outer[3] * inner[3]
    quantity = keywords.get("vary", "pressure")
    columns = [f"stage_{outer[0]}_{quantity}", f"stage_{inner[0]}_{quantity}"]
    for index, (row, point) in enumerate(zip(rows, points)):
        assert point.index == index
        check_row(row, dict(zip(columns, point.stage_values)), point.result, point.error,
                  "field")
    # The inner stage varies fastest.
    assert points[0].stage_values[0] == points[inner[3] - 1].stage_values[0]
    assert points[0].stage_values[1] != points[1].stage_values[1]


OPTIMA = [
    ("worked", [], {}),
    ("worked", ["--max-tvp", "10"], {"max_tvp": 10.0}),  # the limit decides
    ("volatile_oil", ["--max-tvp", "30"], {"max_tvp": 30.0}),  # the optimum meets it anyway
    ("volatile_oil", ["--max-vl4", "10"], {"max_vl4": 10.0}),  # the limit decides
    ("volatile_oil", ["--objective", "fvf", "--stage", "2", "--min", "20", "--max", "500"],
     {"objective": "fvf", "stages": [2], "minimum": 20.0, "maximum": 500.0}),
    ("ten_stage", ["--vary", "temperature", "--stage", "1", "--stage", "4"],
     {"vary": "temperature", "stages": (1, 4)}),
]


@pytest.mark.parametrize("name, args, keywords", OPTIMA)
def test_an_optimum_is_the_tools(tmp_path, name, args, keywords):
    (row,), out, err = run_tool(tmp_path, name, ["--optimize", *args])
    case = sepflash.read_case_file(EXAMPLES / f"{name}.case")
    optimum = sepflash.optimize(case, **keywords)
    limited = "max_tvp" in keywords or "max_vl4" in keywords
    assert optimum.result == sepflash.run(optimum.case, tvp="max_tvp" in keywords,
                                          vl4="max_vl4" in keywords)
    quantity = keywords.get("vary", "pressure")
    values = getattr(optimum.case, f"stage_{quantity}")
    stages = {f"stage_{k + 1}_{quantity}": values[k] for k in range(case.stage_count)}
    if limited:
        last = case.stage_count
        stages[f"stage_{last}_temperature"] = optimum.case.stage_temperature[last - 1]
    check_row(row, stages, optimum.result, None, "field")
    # The tool counts its run of the case as entered beside the search's trains.
    assert f": {optimum.trains + 1} trains" in out.splitlines()[0]
    faults = re.findall(r"(\d+) of \d+ trains of the search met a fault", err)
    assert optimum.faults == sum(int(count) for count in faults)
    assert optimum.limit_active == (" is active" in out)


ERRORS = [
    (sepflash.sweep, (3,), {}, "outside the case's 2 stages"),
    (sepflash.sweep, (1, 100.0, 50.0), {}, "not below"),
    (sepflash.sweep, (1,), {"points": 1}, "points is out of range"),
    (sepflash.sweep, (1,), {"vary": "volume"}, "vary"),
    (sepflash.sweep, (1,), {"jobs": -1}, "jobs"),
    (sepflash.sweep, (2**40,), {}, "stage 1099511627776 is out of range"),
    (sepflash.grid, ((1, None, None), (1, None, None)), {}, "twice"),
    (sepflash.optimize, (), {"minimum": 100.0, "maximum": 50.0}, "minimum"),
    (sepflash.optimize, (), {"objective": "gor"}, "objective"),
    (sepflash.optimize, (), {"stages": [5]}, "outside the case's 2 stages"),
    (sepflash.optimize, (), {"max_tvp": math.nan}, "max_tvp"),
    (sepflash.optimize, (), {"max_tvp": 10.0, "max_vl4": 10.0}, "give one of them"),
    # In Python's words, not the tool's options.
    (sepflash.optimize, (), {"stages": [2]},
     "stage 2 is the case's last stage, which optimize never varies"),
    (sepflash.sweep, (1, None, 10.0), {"vary": "temperature"}, "give a stop above start"),
]


@pytest.mark.parametrize("study, args, keywords, message", ERRORS)
def test_a_request_the_case_cannot_take_raises(worked, study, args, keywords, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        study(worked, *args, **keywords)


# Every integer the module takes, given one beyond 64 bits, which pybind11 alone would refuse
# with a TypeError listing the signature: the module's own refusal names what was given.
HUGE = 2**64
BEYOND_64_BITS = [
    (lambda case: sepflash.run_many([case], jobs=HUGE), "jobs must be 0 (every core)"),
    (lambda case: sepflash.run_many([case], jobs=-HUGE), "jobs must be 0 (every core)"),
    (lambda case: sepflash.sweep(case, HUGE), "stage an integer that large is out of range"),
    (lambda case: sepflash.sweep(case, 1, points=HUGE), "points an integer that large"),
    (lambda case: sepflash.sweep(case, 1, jobs=HUGE), "jobs must be 0"),
    (lambda case: sepflash.grid(case, (HUGE, None, None), (2, None, None)), "stage an integer"),
    (lambda case: sepflash.grid(case, (1, None, None, HUGE), (2, None, None)), "points an"),
    (lambda case: sepflash.grid(case, (1, None, None), (2, None, None), jobs=HUGE), "jobs must"),
    (lambda case: sepflash.optimize(case, stages=[1, HUGE]), "stage an integer that large"),
    (lambda case: sepflash.optimize(case, jobs=HUGE), "jobs must be 0"),
    (lambda case: sepflash.optimize(case, minimum=10**400), "minimum: an integer beyond"),
    (lambda case: sepflash.fit(case, "", jobs=HUGE), "jobs must be 0"),
    (lambda case: sepflash.fit(case, "", mw_max=-10**400), "mw_max: an integer beyond"),
    (lambda case: sepflash.bubble_point_residual((0.0,) * 12, 10**400, 60.0), "pressure: an"),
]


@pytest.mark.parametrize("call, message", BEYOND_64_BITS)
def test_an_integer_beyond_64_bits_is_refused_by_the_modules_message(worked, call, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        call(worked)


@pytest.mark.parametrize("call, message", [
    (lambda case: sepflash.sweep(case, 1.0), "stage takes an integer, not float"),
    (lambda case: sepflash.sweep(case, 1, points="41"), "points takes an integer, not str"),
    (lambda case: sepflash.run_many([case], jobs=2.0), "jobs takes an integer, not float"),
    (lambda case: sepflash.optimize(case, stages="1"), "stages takes a sequence of integers"),
    (lambda case: sepflash.optimize(case, stages=[1.0]), "stages[0] takes an integer"),
    (lambda case: sepflash.sweep(case, 1, "20"), "start takes a real number, not str"),
])
def test_an_argument_of_the_wrong_type_is_named(worked, call, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        call(worked)


@pytest.mark.parametrize("stage", [(1, None), (1, None, None, 5, 6), "1, 2, 3", 1])
def test_a_grid_stage_of_the_wrong_shape_is_a_type_error(worked, stage):
    with pytest.raises(TypeError, match="the outer stage takes"):
        sepflash.grid(worked, stage, (2, None, None))


def test_the_number_of_threads_changes_nothing(worked):
    volatile = sepflash.read_case_file(EXAMPLES / "volatile_oil.case")
    for study in (
        lambda jobs: sepflash.sweep(worked, 1, 1000.0, 4000.0, 25, tvp=True, jobs=jobs),
        lambda jobs: sepflash.grid(volatile, (1, None, None, 7), (2, None, None, 6), jobs=jobs),
        lambda jobs: sepflash.optimize(volatile, max_tvp=20.0, jobs=jobs),
    ):
        assert study(1) == study(4)


def test_ctrl_c_stops_a_grid_long_before_its_end(worked):
    # This machine's pace as it is now, from a twentieth of the grid, as for run_many.
    started = time.perf_counter()
    sepflash.grid(worked, (1, None, None, 100), (2, 5.0, 100.0, 100), jobs=2)
    whole = (time.perf_counter() - started) * 20
    timer = threading.Timer(whole / 40, _thread.interrupt_main)
    started = time.perf_counter()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            sepflash.grid(worked, (1, None, None, 400), (2, 5.0, 100.0, 500), jobs=2)
    finally:
        timer.cancel()
        timer.join()
    interrupted = time.perf_counter() - started
    assert interrupted < whole / 4, (interrupted, whole)


# The studies' doubts, as the library gives them to every front end: code, subject, words.
DOUBTS = [
    (lambda case: sepflash.sweep(case, 2, 10.0, 100.0, 10),
     [("last-stage-swept", "stage_2", "stage 2 is the last stage"),
      ("optimum-at-range-end", "stage_2", "lies at the end of the range, 100 psia")]),
    (lambda case: sepflash.optimize(case, max_tvp=1.0),
     [("limit-infeasible", "true_vapor_pressure",
       "(the lowest reached there: 4.643385 psia): raise the limit or the last stage's highest "
       "temperature")]),
    (lambda case: sepflash.optimize(
        sepflash.read_case_file(EXAMPLES / "volatile_oil.case"), maximum=300.0),
     [("optimum-at-bound", "stage_1_pressure",
       "lies at the highest pressure of the search: the best pressure may lie above it")]),
]


@pytest.mark.parametrize("study, doubts", DOUBTS)
def test_a_study_carries_its_doubts(worked, study, doubts):
    found = study(worked)
    warnings = found.warnings
    for code, subject, words in doubts:
        assert any(w.code == code and w.subject == subject and words in w.text
                   for w in warnings), (code, warnings)
    assert all("--" not in w.text for w in warnings)


def test_a_sweeps_points_are_a_list_with_the_sweeps_doubts(worked):
    points = sepflash.sweep(worked, 2, 10.0, 100.0, 10)
    assert isinstance(points, list) and len(points) == 10 and points[0] == list(points)[0]
    assert [w.code for w in points.warnings][:1] == ["last-stage-swept"]
    again = pickle.loads(pickle.dumps(points))
    assert again == points and again.warnings == points.warnings
    optimum = sepflash.optimize(worked, max_tvp=1.0)
    assert pickle.loads(pickle.dumps(optimum)) == optimum
    assert optimum.case is None and optimum.warnings
