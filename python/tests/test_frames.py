"""Frames of cases in and out: run_files is the batch tool's CSV as pandas reads it, cell for
cell; run_frame and stage_frame are the batch's rows of the cases a frame holds; the frame's
columns are the schema's, and a bad cell costs its row only."""

from __future__ import annotations

import copy
import math
import os
import pathlib
import subprocess

import pytest

import sepflash

from conftest import EXAMPLES, tool

pd = pytest.importorskip("pandas")
np = pytest.importorskip("numpy")

# Every figure asked for and converted, as the widest rows the batch writes.
EVERYTHING = {"tvp": True, "pb": True, "vl4": True}


def variants(worked: sepflash.Case) -> dict[str, sepflash.Case]:
    """Cases that reach the rows' other paths: figures the method marks as meaningless, a
    composition in percent, a fault of the arithmetic, no stage at all and every stage."""
    cases = {}
    below = copy.copy(worked)
    below.stage_pressure = (-5.0, 14.7)
    cases["below_zero"] = below
    percent = copy.copy(worked)
    percent.feed_composition = tuple(100 * x for x in worked.feed_composition)
    cases["percent"] = percent
    zero = copy.copy(worked)
    zero.stage_pressure = (0.0, 14.7)
    cases["zero_pressure"] = zero
    none = copy.copy(worked)
    none.stage_count = 0
    cases["no_stage"] = none
    ten = copy.copy(worked)
    ten.stage_count = 10
    ten.stage_pressure = tuple(1000.0 - 98.53 * i for i in range(10))
    ten.stage_temperature = tuple(100.0 - 4 * i for i in range(10))
    cases["ten_stages"] = ten
    return cases


@pytest.fixture(scope="module")
def case_files(tmp_path_factory) -> list[pathlib.Path]:
    """The examples, the variants, and the reference cases that SEPFLASH_CASES names, if any
    (a folder of answer files named *.in)."""
    folder = tmp_path_factory.mktemp("cases")
    paths = sorted(EXAMPLES.glob("*.case"))
    worked = sepflash.read_case_file(EXAMPLES / "worked.case")
    for name, case in variants(worked).items():
        sepflash.write_case_file(case, folder / f"{name}.case")
        paths.append(folder / f"{name}.case")
    reference = os.environ.get("SEPFLASH_CASES")
    if reference:
        paths += sorted(pathlib.Path(reference).glob("*.in"))
    return paths


def batch_rows(paths, options: dict, tmp_path, stages: bool = False) -> "pd.DataFrame":
    """The batch tool's CSV (or --stages file) of the paths, as pandas reads it."""
    listed = tmp_path / "list"
    listed.write_text("".join(f"{p}\n" for p in paths))
    out = tmp_path / ("stages.csv" if stages else "out.csv")
    args = [tool("SEPFLASH_BATCH"), "--list", str(listed),
            "--stages" if stages else "--csv", str(out)]
    args += ["--" + word.replace("_", "-") for word, on in options.items()
             if on and word != "units"]
    if options.get("units"):
        args += ["--units", options["units"]]
    subprocess.run(args, capture_output=True, check=False, timeout=600)
    return pd.read_csv(out, dtype={"code": "Int64", "error_line": "Int64"},
                       keep_default_na=False, na_values=[""], float_precision="round_trip")


def assert_same_cells(ours: "pd.DataFrame", theirs: "pd.DataFrame") -> None:
    """Every column and cell the same: figures to the bit (NaN where the batch's cell is empty),
    text and whole numbers equal, an empty cell missing in both. A figure's cell is the shortest
    decimal of a single, which pandas reads as the double nearest that decimal: the single is
    that double rounded to float32."""
    assert list(ours.columns) == list(theirs.columns)
    assert len(ours) == len(theirs)
    for name in ours.columns:
        a, b = ours[name], theirs[name]
        if a.dtype == "float64":
            # pandas takes a column of whole numbers for integers.
            assert b.dtype in ("float64", "int64") or b.isna().all(), name
            x = a.to_numpy()
            y = b.to_numpy(dtype="float64", na_value=np.nan).astype("float32").astype("float64")
            assert np.array_equal(x.view("uint64")[~np.isnan(x)],
                                  y.view("uint64")[~np.isnan(x)]), name
            assert np.array_equal(np.isnan(x), np.isnan(y)), name
        else:
            left = [None if v is pd.NA or (isinstance(v, float) and math.isnan(v)) else v
                    for v in a]
            right = [None if v is pd.NA or (isinstance(v, float) and math.isnan(v)) else v
                     for v in b]
            assert left == right, name


