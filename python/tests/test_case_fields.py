"""Case fields set from Python: rounded as an answer is, refused where an answer is."""

from __future__ import annotations

import copy
import math

import pytest

import sepflash
from conftest import RESERVOIR_PRESSURE_LINE, single, with_line

# Case's properties, in the schema's order: the fields that share a Python name are one.
FIELDS = tuple(dict.fromkeys(field.python for field in sepflash.case_fields()))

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


def test_stage_fields_take_a_value_per_stage_or_all_ten(worked):
    worked.stage_temperature = (70.0,) * 10
    worked.stage_pressure = (300.0, 14.7)
    worked.stage_temperature = [80, 65.5]
    assert worked.stage_pressure[:3] == (300.0, single(14.7), 0.0)
    assert worked.stage_temperature == (80.0, 65.5) + (70.0,) * 8
    worked.stage_count = 3
    worked.stage_pressure = (600.0, 300.0, 14.7)
    assert worked.stage_pressure[:3] == (600.0, 300.0, single(14.7))
    for count, wrong, allowed in [(3, 2, "3 (one per stage of stage_count) or 10"),
                                  (0, 1, "0 (one per stage of stage_count) or 10"),
                                  (10, 2, "10")]:
        worked.stage_count = count
        before = worked.stage_pressure
        with pytest.raises(ValueError) as raised:
            worked.stage_pressure = (100.0,) * wrong
        assert str(raised.value) == f"stage_pressure takes {allowed} values, not {wrong}"
        # A refused value leaves every slot as it was, not only those after it.
        taken = count or 10
        with pytest.raises(ValueError, match="stage_pressure"):
            worked.stage_pressure = (1.0,) * (taken - 1) + (math.inf,)
        assert worked.stage_pressure == before


# Each field with a value of the wrong type; the message must say which field it was.
WRONG_TYPES = [
    ("reservoir_pressure", "x"),
    ("standard_temperature", None),
    ("plus_molecular_weight", [218.0]),
    ("feed_composition", "0.5"),
    ("feed_composition", 0.5),
    ("stage_temperature", {60.0: 1}),
    ("stage_pressure", (500.0, "14.7")),
    ("stage_count", 2.0),
    ("stage_count", "2"),
]


@pytest.mark.parametrize("field, value", WRONG_TYPES)
def test_a_value_of_the_wrong_type_names_its_field(worked, field, value):
    before = copy.copy(worked)
    with pytest.raises(TypeError, match=field):
        setattr(worked, field, value)
    assert worked == before


def test_numbers_of_other_types_are_taken():
    fraction = type("Fraction", (), {"__float__": lambda self: 0.25})
    count = type("Count", (), {"__index__": lambda self: 2})
    case = sepflash.Case()
    case.reservoir_pressure = 4000
    case.plus_specific_gravity = fraction()
    case.stage_count = count()
    case.stage_pressure = (500, fraction())
    assert (case.reservoir_pressure, case.plus_specific_gravity, case.stage_count) == (
        4000.0, 0.25, 2)
    assert case.stage_pressure[:2] == (500.0, 0.25)
    with pytest.raises(ValueError, match="reservoir_pressure"):
        case.reservoir_pressure = 10**400


def test_element_assignment_is_an_error(worked):
    with pytest.raises(TypeError):
        worked.stage_pressure[0] = 300.0
    assert worked.stage_pressure[0] == 500.0


@pytest.mark.parametrize("count, taken", [(0, True), (10, True), (-1, False), (11, False),
                                          (2**40, False), (2**70, False)])
def test_stage_count_is_0_to_10(count, taken):
    case = sepflash.Case()
    case.stage_count = 5
    if taken:
        case.stage_count = count
        assert case.stage_count == count
        return
    with pytest.raises(ValueError, match="stage_count"):
        case.stage_count = count
    assert case.stage_count == 5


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
    for field in FIELDS:
        setattr(built, field, getattr(worked, field))
    assert built == worked
    assert sepflash.run(built) == sepflash.run(worked)


