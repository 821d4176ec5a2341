"""Every writer of the tools against the library's schema, as one table: the batch's CSV, JSON
and stage rows, the sweep's CSV and table, sepflash's --summary and the module's own attributes
name, order and label their figures as the schema's rows do."""

from __future__ import annotations

import json
import subprocess

import pytest

import sepflash
from conftest import EXAMPLES, tool

WORKED = str(EXAMPLES / "worked.case")
# The words of the figures asked for on their own, in the table's order.
ASKED = [row.option for row in sepflash.figures()
         if row.owner == "Result" and row.option is not None]
# The tools' own columns, which are no figures.
OWN = {"case", "status", "code", "message", "warnings", "error_line", "error_text",
       "warning_codes", "stage", "stage_1_pressure", "stages"}


def option(word: str) -> str:
    """The tools' option of a figure's word: "tvp" is --tvp, "oil_mw" --oil-mw."""
    return "--" + word.replace("_", "-")


def rows(owner: str) -> list[sepflash.FigureRow]:
    return [row for row in sepflash.figures() if row.owner == owner and row.kind != "composition"]


def expected(owner: str, asked: bool) -> list[str]:
    """A tool's figure columns: those every row has, then, asked for, the others that a word
    asks for, in the table's order."""
    every = [row.name for row in rows(owner) if row.default_column]
    if not asked:
        return every
    return every + [row.name for row in rows(owner)
                    if not row.default_column and row.option is not None]


def run(arguments: list[str]) -> subprocess.CompletedProcess:
    completed = subprocess.run(arguments, capture_output=True, text=True, timeout=120)
    assert completed.returncode == 0, completed.stderr
    return completed


def figure_names(names: list[str]) -> list[str]:
    return [name for name in names if name not in OWN]


def batch_csv(asked: bool) -> list[str]:
    words = [option(word) for word in ASKED] if asked else []
    header = run([tool("SEPFLASH_BATCH"), *words, "--csv", "-", "-q", WORKED]).stdout
    return figure_names(header.splitlines()[0].split(","))


def batch_stages(tmp_path) -> list[str]:
    path = tmp_path / "stages.csv"
    run([tool("SEPFLASH_BATCH"), "--stages", str(path), "--csv", str(tmp_path / "rows.csv"), "-q",
         WORKED])
    return figure_names(path.read_text().splitlines()[0].split(","))


def batch_json(tmp_path, stages: bool) -> list[str]:
    path = tmp_path / "rows.jsonl"
    run([tool("SEPFLASH_BATCH"), *[option(word) for word in ASKED], "--json", str(path),
         "--csv", str(tmp_path / "rows.csv"), "-q", WORKED])
    line = json.loads(path.read_text().splitlines()[0])
    return figure_names(list(line["stages"][0] if stages else line))


def sweep_csv(tmp_path) -> list[str]:
    path = tmp_path / "sweep.csv"
    run([tool("SEPFLASH_SWEEP"), *[option(word) for word in ASKED], "--points", "3", "--csv",
         str(path), "-q", WORKED])
    return figure_names(path.read_text().splitlines()[0].split(","))


def sweep_headings(tmp_path) -> list[str]:
    table = run([tool("SEPFLASH_SWEEP"), "--points", "3", "-q", WORKED]).stdout.splitlines()
    heading = next(line for line in table if line.split()[:1] == ["Pressure"])
    # Columns of 11 characters, the swept pressure's first.
    return [heading[at:at + 11].strip() for at in range(11, len(heading), 11)]


def summary_labels(tmp_path) -> list[str]:
    completed = subprocess.run([tool("SEPFLASH_PROGRAM"), "--summary"], cwd=tmp_path,
                               input=(EXAMPLES / "worked.case").read_text(),
                               capture_output=True, text=True, timeout=60)
    assert completed.returncode == 0, completed.stderr
    labels = [row.label for row in rows("Result")]
    return [line[:35].rstrip() for line in completed.stderr.splitlines()
            if line[:35].rstrip() in labels]


def summary_expected() -> list[str]:
    names = ["oil_formation_volume_factor", "stock_tank_oil_gravity", "gas_oil_ratio",
             "separator_gas_gravity", "separator_gas_heating_value"]
    return [row.label for name in names for row in rows("Result") if row.name == name]


def module_result() -> list[str]:
    result = sepflash.run(sepflash.read_case_file(WORKED), **{word: True for word in ASKED})
    return [name for name in result.figures() if name in {row.name for row in rows("Result")}]


def module_stage() -> list[str]:
    result = sepflash.run(sepflash.read_case_file(WORKED), stage_figures=True)
    names = {row.name for row in rows("Stage")}
    return [name for name in result.stages[0].figures() if name in names]


WRITERS = {
    "batch CSV": (lambda tmp: batch_csv(False), lambda: expected("Result", False)),
    "batch CSV, every figure asked for": (lambda tmp: batch_csv(True),
                                          lambda: expected("Result", True)),
    "batch stages": (batch_stages, lambda: expected("Stage", True)),
    "batch JSON": (lambda tmp: batch_json(tmp, False), lambda: expected("Result", True)),
    "batch JSON stages": (lambda tmp: batch_json(tmp, True), lambda: expected("Stage", True)),
    "sweep CSV": (sweep_csv, lambda: expected("Result", True)),
    "sweep table": (sweep_headings,
                    lambda: [row.heading for row in rows("Result") if row.default_column]),
    "sepflash --summary": (summary_labels, summary_expected),
    "Python Result.figures()": (lambda tmp: module_result(), lambda: expected("Result", True)),
    "Python Stage.figures()": (lambda tmp: module_stage(), lambda: expected("Stage", True)),
}


@pytest.mark.parametrize("writer", list(WRITERS))
def test_every_writer_names_the_schemas_figures_in_its_order(writer, tmp_path):
    written, schema = WRITERS[writer]
    assert written(tmp_path) == schema()
