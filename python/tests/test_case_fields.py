"""Case fields set from Python: rounded as an answer is, refused where an answer is."""

from __future__ import annotations

import copy
import math

import pytest

import sepflash
from conftest import RESERVOIR_PRESSURE_LINE, with_line

FLT_MIN = 2.0**-126
FLT_MAX = float.fromhex("0x1.fffffep127")

# Each value with the single it must become (rounded once, ties to even, flushed below the
# smallest normal), or None where it must be refused.
ROUNDING = [
    (0.1, float.fromhex("0x1.99999ap-4")),
    (1 + 2.0**-24, 1.0),  # a tie: to the even neighbour below
    (1 + 3 * 2.0**-24, 1 + 2.0**-22),  # a tie: to the even neighbour above
    (1 + 2.0**-24 + 2.0**-52, 1 + 2.0**-23),  # just past the tie: a single rounding, not two
    (4000, 4000.0),
    (FLT_MIN, FLT_MIN),
    (FLT_MIN * (1 - 2.0**-25), FLT_MIN),  # rounds up to the smallest normal, which stays
    (2.0**-127, 0.0),  # a subnormal single: flushed
    (-1e-40, 0.0),
    (-0.0, 0.0),
    (3.4028235677973362e38, FLT_MAX),  # the largest answer the reader accepts
    (-3.4028235677973362e38, -FLT_MAX),
    (3.4028235677973366e38, None),  # the next double: it would round to infinity
    (1e39, None),
    (math.inf, None),
    (-math.inf, None),
    (math.nan, None),
]


@pytest.mark.parametrize("value, expected", ROUNDING)
def test_real_field_rounds_as_the_reader_does(worked_lines, value, expected):
    case = sepflash.Case()
    answers = with_line(worked_lines, RESERVOIR_PRESSURE_LINE, repr(value))
    if expected is None:
        with pytest.raises(ValueError, match="reservoir_pressure"):
            case.reservoir_pressure = value
        with pytest.raises(sepflash.FatalError):
            sepflash.read_case(answers)
        return
    case.reservoir_pressure = value
    read = sepflash.read_case(answers).reservoir_pressure
    assert case.reservoir_pressure == expected == read
    # The flush gives +0, as the reader does.
    assert math.copysign(1.0, case.reservoir_pressure) == math.copysign(1.0, read)


def test_array_fields_round_each_value_and_refuse_wrong_lengths():
    case = sepflash.Case()
    case.stage_pressure = [0.1] * 10
    assert case.stage_pressure == (float.fromhex("0x1.99999ap-4"),) * 10
    with pytest.raises(ValueError, match="stage_temperature"):
        case.stage_temperature = (60.0,) * 9 + (math.nan,)
    for field, size in [("feed_composition", 12), ("stage_pressure", 10),
                        ("stage_temperature", 10)]:
        for wrong in (size - 1, size + 1):
            with pytest.raises(ValueError, match=field):
                setattr(case, field, (1.0,) * wrong)
    assert case.stage_temperature == (0.0,) * 10
    with pytest.raises(TypeError):
        case.feed_composition = "0.5"


def test_element_assignment_is_an_error(worked):
    with pytest.raises(TypeError):
        worked.stage_pressure[0] = 300.0
    assert worked.stage_pressure[0] == 500.0


@pytest.mark.parametrize("count", [-1, 11, 2**40])
def test_stage_count_outside_its_range_is_refused(count):
    case = sepflash.Case()
    with pytest.raises(ValueError, match="stage_count"):
        case.stage_count = count
    assert case.stage_count == 0


def test_changing_a_stage_pressure_changes_the_result_and_back(worked):
    original = sepflash.run(worked)
    report = sepflash.results_report(worked, original)
    worked.stage_pressure = (300.0,) + worked.stage_pressure[1:]
    changed = sepflash.run(worked)
    assert changed.stages[0].pressure == 300.0
    assert changed.oil_formation_volume_factor != original.oil_formation_volume_factor
    assert changed != original
    worked.stage_pressure = (500,) + worked.stage_pressure[1:]
    again = sepflash.run(worked)
    assert again == original
    assert sepflash.results_report(worked, again) == report


def test_a_case_built_field_by_field_runs_as_the_read_one(worked):
    built = sepflash.Case()
    for field in ("feed_composition", "plus_molecular_weight", "plus_specific_gravity",
                  "stage_count", "reservoir_pressure", "reservoir_temperature",
                  "stage_pressure", "stage_temperature", "standard_pressure",
                  "standard_temperature"):
        setattr(built, field, getattr(worked, field))
    assert built == worked
    assert sepflash.run(built) == sepflash.run(worked)


def test_new_case_is_zero_and_copies_are_independent(worked):
    zero = sepflash.Case()
    assert (zero.stage_count, zero.reservoir_pressure) == (0, 0.0)
    assert zero.feed_composition == (0.0,) * 12 and zero.stage_pressure == (0.0,) * 10
    for twin in (copy.copy(worked), copy.deepcopy(worked)):
        assert twin == worked and twin is not worked
        twin.reservoir_pressure = 1.0
        assert worked.reservoir_pressure == 4000.0
    assert repr(worked).startswith("Case(stage_count=2, stage_pressure=(500, 14.7), ")
    with pytest.raises(TypeError):
        hash(worked)