@pytest.mark.parametrize("options", [{}, {**EVERYTHING, "units": "metric"}],
                         ids=["defaults", "everything"])
def test_run_files_is_the_batch_csv(case_files, tmp_path, options):
    paths = case_files + [tmp_path / "missing.case", EXAMPLES]
    rows = sepflash.run_files([str(p) for p in paths], **options)
    assert_same_cells(rows, batch_rows(paths, options, tmp_path))
    assert rows["code"].dtype == "Int64"
    assert (rows["status"] == "error").sum() >= 3  # the fault, the missing file, the folder


def readable(paths) -> list:
    cases = []
    for path in paths:
        try:
            cases.append(sepflash.read_case_file(path))
        except (sepflash.FatalError, OSError):
            pass
    return cases


@pytest.fixture(scope="module")
def cases(case_files) -> list[sepflash.Case]:
    return readable(case_files)


@pytest.fixture(scope="module")
def clean_files(cases, tmp_path_factory) -> list[pathlib.Path]:
    """The cases written back: answers with no warning of their own, so that the batch's rows
    of these files are those of the cases alone."""
    folder = tmp_path_factory.mktemp("clean")
    paths = []
    for i, case in enumerate(cases):
        paths.append(folder / f"{i:04}.case")
        sepflash.write_case_file(case, paths[-1])
    return paths


@pytest.mark.parametrize("options", [{}, {**EVERYTHING, "units": "metric"}],
                         ids=["defaults", "everything"])
def test_run_frame_is_the_batch_csv_of_the_frames_cases(cases, clean_files, tmp_path, options):
    frame = sepflash.case_frame(cases)
    rows = sepflash.run_frame(frame, **options)
    assert rows.index.equals(frame.index)
    expected = batch_rows(clean_files, options, tmp_path).drop(columns="case")
    assert_same_cells(rows, expected)
    assert (rows["status"] == "ok").sum() > len(rows) // 2
    # One thread or many, the same bits.
    assert_same_cells(sepflash.run_frame(frame, jobs=1, **options), rows)


def test_stage_frame_is_the_batch_stages_file(cases, clean_files, tmp_path):
    frame = sepflash.case_frame(cases)
    frame.index = [f"c{i}" for i in range(len(frame))]
    stages = sepflash.stage_frame(frame, units="metric")
    expected = batch_rows(clean_files, {"units": "metric"}, tmp_path, stages=True)
    label = {str(path): f"c{i}" for i, path in enumerate(clean_files)}
    expected["case"] = expected["case"].map(label)
    assert_same_cells(stages, expected)
    assert stages["converged"].dtype == bool and stages["stage"].dtype == "int64"


def without_reader_warnings(cases) -> list:
    return [sepflash.read_case(case.to_answers()) for case in cases]


def test_a_frame_of_cases_reads_back_as_the_cases(cases, case_files):
    frame = sepflash.case_frame(cases)
    assert list(frame.columns) == [field.name for field in sepflash.case_fields()]
    assert frame["stage_count"].dtype == "int64"
    # Every bit of every field; the reader's warnings are the answers', which a frame lacks.
    assert sepflash.cases_of_frame(frame) == without_reader_warnings(cases)
    # Paths are read as read_case_file reads them, and name the rows.
    paths = sepflash.case_frame(case_files[:2])
    assert list(paths.index) == [str(p) for p in case_files[:2]]
    assert sepflash.cases_of_frame(paths) == without_reader_warnings(readable(case_files[:2]))
    # A spreadsheet's frame: its numbers as float64 or int64 columns, its empty cells NaN,
    # the stages past every row's count left out.
    sheet = frame[frame["stage_count"] <= 2].drop(
        columns=[f"stage_{n}_{q}" for n in range(3, 11) for q in ("pressure", "temperature")])
    assert sepflash.cases_of_frame(sheet) == without_reader_warnings(
        [c for c in cases if c.stage_count <= 2])


def worked_frame(worked, rows: int = 3) -> "pd.DataFrame":
    return sepflash.case_frame([worked] * rows)


