"""The worked example case through the module: the same bits as the program."""

from __future__ import annotations

import pytest

import sepflash
from conftest import EXAMPLES, is_single, single


def test_stages_are_the_programs():
    result = sepflash.run(sepflash.read_case_file(EXAMPLES / "worked.case"))
    first, second = result.stages
    assert (first.pressure, first.temperature) == (500.0, 75.0)
    assert first.vapor_fraction == single(0.349699974)
    assert (first.iteration_count, first.converged) == (4, True)
    assert (second.pressure, second.temperature) == (single(14.7), 60.0)
    assert second.vapor_fraction == single(0.338906944)
    assert (second.iteration_count, second.converged) == (3, True)


def test_five_answers_are_the_programs(worked):
    result = sepflash.run(worked)
    assert result.oil_formation_volume_factor == single(1.4661864)
    assert result.stock_tank_oil_gravity == single(40.356705)
    assert result.gas_oil_ratio == single(796.8039)
    assert result.separator_gas_gravity == single(0.938759)
    assert result.separator_gas_heating_value == single(1501.0852)
    assert result.warnings == ()


def test_every_value_is_a_single(worked):
    result = sepflash.run(worked)
    values = [
        result.oil_formation_volume_factor, result.stock_tank_oil_gravity,
        result.gas_oil_ratio, result.separator_gas_gravity,
        result.separator_gas_heating_value, result.stock_tank_oil_moles,
        *result.oil_composition, *result.gas_composition,
    ]
    for stage in result.stages:
        values += [stage.vapor_fraction, stage.gas_moles, stage.gas_gravity,
                   stage.gas_heating_value, stage.gas_oil_ratio,
                   *stage.liquid_composition, *stage.vapor_composition]
    assert len(result.oil_composition) == len(result.gas_composition) == 12
    assert all(isinstance(v, float) and is_single(v) for v in values)


@pytest.mark.parametrize("name", ["worked", "heavy_oil", "volatile_oil", "ten_stage"])
def test_report_bytes_are_the_programs(name):
    case = sepflash.read_case_file(EXAMPLES / f"{name}.case")
    report = sepflash.results_report(case, sepflash.run(case))
    assert report == (EXAMPLES / f"{name}.results").read_bytes()


def test_text_and_bytes_read_alike(worked_path, worked):
    assert sepflash.read_case(worked_path.read_text()) == worked
    assert sepflash.read_case(worked_path.read_bytes()) == worked


def test_version_is_the_librarys():
    parts = sepflash.__version__.split(".")
    assert len(parts) == 3 and all(p.isdigit() for p in parts)


def test_the_package_shows_its_public_names_only():
    names = dir(sepflash)
    assert names == sorted(sepflash.__all__)
    assert all(hasattr(sepflash, name) for name in names)
    assert not {"os", "Union", "annotations"} & set(vars(sepflash))
