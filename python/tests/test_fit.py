"""fit: the heptanes plus fitted to separator tests, against sepflash-fit's CSV."""

from __future__ import annotations

import copy
import csv
import io
import math
import pickle
import re
import struct
import subprocess

import pytest

import sepflash
from conftest import EXAMPLES, tool

# Each test's stages, (pressure, temperature) from stage 1: two trains like the case's own and
# one of three stages, so that the tests do not all have the case's stage count.
TRAINS = [
    ((100.0, 75.0), (14.7, 60.0)),
    ((400.0, 90.0), (14.7, 60.0)),
    ((600.0, 100.0), (60.0, 80.0), (14.7, 60.0)),
]
FIGURES = ("oil_formation_volume_factor", "stock_tank_oil_gravity", "gas_oil_ratio",
           "separator_gas_gravity")
TRUE_WEIGHT, START_WEIGHT = 218.0, 240.0


def with_stages(case: sepflash.Case, train) -> sepflash.Case:
    test = copy.copy(case)
    test.stage_count = len(train)
    test.stage_pressure = tuple(p for p, _ in train)
    test.stage_temperature = tuple(t for _, t in train)
    return test


def measured_of(result: sepflash.Result) -> dict[str, float]:
    """The figures a test measures, under the tests' column names."""
    figures = {name: getattr(result, name) for name in FIGURES}
    for n, stage in enumerate(result.stages, 1):
        figures[f"stage_{n}_gas_oil_ratio"] = stage.gas_oil_ratio
    return figures


@pytest.fixture(scope="module")
def truth() -> sepflash.Case:
    case = sepflash.read_case_file(EXAMPLES / "worked.case")
    assert case.plus_molecular_weight == TRUE_WEIGHT
    return case


@pytest.fixture(scope="module")
def measured(truth) -> list[dict[str, float]]:
    return [measured_of(sepflash.run(with_stages(truth, train))) for train in TRAINS]


@pytest.fixture(scope="module")
def tests_text(measured) -> str:
    """The tests as a laboratory's CSV, each figure in a text that reads back as its single."""
    stages = max(len(train) for train in TRAINS)
    header = [f"stage_{n}_{q}" for n in range(1, stages + 1) for q in ("pressure", "temperature")]
    header += list(FIGURES) + [f"stage_{n}_gas_oil_ratio" for n in range(1, stages + 1)]
    out = io.StringIO()
    writer = csv.DictWriter(out, header, lineterminator="\n")
    writer.writeheader()
    for train, figures in zip(TRAINS, measured):
        row = {f"stage_{n}_{q}": repr(value) for n, stage in enumerate(train, 1)
               for q, value in zip(("pressure", "temperature"), stage)}
        writer.writerow(row | {name: repr(value) for name, value in figures.items()})
    return out.getvalue()


@pytest.fixture(scope="module")
def start(truth) -> sepflash.Case:
    case = copy.copy(truth)
    case.plus_molecular_weight = START_WEIGHT
    return case


@pytest.fixture(scope="module")
def fitted(start, tests_text) -> sepflash.Fit:
    return sepflash.fit(start, tests_text)


def test_tests_made_by_the_method_give_back_its_molecular_weight(truth, measured, fitted):
    assert fitted.molecular_weight == TRUE_WEIGHT
    assert fitted.specific_gravity == truth.plus_specific_gravity
    assert fitted.case == truth  # the molecular weight alone moved
    assert fitted.objective_before > 0 and fitted.objective_after == 0
    assert fitted.warnings == ()
    # The tuned case's trains are the tests, bit for bit.
    for train, figures in zip(TRAINS, measured):
        assert measured_of(sepflash.run(with_stages(fitted.case, train))) == figures
    rows = [(f.test, f.figure, f.measured, f.after, f.residual_after) for f in fitted.figures]
    assert rows == [(t, name, value, value, 0.0)
                    for t, figures in enumerate(measured, 1) for name, value in figures.items()]
    assert all(f.before != f.measured and f.weight == 1 for f in fitted.figures)


def same_cell(cell: str, value, single: bool) -> bool:
    """A cell is the shortest text of its single (a figure) or its double (a residual)."""
    if value is None:
        return cell == ""
    if single:
        return struct.pack("<f", float(cell)) == struct.pack("<f", value)
    return float(cell) == value