# Each field of a case changed alone, a slot of an array field past stage_count among them.
CHANGED_ALONE = [
    ("feed_composition", lambda v: v[:11] + (v[11] + 0.001,)),
    ("plus_molecular_weight", lambda v: v + 0.5),
    ("plus_specific_gravity", lambda v: -v),
    ("stage_count", lambda v: v + 1),
    ("reservoir_pressure", lambda v: v * 2),
    ("reservoir_temperature", lambda v: v - 1),
    ("stage_pressure", lambda v: (v[0], 0.0) + v[2:]),
    ("stage_temperature", lambda v: v[:9] + (1.0,)),
    ("standard_pressure", lambda v: 0.0),
    ("standard_temperature", lambda v: v + 2.0**-16),
]
assert sorted(field for field, _ in CHANGED_ALONE) == sorted(FIELDS)


@pytest.mark.parametrize("field, change", CHANGED_ALONE)
def test_a_case_with_one_field_changed_is_unequal(worked, field, change):
    other = copy.copy(worked)
    setattr(other, field, change(getattr(worked, field)))
    assert getattr(other, field) != getattr(worked, field)
    assert other != worked and not other == worked
    assert worked != other and not worked == other


def test_cases_with_other_reader_warnings_are_unequal(worked_lines, worked):
    warned = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4000 psia"))
    assert warned.reader_warnings and warned != worked
    plain = copy.copy(warned)
    plain.reservoir_pressure = 1.0
    plain.reservoir_pressure = 4000.0
    assert plain == warned  # the warnings stay with the case through an edit


def test_new_case_is_zero_and_copies_are_independent(worked):
    zero = sepflash.Case()
    values = [getattr(zero, name) for name in FIELDS]
    flat = [v for value in values for v in (value if isinstance(value, tuple) else (value,))]
    assert len(flat) == 12 + 2 + 1 + 2 + 2 * 10 + 2
    # +0 throughout, as an answer of 0 gives.
    assert all(v == 0 and math.copysign(1.0, v) == 1.0 for v in flat)
    assert zero.reader_warnings == ()
    for twin in (copy.copy(worked), copy.deepcopy(worked)):
        assert twin == worked and twin is not worked
        twin.reservoir_pressure = 1.0
        assert worked.reservoir_pressure == 4000.0
    with pytest.raises(TypeError):
        hash(worked)


def test_a_case_is_made_by_keyword_and_its_repr_makes_it_again(worked):
    given = {name: getattr(worked, name) for name in reversed(FIELDS)}
    # In any order of the keywords: stage_count is set before the stage properties.
    assert sepflash.Case(**given) == worked
    text = repr(worked)
    assert text.startswith("Case(feed_composition=(0.0091, 0, 0.0016, ")
    assert "stage_count=2, stage_pressure=(500, 14.7), stage_temperature=(75, 60)," in text
    assert eval(text, {"Case": sepflash.Case}) == worked
    one = sepflash.Case(stage_count=1, stage_pressure=[300])
    assert repr(one).endswith("stage_count=1, stage_pressure=(300,), stage_temperature=(0,), "
                              "reservoir_pressure=0, reservoir_temperature=0, "
                              "standard_pressure=0, standard_temperature=0)")
    # Refused as the setters refuse, and what no property is.
    for keywords, error, message in [
            ({"stage_pressure": (500.0, 14.7)}, ValueError, "stage_pressure takes 0 "),
            ({"stage_count": 11}, ValueError, "stage_count must be 0 to 10"),
            ({"reservoir_pressure": "x"}, TypeError, "reservoir_pressure"),
            ({"stage_pressures": (1.0,)}, TypeError, "unexpected keyword argument "
                                                     "'stage_pressures'")]:
        with pytest.raises(error, match=message):
            sepflash.Case(**keywords)
    with pytest.raises(TypeError, match="by keyword only"):
        sepflash.Case(worked)


def test_component_names_are_the_warnings_names_in_composition_order(worked):
    assert len(sepflash.component_names) == sepflash.COMPONENT_COUNT
    cases = []
    for i in range(sepflash.COMPONENT_COUNT):
        case = copy.copy(worked)
        case.feed_composition = tuple(-0.001 if j == i else x
                                      for j, x in enumerate(worked.feed_composition))
        cases.append(case)
    for i, (name, result) in enumerate(zip(sepflash.component_names, sepflash.run_many(cases))):
        (warning,) = [w for w in result.warnings if w.code == "mole-fraction-range"]
        assert warning.text == f"the mole fraction of {name}, -0.001, is below 0"
        assert warning.subject == sepflash.case_fields()[i].name