@pytest.mark.parametrize("change, missing, extra", [
    (lambda f: f.drop(columns="methane"), ["methane"], []),
    (lambda f: f.rename(columns={"methane": "Methane"}), ["methane"], ["'Methane' (did you mean"]),
    (lambda f: f.assign(sample_id=1), [], ["'sample_id'"]),
    (lambda f: f.drop(columns="stage_2_pressure"), ["stage_2_pressure"], []),
    (lambda f: f.drop(columns="stage_count"), ["stage_count"], []),
])
def test_a_frame_with_wrong_columns_is_refused_naming_them(worked, change, missing, extra):
    frame = change(worked_frame(worked))
    for function in (sepflash.run_frame, sepflash.stage_frame, sepflash.cases_of_frame):
        with pytest.raises(ValueError) as raised:
            function(frame)
        text = str(raised.value)
        assert all(name in text for name in missing + extra), text
        assert ("lacks" in text) == bool(missing) and ("no case fields" in text) == bool(extra)


def test_other_refusals_of_the_whole_call(worked):
    frame = worked_frame(worked)
    twice = pd.concat([frame, frame[["methane"]]], axis=1)
    with pytest.raises(ValueError, match="more than one column methane"):
        sepflash.run_frame(twice)
    with pytest.raises(TypeError, match="DataFrame"):
        sepflash.run_frame(frame.to_dict())
    with pytest.raises(TypeError, match="'tpv'.*tvp"):
        sepflash.run_frame(frame, tpv=True)
    with pytest.raises(ValueError, match="'si' is no unit system"):
        sepflash.run_frame(frame, units="si")


# (column, value, the row's message): the cells that cost their row, and nothing else.
BAD_CELLS = [
    ("methane", np.nan, "methane has no value"),
    ("methane", "abc", "methane: 'abc' is not a number"),
    ("methane", np.inf, "methane: inf is not a finite real"),
    ("reservoir_pressure", 1e39, "reservoir_pressure: 1e+39 is beyond the range"),
    ("stage_count", 11, "stage_count must be a whole number no greater than 10, not 11"),
    ("stage_count", 1.5, "stage_count must be a whole number no greater than 10, not 1.5"),
    ("stage_2_pressure", np.nan, "stage_2_pressure has no value"),
    ("stage_1_pressure", 0.0, "divide by zero"),
]


@pytest.mark.parametrize("column, value, message", BAD_CELLS)
def test_a_row_that_cannot_run_is_a_row_with_its_status_and_message(worked, column, value,
                                                                     message):
    frame = worked_frame(worked)
    frame[column] = frame[column].astype(object)
    frame.loc[1, column] = value
    rows = sepflash.run_frame(frame, tvp=True)
    assert list(rows["status"]) == ["ok", "error", "ok"]
    assert message in rows.loc[1, "message"]
    assert rows.loc[1, ["oil_formation_volume_factor", "true_vapor_pressure"]].isna().all()
    good = sepflash.run(worked, tvp=True)
    assert rows.loc[2, "true_vapor_pressure"] == good.true_vapor_pressure
    assert list(sepflash.stage_frame(frame)["case"]) == [0, 0, 2, 2]
    if column == "stage_1_pressure":
        # A case, whose train meets a fault: its code is the program's.
        assert rows.loc[1, "code"] == 2100
        assert len(sepflash.cases_of_frame(frame)) == 3
    else:
        assert rows.loc[1, "code"] is pd.NA
        with pytest.raises(ValueError, match=f"row 1: {message[:12]}"):
            sepflash.cases_of_frame(frame)


def test_a_rows_cells_past_its_stage_count_are_not_read(worked):
    frame = worked_frame(worked)
    frame.loc[:, "stage_2_pressure"] = np.nan
    frame.loc[0, "stage_count"] = 1
    frame.loc[0, "stage_3_pressure"] = "anything"
    rows = sepflash.run_frame(frame)
    assert list(rows["status"]) == ["ok", "error", "error"]
    one = copy.copy(worked)
    one.stage_count = 1
    assert rows.loc[0, "gas_oil_ratio"] == sepflash.run(one).gas_oil_ratio


def test_the_meta_is_the_empty_frame_of_the_same_options(worked):
    for options in ({}, {**EVERYTHING, "units": "metric"}):
        meta = sepflash.run_frame_meta(**options)
        rows = sepflash.run_frame(worked_frame(worked), **options)
        assert len(meta) == 0
        assert list(meta.columns) == list(rows.columns)
        assert list(meta.dtypes) == list(rows.dtypes)
    assert len(sepflash.run_frame(sepflash.case_frame([]))) == 0


def test_the_frames_functions_show_the_figure_keywords():
    import inspect

    for function in (sepflash.run_frame, sepflash.run_frame_meta, sepflash.run_files):
        names = list(inspect.signature(function).parameters)
        assert set(names) >= {row.option for row in sepflash.figures() if row.option}