def test_the_fit_is_sepflash_fits_csv(tmp_path, start, tests_text, fitted):
    case_path, tests_path = tmp_path / "start.case", tmp_path / "tests.csv"
    out = tmp_path / "fit.csv"
    sepflash.write_case_file(start, case_path)
    tests_path.write_text(tests_text)
    subprocess.run([tool("SEPFLASH_FIT"), "--csv", str(out), "-q", str(case_path),
                    str(tests_path)], check=True, capture_output=True, timeout=120)
    with open(out, newline="", encoding="utf-8") as file:
        rows = list(csv.DictReader(file))
    # A path names the file, which is read as the text is.
    assert sepflash.fit(start, tests_path) == fitted

    values = {row["figure"]: (row["before"], row["after"]) for row in rows[:3]}
    assert list(values) == ["plus_molecular_weight", "plus_specific_gravity", "objective"]
    for name, before, after, single in (
            ("plus_molecular_weight", start.plus_molecular_weight, fitted.molecular_weight, True),
            ("plus_specific_gravity", start.plus_specific_gravity, fitted.specific_gravity, True),
            ("objective", fitted.objective_before, fitted.objective_after, False)):
        assert same_cell(values[name][0], before, single), name
        assert same_cell(values[name][1], after, single), name
    assert len(rows) - 3 == len(fitted.figures)
    for row, figure in zip(rows[3:], fitted.figures):
        assert (int(row["test"]), int(row["line"]), row["figure"]) == (
            figure.test, figure.line, figure.figure)
        for column in ("weight", "measured", "before", "after"):
            assert same_cell(row[column], getattr(figure, column), True), column
        for column in ("residual_before", "residual_after"):
            assert same_cell(row[column], getattr(figure, column), False), column


ONE_TEST = "stage_1_pressure,stage_1_temperature,gas_oil_ratio\n100,75,700\n"


@pytest.mark.parametrize("tests, keywords, error, message", [
    pytest.param(ONE_TEST + "100,7O,700\n", {}, ValueError,
                 "line 3, column 2 (stage_1_temperature): '7O' is not a number", id="malformed"),
    pytest.param(ONE_TEST, {"sg_min": 0.7}, ValueError, "not fitted", id="sg_min-without-sg"),
    pytest.param(ONE_TEST, {"mw_min": math.nan}, ValueError, "mw_min", id="nan-bound"),
    pytest.param(3, {}, TypeError, "tests takes the CSV text", id="not-text"),
])
def test_a_fit_the_tests_or_the_request_cannot_make_raises(start, tests, keywords, error,
                                                            message):
    with pytest.raises(error, match=re.escape(message)):
        sepflash.fit(start, tests, **keywords)


@pytest.mark.parametrize("line", [
    "100,75\xb0,700",  # a degree sign in Windows-1252
    '100,75,"700\u201d"',  # a closing curly quote
    "100,\xe9,700",
])
def test_a_tests_file_not_in_utf8_raises_what_sepflash_fit_says(tmp_path, start, line):
    case_path, tests_path = tmp_path / "start.case", tmp_path / "tests.csv"
    sepflash.write_case_file(start, case_path)
    tests_path.write_bytes((ONE_TEST + line + "\n").encode("cp1252"))
    with pytest.raises(ValueError) as raised:
        sepflash.fit(start, tests_path)
    completed = subprocess.run([tool("SEPFLASH_FIT"), "-q", str(case_path), str(tests_path)],
                               capture_output=True, timeout=120)
    assert completed.returncode != 0
    # The tool writes the file's bytes as they are; the module shows what is not UTF-8 as
    # U+FFFD, as it does in warnings.
    said = completed.stderr.decode("utf-8", "replace").removeprefix("sepflash-fit: ")
    assert str(raised.value) == said.rstrip("\n")
    assert str(raised.value).startswith(f"'{tests_path}', line 3, column ")
    # The text itself, as bytes, says the same but for the file's name.
    with pytest.raises(ValueError) as raised_by_text:
        sepflash.fit(start, tests_path.read_bytes())
    assert f"'{tests_path}', {raised_by_text.value}" == str(raised.value)


def test_a_fit_pickles_to_an_equal_one(fitted):
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        twin = pickle.loads(pickle.dumps(fitted, protocol))
        assert twin == fitted and twin is not fitted
        assert twin.figures == fitted.figures and type(twin.figures[0]) is sepflash.FitFigure


def test_a_str_of_one_line_names_the_tests_file(tmp_path, worked, monkeypatch):
    tests = ("stage_1_pressure,stage_1_temperature,stage_2_pressure,stage_2_temperature,"
             "gas_oil_ratio\n100,75,14.7,60,795\n")
    (tmp_path / "mytests.csv").write_text(tests)
    monkeypatch.chdir(tmp_path)
    assert sepflash.fit(worked, "mytests.csv") == sepflash.fit(worked, tests)
    with pytest.raises(ValueError, match="neither the CSV text of separator tests .* nor the "
                                         "name of a file that exists"):
        sepflash.fit(worked, "missing.csv")
