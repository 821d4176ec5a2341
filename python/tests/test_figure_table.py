"""The figures of Result and Stage as the library's table gives them: the attributes, the stubs
that declare them, and figures(), the columns of the tools."""

from __future__ import annotations

import ast
import math
import pathlib

import pytest

import sepflash
from conftest import EXAMPLES, single

STUBS = pathlib.Path(__file__).resolve().parents[1] / "sepflash" / "_sepflash.pyi"


def properties_of(cls) -> list[str]:
    return [name for name, value in vars(cls).items() if isinstance(value, property)]


def stub_properties() -> dict[str, list[str]]:
    classes = {}
    for node in ast.parse(STUBS.read_text()).body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = [
                item.name for item in node.body
                if isinstance(item, ast.FunctionDef)
                and any(isinstance(d, ast.Name) and d.id == "property"
                        for d in item.decorator_list)]
    return classes


@pytest.fixture(scope="module")
def full() -> sepflash.Result:
    """A result holding every figure."""
    return sepflash.run(sepflash.read_case_file(EXAMPLES / "volatile_oil.case"),
                        stage_figures=True, tvp=True, pb=True, vl4=True)


def table_names(figures_of) -> list[str]:
    """The field figures, then those of each other unit system, in the table's order."""
    names: list[str] = []
    for units in sepflash.unit_systems[1:]:
        names += [name for name in figures_of(units) if name not in names]
    return names


def test_the_stubs_declare_the_attributes_in_the_tables_order(full):
    assert sepflash.unit_systems[0] == "field" and len(sepflash.unit_systems) > 1
    stubs = stub_properties()
    for cls, figures_of in ((sepflash.Result, full.figures),
                            (sepflash.Stage, full.stages[0].figures)):
        attributes = properties_of(cls)
        assert stubs[cls.__name__] == attributes
        names = table_names(figures_of)
        assert attributes[:len(names)] == names
    for cls in (sepflash.SweepPoint, sepflash.Optimum, sepflash.Case, sepflash.Fit,
                sepflash.FitFigure):
        assert stubs[cls.__name__] == properties_of(cls)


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
    assert "stock_tank_oil_density" in result.figures("metric")
    stage_names = result.stages[0].figures()
    assert ("liquid_density" in stage_names) == bool(keywords.get("stage_figures"))
    assert isinstance(stage_names["iteration_count"], int)
    assert stage_names["converged"] is True


def test_repr_shows_the_default_figures(worked):
    result = sepflash.run(worked, tvp=True)
    text = repr(result)
    assert text.startswith("Result(") and text.endswith(", stages=2)")
    shown = dict(item.split("=") for item in text[len("Result("):-1].split(", "))
    del shown["stages"]
    defaults = {name: value for name, value in result.figures().items()
                if name != "true_vapor_pressure"}
    assert list(shown) == list(defaults)
    assert all(single(float(shown[name])) == value for name, value in defaults.items())


def test_an_unknown_unit_system_is_refused_with_the_known_ones(worked):
    result = sepflash.run(worked)
    for owner in (result, result.stages[0]):
        with pytest.raises(ValueError, match="'field', 'metric'"):
            owner.figures("si")
