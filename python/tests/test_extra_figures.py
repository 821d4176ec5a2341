"""The figures worked out only when asked for, and the metric units beside the field units."""

from __future__ import annotations

import copy
import math

import pytest

import sepflash
from conftest import EXAMPLES, is_single, single

NAMES = ("worked", "volatile_oil", "heavy_oil", "ten_stage")
STAGE_FIGURES = ("cumulative_gas_oil_ratio", "liquid_density", "shrinkage_factor",
                 "cumulative_gas_oil_ratio_sm3_sm3", "liquid_density_kg_m3")

# The conversions from the definitions of the units, in Python's doubles.
BARA_PER_PSIA = 6894.757293168 / 100000
MJ_SM3_PER_BTU_SCF = (1055.05585262 / 0.028316846592) / 1e6
KG_M3_PER_LB_FT3 = 16.018463373960138


def example(name: str) -> sepflash.Case:
    return sepflash.read_case_file(EXAMPLES / f"{name}.case")


@pytest.fixture
def light_oil(worked) -> sepflash.Case:
    """Heptanes plus with a fifth of nitrogen, its one stage at 1000 psia: its liquid is taken as
    stock tank oil still full of nitrogen, which boils above 1000 psia at 100 deg F."""
    case = copy.copy(worked)
    case.feed_composition = (0.0, 0.0, 0.2) + (0.0,) * 8 + (0.8,)
    case.stage_count = 1
    case.stage_pressure = (1000.0,) + worked.stage_pressure[1:]
    case.stage_temperature = (60.0,) + worked.stage_temperature[1:]
    return case


@pytest.mark.parametrize("stage_figures, tvp", [(False, False), (True, False), (False, True)])
def test_only_what_is_asked_for_is_worked_out(worked, stage_figures, tvp):
    result = sepflash.run(worked, stage_figures=stage_figures, tvp=tvp)
    for stage in result.stages:
        for name in STAGE_FIGURES:
            value = getattr(stage, name)
            assert (value is not None) == stage_figures, name
    assert (result.true_vapor_pressure is not None) == tvp
    assert (result.true_vapor_pressure_bara is not None) == tvp
    # Always there, and the same bits whatever was asked for.
    assert result.stock_tank_oil_density == sepflash.run(worked).stock_tank_oil_density
    assert is_single(result.stock_tank_oil_density) and result.stock_tank_oil_density > 0
    assert result.warnings == ()


def test_extras_are_keywords_and_count_in_equality(worked):
    with pytest.raises(TypeError):
        sepflash.run(worked, True)
    plain = sepflash.run(worked)
    assert plain == sepflash.run(worked, stage_figures=False, tvp=False, pb=False, vl4=False)
    for keyword in ("stage_figures", "tvp", "pb", "vl4"):
        assert plain != sepflash.run(worked, **{keyword: True}), keyword


@pytest.mark.parametrize("name", NAMES)
def test_cumulative_gas_oil_ratio_adds_up_the_stages(name):
    result = sepflash.run(example(name), stage_figures=True)
    running = 0.0
    for stage in result.stages:
        running += stage.gas_oil_ratio
        assert stage.cumulative_gas_oil_ratio == pytest.approx(running, rel=1e-6)
        assert is_single(stage.cumulative_gas_oil_ratio)
        assert 0 < stage.shrinkage_factor <= 1.0 and stage.liquid_density > 0
    assert result.stages[-1].cumulative_gas_oil_ratio == pytest.approx(result.gas_oil_ratio,
                                                                       rel=1e-6)


def test_a_last_stage_at_standard_conditions_holds_the_stock_tank_oil(worked):
    result = sepflash.run(worked, stage_figures=True)
    first, last = result.stages
    assert (last.pressure, last.temperature) == (worked.standard_pressure,
                                                 worked.standard_temperature)
    assert last.shrinkage_factor == 1.0
    assert last.liquid_density == result.stock_tank_oil_density
    # The separator's liquid still holds gas and is warmer, so it is lighter and shrinks.
    assert first.liquid_density < last.liquid_density and first.shrinkage_factor < 1.0


@pytest.mark.parametrize("name, psia", [("worked", 21.15), ("volatile_oil", 22.63),
                                        ("heavy_oil", 16.40), ("ten_stage", 23.19)])
