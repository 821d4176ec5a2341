"""Warnings as records: a stable code, a subject in the schema's names and the text the programs
print, which a batch of results groups by code."""

from __future__ import annotations

import collections
import copy
import pickle

import pytest

import sepflash
from conftest import EXAMPLES, RESERVOIR_PRESSURE_LINE, with_line


@pytest.fixture(scope="module")
def doubtful() -> list[sepflash.Case]:
    """Cases that warn of their input, of their result and of a figure, and one that does not."""
    worked = sepflash.read_case_file(EXAMPLES / "worked.case")
    percent = copy.copy(worked)
    percent.feed_composition = tuple(100 * x for x in worked.feed_composition)
    unordered = copy.copy(worked)
    unordered.stage_pressure = (14.7, 500.0)
    light = copy.copy(worked)
    light.feed_composition = (0.0, 0.0, 0.2) + (0.0,) * 8 + (0.8,)
    light.stage_count = 1
    light.stage_pressure = (1000.0,)
    return [worked, percent, unordered, light,
            sepflash.read_case_file(EXAMPLES / "volatile_oil.case")]


def test_a_warning_is_its_code_subject_and_text(worked_lines):
    case = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4000 psia"))
    (warning,) = case.reader_warnings
    assert (warning.code, warning.subject) == ("ignored-values", "line_20")
    assert str(warning) == warning.text and warning.text.startswith('the answer "4000 psia"')
    assert repr(warning) == (f"Warning(code='ignored-values', subject='line_20', "
                             f"text={warning.text!r})")
    for attribute in ("code", "subject", "text"):
        with pytest.raises(AttributeError):
            setattr(warning, attribute, "")
    with pytest.raises(TypeError):
        sepflash.Warning()
    # Equal by value, and so hashable; never equal to its text.
    again = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4000 psia"))
    assert again.reader_warnings[0] == warning and again.reader_warnings[0] is not warning
    assert len({warning, again.reader_warnings[0]}) == 1
    assert warning != warning.text
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        assert pickle.loads(pickle.dumps(warning, protocol)) == warning


def test_a_batch_of_results_groups_by_code(doubtful):
    results = sepflash.run_many(doubtful, tvp=True, pb=True)
    by_code = collections.defaultdict(list)
    for number, result in enumerate(results):
        for warning in result.warnings:
            by_code[warning.code].append((number, warning.subject))
    assert by_code["percent-composition"] == [(1, "composition")]
    assert by_code["stage-pressure-order"] == [(2, "stage_2_pressure")]
    assert (3, "true_vapor_pressure") in by_code["figure-empty"]
    assert (4, "reservoir_pressure") in by_code["not-a-liquid"]
    assert all(number != 0 for numbers in by_code.values() for number, _ in numbers)
    # Every code is one of the table's, which says what it means.
    codes = sepflash.warning_codes()
    assert set(by_code) <= set(codes) and all(codes.values())
    assert list(codes)[0] == "ignored-values" and "figure-empty" in codes
    # The same warnings, in the same order, as each case run alone.
    assert [r.warnings for r in results] == [
        sepflash.run(case, tvp=True, pb=True).warnings for case in doubtful]


def test_a_studys_points_give_their_own_warnings(doubtful):
    light = doubtful[3]
    alone = sepflash.run(light, tvp=True).warnings
    assert [w.code for w in alone] == ["last-stage-above-standard", "figure-empty"]
    points = sepflash.sweep(light, 1, 1000.0, 1500.0, 2, tvp=True)
    # The point's own, of its result and its figures: not the case's as entered, which are
    # the sweep's.
    assert points[0].result.warnings == alone[1:]
    assert [(w.code, w.subject) for w in points[1].result.warnings] == [
        ("figure-empty", "true_vapor_pressure")]
