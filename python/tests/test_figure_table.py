"""The figures of Result and Stage as the library's table gives them: the attributes and
figures(), the columns of the tools."""

from __future__ import annotations

import gc
import math

import pytest

import sepflash
from conftest import single


def same(a, b) -> bool:
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a):
        return math.isnan(b)
    return type(a) is type(b) and a == b


@pytest.mark.parametrize("keywords", [{}, {"stage_figures": True}, {"tvp": True},
                                      {"stage_figures": True, "tvp": True}])
def test_figures_are_the_attributes_of_the_figures_asked_for(worked, keywords):
    result = sepflash.run(worked, **keywords)
    for units in sepflash.unit_systems:
        for figures, owner in [(result.figures(units), result)] + [
                (stage.figures(units), stage) for stage in result.stages]:
            assert all(same(value, getattr(owner, name)) for name, value in figures.items())
    defaults = list(result.figures())
    assert ("true_vapor_pressure" in defaults) == bool(keywords.get("tvp"))
    assert "stock_tank_oil_density" not in defaults  # it stands beside the converted ones
    metric = result.figures("metric")
    assert "stock_tank_oil_density_kg_m3" in metric and "stock_tank_oil_density" not in metric
    # Each figure once: converted where metric converts it, as the method gives it otherwise.
    assert [name for name in metric if name + "_rm3_sm3" in metric
            or name + "_sm3_sm3" in metric] == []
    assert len(metric) == len(defaults) + 1
    assert "stock_tank_oil_gravity" in metric and "gas_oil_ratio" not in metric
    both = result.figures("metric", both=True)
    assert set(metric) < set(both) and {"gas_oil_ratio", "stock_tank_oil_density"} < set(both)
    stage_names = result.stages[0].figures()
    assert ("liquid_density" in stage_names) == bool(keywords.get("stage_figures"))
    assert isinstance(stage_names["iteration_count"], int)
    assert stage_names["converged"] is True


def test_repr_shows_the_default_figures(worked):
    result = sepflash.run(worked, tvp=True, stage_figures=True)
    for owner, name, tail in [(result, "Result", ", stages=2)"),
                              (result.stages[0], "Stage", ")")]:
        text = repr(owner)
        assert text.startswith(f"{name}(") and text.endswith(tail)
        shown = dict(item.split("=") for item in text[len(name) + 1:-len(tail)].split(", "))
        # The default columns: not those asked for.
        defaults = {key: value for key, value in owner.figures().items()
                    if key not in ("true_vapor_pressure", "cumulative_gas_oil_ratio",
                                   "liquid_density", "shrinkage_factor")}
        assert list(shown) == list(defaults)
        for key, value in defaults.items():
            assert (repr(value) == shown[key] if isinstance(value, (bool, int))
                    else single(float(shown[key])) == value), key


def test_an_unknown_unit_system_is_refused_with_the_known_ones(worked):
    result = sepflash.run(worked)
    for owner in (result, result.stages[0]):
        with pytest.raises(ValueError, match="'field', 'metric'"):
            owner.figures("si")


def test_a_stage_outlives_its_result(worked):
    stages = sepflash.run(worked, stage_figures=True).stages
    gc.collect()
    # Its figures are read from the result's evaluation, which it keeps.
    assert (stages[1].pressure, stages[1].figures()) == (
        sepflash.run(worked, stage_figures=True).stages[1].pressure,
        sepflash.run(worked, stage_figures=True).stages[1].figures())