def test_true_vapor_pressure_is_the_bubble_point_at_100_f(name, psia):
    result = sepflash.run(example(name), tvp=True)
    tvp = result.true_vapor_pressure
    assert tvp == pytest.approx(psia, abs=0.01) and is_single(tvp)
    assert abs(sepflash.bubble_point_residual(result.oil_composition, tvp, 100.0)) < 1e-4
    # The sum of x K falls with pressure, so it brackets the root.
    assert sepflash.bubble_point_residual(result.oil_composition, tvp - 0.5, 100.0) > 0
    assert sepflash.bubble_point_residual(result.oil_composition, tvp + 0.5, 100.0) < 0
    assert result.warnings == ()


def test_no_root_leaves_the_true_vapor_pressure_empty_and_says_why(light_oil):
    plain = sepflash.run(light_oil)
    result = sepflash.run(light_oil, stage_figures=True, tvp=True)
    assert result.true_vapor_pressure is None and result.true_vapor_pressure_bara is None
    # The run's own warnings first, then the figure's; nothing else is lost.
    assert result.warnings[:-1] == plain.warnings
    assert result.warnings[-1].code == "figure-empty"
    assert result.warnings[-1].subject == "true_vapor_pressure"
    assert "true vapour pressure" in result.warnings[-1].text
    assert "above 1000 psia" in str(result.warnings[-1])
    assert result.gas_oil_ratio == plain.gas_oil_ratio
    assert result.stages[0].shrinkage_factor is not None
    assert sepflash.bubble_point_residual(result.oil_composition, 1000.0, 100.0) > 0


@pytest.mark.parametrize("name", NAMES)
def test_metric_figures_are_the_field_figures_converted_then_rounded_to_single(name):
    r = sepflash.run(example(name), stage_figures=True, tvp=True)
    pairs = [
        (r.oil_formation_volume_factor_rm3_sm3, r.oil_formation_volume_factor),
        (r.gas_oil_ratio_sm3_sm3, r.gas_oil_ratio / 5.615),
        (r.stock_tank_oil_density_kg_m3, r.stock_tank_oil_density * KG_M3_PER_LB_FT3),
        (r.separator_gas_heating_value_mj_sm3,
         r.separator_gas_heating_value * MJ_SM3_PER_BTU_SCF),
        (r.true_vapor_pressure_bara, r.true_vapor_pressure * BARA_PER_PSIA),
    ]
    for s in r.stages:
        pairs += [
            (s.pressure_bara, s.pressure * BARA_PER_PSIA),
            (s.temperature_degc, (s.temperature - 32) / 1.8),
            (s.gas_oil_ratio_sm3_sm3, s.gas_oil_ratio / 5.615),
            (s.cumulative_gas_oil_ratio_sm3_sm3, s.cumulative_gas_oil_ratio / 5.615),
            (s.liquid_density_kg_m3, s.liquid_density * KG_M3_PER_LB_FT3),
        ]
    # The double conversion rounded to single, as the tools' CSVs have it, and not the double.
    assert [got for got, _ in pairs] == [single(double) for _, double in pairs]
    assert any(got != double for got, double in pairs)


def test_metric_keeps_the_standard_conditions(worked):
    last = sepflash.run(worked).stages[-1]
    assert last.temperature_degc == pytest.approx(15.5556, abs=1e-4)
    assert last.pressure_bara == pytest.approx(1.01353, abs=1e-5)  # not 1.01325


@pytest.mark.parametrize("jobs", [1, 4])
def test_run_many_gives_what_run_gives(light_oil, jobs):
    cases = [example(name) for name in NAMES] + [light_oil]
    for keywords in ({}, {"stage_figures": True}, {"tvp": True},
                     {"stage_figures": True, "tvp": True}, {"pb": True, "vl4": True}):
        expected = [sepflash.run(case, **keywords) for case in cases]
        assert sepflash.run_many(cases, jobs=jobs, **keywords) == expected


def test_bubble_point_residual_checks_its_arguments():
    heptanes_plus = (0.0,) * 11 + (1.0,)
    with pytest.raises(ValueError, match="composition"):
        sepflash.bubble_point_residual(heptanes_plus[1:], 14.7, 100.0)
    with pytest.raises(ValueError, match="pressure"):
        sepflash.bubble_point_residual(heptanes_plus, math.inf, 100.0)
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.bubble_point_residual(heptanes_plus, 0.0, 100.0)
    assert raised.value.code == 2100
