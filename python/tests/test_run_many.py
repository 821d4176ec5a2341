"""run_many: in order, one outcome per case, the same bits on any number of threads."""

from __future__ import annotations

import copy

import pytest

import sepflash
from conftest import EXAMPLES


def outcomes_agree(a, b) -> bool:
    if isinstance(a, sepflash.FatalError):
        return (type(b) is sepflash.FatalError
                and (a.message, a.code, a.status, a.context)
                == (b.message, b.code, b.status, b.context))
    return a == b


@pytest.fixture
def cases() -> list[sepflash.Case]:
    """Every example, a case that divides by zero in the middle, and pressure variations."""
    examples = [sepflash.read_case_file(EXAMPLES / f"{name}.case")
                for name in ("worked", "heavy_oil", "volatile_oil", "ten_stage")]
    broken = copy.copy(examples[0])
    broken.stage_pressure = (0.0,) + broken.stage_pressure[1:]
    varied = []
    for pressure in range(20, 1001, 20):
        case = copy.copy(examples[0])
        case.stage_pressure = (float(pressure),) + case.stage_pressure[1:]
        varied.append(case)
    return examples[:2] + [broken] + examples[2:] + varied


def loop(cases):
    outcomes = []
    for case in cases:
        try:
            outcomes.append(sepflash.run(case))
        except sepflash.FatalError as error:
            outcomes.append(error)
    return outcomes


def test_run_many_equals_a_loop(cases):
    expected = loop(cases)
    got = sepflash.run_many(cases)
    assert isinstance(got, list) and len(got) == len(cases)
    assert isinstance(got[2], sepflash.FatalError) and got[2].code == 2100
    assert all(outcomes_agree(a, b) for a, b in zip(expected, got))


def test_thread_counts_give_the_same_bits(cases):
    one = sepflash.run_many(cases, jobs=1)
    eight = sepflash.run_many(cases, jobs=8)
    assert all(outcomes_agree(a, b) for a, b in zip(one, eight))
    assert len(one) == len(eight)


def test_run_many_edges(cases):
    assert sepflash.run_many([]) == []
    assert sepflash.run_many(iter(cases[:1]), jobs=100) == [sepflash.run(cases[0])]
    with pytest.raises(ValueError, match="jobs"):
        sepflash.run_many(cases, jobs=-1)
    with pytest.raises(TypeError):
        sepflash.run_many([cases[0], "worked.case"])
