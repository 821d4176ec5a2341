"""The batch and sweep tools' CSV, read by pandas, against the module: the same bits in every
cell."""

from __future__ import annotations

import copy
import math
import subprocess

import pytest

import sepflash
from conftest import EXAMPLES, RESERVOIR_PRESSURE_LINE, single, tool, with_line

pd = pytest.importorskip("pandas", reason="needs pandas (Debian's python3-pandas)")

EXAMPLE_NAMES = ("worked", "heavy_oil", "volatile_oil", "ten_stage")
# The columns that are no attribute of a Result or Stage; every other column must be one.
ROW_COLUMNS = {"case", "status", "code", "message", "warnings", "warning_codes", "error_line",
               "error_text"}


def same_figure(cell, value) -> bool:
    """A cell's digits are those of the value's single: pandas reads a double, which rounds to
    that single."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return pd.isna(cell)
    if isinstance(value, int):  # iteration_count, converged
        return cell == value
    return single(float(cell)) == value


def check_figures(row, figures, columns) -> None:
    for column in columns:
        assert same_figure(row[column], getattr(figures, column)), (row["case"], column)


@pytest.fixture
def case_files(tmp_path, worked_lines) -> list[str]:
    """The examples, and a case each that cannot be read, that divides by zero and that warns
    twice, the batch's rows for them holding an error line, a message and two warning lines."""
    unread = tmp_path / "unread.case"
    unread.write_text(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4e4.0 / psia"))
    broken = tmp_path / "broken.case"
    broken.write_text(with_line(worked_lines, 15, "0"))
    warned = tmp_path / "warned.case"
    warned.write_text(with_line(worked_lines, 0, "-0.0091"))
    return [str(EXAMPLES / f"{name}.case") for name in EXAMPLE_NAMES] + [
        str(unread), str(broken), str(warned)]


def test_batch_csv_cells_are_the_modules(tmp_path, case_files):
    rows_path, stages_path = tmp_path / "rows.csv", tmp_path / "stages.csv"
    completed = subprocess.run(
        [tool("SEPFLASH_BATCH"), "--units", "metric", "--tvp", "--pb", "--vl4", "--csv",
         str(rows_path), "--stages", str(stages_path), "-q", *case_files],
        capture_output=True, text=True, timeout=120)
    assert completed.returncode == 1, completed.stderr  # some case ended in an error

    # As the README reads them: the integer columns with the rows that leave them empty.
    rows = pd.read_csv(rows_path, dtype={"code": "Int64", "error_line": "Int64"})
    assert list(rows["case"]) == case_files
    outcomes = {}
    for path in case_files:
        try:
            outcomes[path] = sepflash.run(sepflash.read_case_file(path), stage_figures=True,
                                          tvp=True, pb=True, vl4=True)
        except sepflash.FatalError as error:
            outcomes[path] = error
    figure_columns = [c for c in rows.columns if c not in ROW_COLUMNS]
    for _, row in rows.iterrows():
        outcome = outcomes[row["case"]]
        if isinstance(outcome, sepflash.FatalError):
            assert (row["status"], row["code"]) == ("error", outcome.code)
            # The row's message is the line of text, without the blank that ends an
            # arithmetic fault's.
            assert row["message"] == outcome.message.rstrip(" ")
            assert all(pd.isna(row[c]) for c in figure_columns)
            if outcome.line is None:
                assert pd.isna(row["error_line"]) and pd.isna(row["error_text"])
            else:
                assert (row["error_line"], row["error_text"]) == (outcome.line, outcome.text)
            continue
        assert row["status"] == "ok" and pd.isna(row["code"]) and pd.isna(row["message"])
        assert pd.isna(row["error_line"]) and pd.isna(row["error_text"])
        for column, part in (("warnings", "text"), ("warning_codes", "code")):
            expected = ("\n".join(getattr(w, part) for w in outcome.warnings)
                        if outcome.warnings else math.nan)
            assert row[column] == expected or (pd.isna(row[column]) and pd.isna(expected))
        # The module's figures are the tool's columns, in their order.
        assert list(outcome.figures("metric", both=True)) == figure_columns
        check_figures(row, outcome, figure_columns)
    assert rows["code"].isna().sum() == len(case_files) - 2
    # The examples have both figures, which the loop compared with the module's, bit for bit.
    examples = rows[rows["case"].isin(case_files[:len(EXAMPLE_NAMES)])]
    assert examples[["bubble_point_pressure", "vapor_pressure_vl4"]].notna().all(axis=None)
    assert len(outcomes[case_files[-1]].warnings) == 2

    stages = pd.read_csv(stages_path)
    ran = [path for path in case_files if isinstance(outcomes[path], sepflash.Result)]
    assert len(stages) == sum(len(outcomes[path].stages) for path in ran)
    for _, row in stages.iterrows():
        stage = outcomes[row["case"]].stages[row["stage"] - 1]
        columns = [c for c in stages.columns if c not in {"case", "stage"}]
        assert list(stage.figures("metric", both=True)) == columns
        check_figures(row, stage, columns)


def test_sweep_csv_cells_are_the_modules(tmp_path, worked_path, worked):
    csv_path = tmp_path / "sweep.csv"
    subprocess.run(
        [tool("SEPFLASH_SWEEP"), str(worked_path), "--stage", "1", "--from", "20", "--to",
         "1000", "--points", "50", "--units", "metric", "--csv", str(csv_path), "-q"],
        check=True, capture_output=True, timeout=120)
    points = pd.read_csv(csv_path, dtype={"code": "Int64"})
    assert len(points) == 50 and (points["status"] == "ok").all()

    cases = []
    for pressure in points["stage_1_pressure"]:
        case = copy.copy(worked)
        case.stage_pressure = (single(float(pressure)), worked.stage_pressure[1])
        cases.append(case)
    results = sepflash.run_many(cases)
    # The case's own pressure is among the points, and gives the case's own result.
    assert sepflash.run(worked) in results
    columns = [c for c in points.columns if c not in ROW_COLUMNS and not c.startswith("stage_")]
    for (_, row), result in zip(points.iterrows(), results):
        assert same_figure(row["stage_1_pressure_bara"], result.stages[0].pressure_bara)
        assert pd.isna(row["warnings"]) and result.warnings == ()
        check_figures(row, result, columns)
