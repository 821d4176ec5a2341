"""The plots of the studies: a sweep's and a grid's svg() are the bytes sepflash-sweep --svg
writes of the same sweep, every plot is an XML document without external references whose
optima and case are marked, every axis is ticked at 1, 2 or 5 times a power of ten with no label
twice, and a SweepPoints keeps its plot through a pickle."""

from __future__ import annotations

import math
import pickle
import subprocess
import xml.etree.ElementTree as ET

import pytest

import sepflash
from conftest import EXAMPLES, tool

SVG = "{http://www.w3.org/2000/svg}"


def tool_svg(tmp_path, name: str, args: list[str]) -> str:
    out = tmp_path / "plot.svg"
    completed = subprocess.run(
        [tool("SEPFLASH_SWEEP"), *args, "--svg", str(out), "-q", str(EXAMPLES / f"{name}.case")],
        capture_output=True, text=True, timeout=120)
    assert completed.returncode == 0, completed.stderr
    return out.read_text(encoding="utf-8")


def parsed(svg: str) -> ET.Element:
    """The document, parsed as XML; it holds nothing from elsewhere."""
    root = ET.fromstring(svg.encode("utf-8"))
    assert root.tag == SVG + "svg"
    for element in root.iter():
        assert not any(name.endswith("href") for name in element.attrib), element.attrib
        assert all(not value.startswith("url(") or value.startswith("url(#")
                   for value in element.attrib.values())
    assert svg.count("http") == 1  # the namespace name
    return root


def by_class(root: ET.Element, name: str) -> list[ET.Element]:
    return [e for e in root.iter() if e.get("class") == name]


def axis_labels(root: ET.Element, *, x: str | None = None, y: str | None = None,
                anchor: str, low: float = -math.inf, high: float = math.inf) -> list[str]:
    """The texts standing at x (a vertical axis, between low and high) or at y (across)."""
    return [e.text for e in root.iter(SVG + "text")
            if e.get("text-anchor") == anchor and (x is None or e.get("x") == x)
            and (y is None or e.get("y") == y) and low <= float(e.get("y")) <= high]


def one_two_five(difference: float) -> float:
    power = 10.0 ** math.floor(math.log10(difference) + 1e-9)
    for m in (1.0, 2.0, 5.0, 10.0):
        if abs(difference / power - m) < 1e-6:
            return m * power
    pytest.fail(f"a step of {difference!r} is no 1, 2 or 5 times a power of ten")


def check_ticks(texts: list[str]) -> None:
    """Two or more labels, each once, at even steps of 1, 2 or 5 times a power of ten, each a
    multiple of its step."""
    assert len(texts) >= 2
    assert len(set(texts)) == len(texts), texts
    values = sorted(float(t) for t in texts)
    step = one_two_five(values[1] - values[0])
    for before, after in zip(values, values[1:]):
        assert after - before == pytest.approx(step, rel=1e-6), texts
    for value in values:
        assert value / step == pytest.approx(round(value / step), abs=1e-6), texts


def check_sweep_ticks(root: ET.Element) -> None:
    check_ticks(axis_labels(root, y="526.0", anchor="middle"))
    for top in (58.0, 218.0, 378.0):  # the three panels
        check_ticks(axis_labels(root, x="82.0", anchor="end", low=top, high=top + 134.0))


# (example, the tool's options, sweep's arguments): the README's sweep, one reaching pressures
# whose trains divide by zero, and one of temperatures.
SWEEPS = [
    ("worked", ["--stage", "1", "--from", "20", "--to", "1000", "--points", "50"],
     {"stage": 1, "start": 20.0, "stop": 1000.0, "points": 50}),
    ("worked", ["--stage", "1", "--from", "0.0001", "--to", "4000", "--points", "40"],
     {"stage": 1, "start": 0.0001, "stop": 4000.0, "points": 40}),
    ("volatile_oil", ["--vary", "temperature", "--stage", "2", "--points", "9"],
     {"stage": 2, "points": 9, "vary": "temperature"}),
]


@pytest.mark.parametrize("name, args, keywords", SWEEPS)
def test_a_sweeps_plot_is_the_tools(tmp_path, name, args, keywords):
    points = sepflash.sweep(sepflash.read_case_file(EXAMPLES / f"{name}.case"), **keywords)
    svg = points.svg()
    assert svg == tool_svg(tmp_path, name, args)
    assert points._repr_svg_() == svg  # pylint: disable=protected-access
    root = parsed(svg)
    optima = by_class(root, "optimum")
    assert sorted(e.get("id") for e in optima) == ["optimum-fvf", "optimum-gravity"]
    check_sweep_ticks(root)
    faults = sum(p.error is not None for p in points)
    assert (len(by_class(root, "fault")) > 0) == (faults > 0)


def test_the_readme_plots_are_pythons():
    worked = sepflash.read_case_file(EXAMPLES / "worked.case")
    volatile = sepflash.read_case_file(EXAMPLES / "volatile_oil.case")
    sweep_dir = EXAMPLES.parent / "sweep"
    assert sepflash.sweep(worked, 1, 20.0, 1000.0, 50).svg() == (
        sweep_dir / "worked-sweep.svg").read_text(encoding="utf-8")
    assert sepflash.grid(volatile, (1, 300.0, 1500.0, 25), (2, 30.0, 300.0, 28)).svg() == (
        sweep_dir / "volatile-grid.svg").read_text(encoding="utf-8")


def test_a_grids_plot_is_the_tools_and_marks_the_optima_and_the_case(tmp_path):
    # The first stage's lowest pressures divide by zero: blank cells, listed in the legend.
    points = sepflash.grid(sepflash.read_case_file(EXAMPLES / "worked.case"),
                           (1, 0.0001, 2000.0, 5), (2, 2.0, 10.0, 4))
    svg = points.svg()
    assert svg == tool_svg(tmp_path, "worked", [
        "--stage", "1", "--from", "0.0001", "--to", "2000", "--points", "5",
        "--stage", "2", "--from", "2", "--to", "10", "--points", "4"])
    root = parsed(svg)
    assert sorted(e.get("id") for e in by_class(root, "optimum")) == [
        "optimum-fvf", "optimum-gravity"]
    assert "blank: 4 of 20 points met an arithmetic fault: code 2100" in svg
    # The case, 500 and 14.7 psia, lies outside the grid: no mark, the legend says so.
    assert not by_class(root, "case")
    assert "the case, 500 and 14.7 psia: 40.36 \u00b0API, outside the grid" in svg
    check_ticks(axis_labels(root, y="462.0", anchor="middle"))
    check_ticks(axis_labels(root, x="76.0", anchor="end"))

    volatile = sepflash.grid(sepflash.read_case_file(EXAMPLES / "volatile_oil.case"),
                             (1, 300.0, 1500.0, 13), (2, 30.0, 290.0, 14))
    root = parsed(volatile.svg())
    assert len(by_class(root, "case")) == 1
    levels = [e.get("data-level") for e in by_class(root, "contour")]
    assert len(levels) > 2 and len(set(levels)) == len(levels)
    check_ticks(levels)


def test_the_points_carry_their_study(worked):
    points = sepflash.sweep(worked, 1, 20.0, 1000.0, 50, tvp=True)
    assert points.vary == "pressure"
    assert points.ranges == ((1, 20.0, 1000.0, 50),)
    assert points.case_values == (500.0,)
    best = max((p for p in points if p.result), key=lambda p: p.result.stock_tank_oil_gravity)
    assert points.highest_gravity is best
    assert points.highest_gravity.stage_values == (140.0,)
    assert points.lowest_fvf in points
    assert points.case_result == sepflash.run(worked, tvp=True)
    # The defaults filled in: a quarter of the stage's pressure, kept above the next, to four
    # times it.
    temperatures = sepflash.sweep(worked, 2, vary="temperature", points=5)
    assert temperatures.ranges == ((2, 60.0, 200.0, 5),)
    assert temperatures.vary == "temperature" and temperatures.case_values == (60.0,)


def test_a_pickled_sweep_draws_the_same_plot(worked):
    points = sepflash.grid(worked, (1, 100.0, 900.0, 5), (2, 14.7, 50.0, 3))
    svg = points.svg()
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        again = pickle.loads(pickle.dumps(points, protocol))
        assert again == points and again.ranges == points.ranges
        assert again.highest_gravity is again[again.highest_gravity.index]
        assert again.svg() == svg
    # Points pickled by 1.5 held the points and the doubts alone: they load, without a plot.
    old = sepflash.SweepPoints(list(points), points.warnings)
    assert pickle.loads(pickle.dumps(old)) == old
    assert old._repr_svg_() is None  # pylint: disable=protected-access
    with pytest.raises(ValueError, match="no sweep or grid to plot"):
        old.svg()


def test_an_optimums_plot_marks_the_varied_stages_and_the_objective(worked):
    optimum = sepflash.optimize(worked)
    root = parsed(optimum.svg())
    assert root.get("height") == "420"
    stages = by_class(root, "stage")
    assert [(g.get("data-stage"), g.get("data-varied")) for g in stages] == [
        ("1", "true"), ("2", "false")]
    assert [e.get("data-stage") for e in by_class(root, "varied")] == ["1"]
    (objective,) = [e for e in by_class(root, "optimum") if e.get("id")]
    assert objective.get("id") == "optimum-gravity"
    texts = [e.text for e in root.iter(SVG + "text")]
    assert f"{optimum.case.stage_pressure[0]:g}" in texts
    assert f"{optimum.result.stock_tank_oil_gravity:.2f}" in texts
    assert f"{sepflash.run(worked).stock_tank_oil_gravity:.2f}" in texts
    check_ticks(axis_labels(root, x="72.0", anchor="end"))
    check_ticks(axis_labels(root, x="582.0", anchor="end"))
    assert optimum._repr_svg_() == optimum.svg()  # pylint: disable=protected-access

    limited = sepflash.optimize(worked, max_tvp=10.0, objective="fvf")
    root = parsed(limited.svg())
    (heated,) = by_class(root, "heated")
    assert heated.get("data-stage") == "2"
    assert [e.get("id") for e in by_class(root, "optimum") if e.get("id")] == ["optimum-fvf"]
    assert "the limit is active" in limited.svg()
    check_ticks(axis_labels(root, x="442.0", anchor="end"))
    assert pickle.loads(pickle.dumps(limited)).svg() == limited.svg()


def test_an_optimum_without_a_plot_says_so(worked):
    optimum = sepflash.optimize(worked)
    state = optimum.__getstate__()
    older = sepflash.Optimum.__new__(sepflash.Optimum)
    older.__setstate__(state[:6])  # 1.5's layout
    assert older._repr_svg_() is None  # pylint: disable=protected-access
    with pytest.raises(ValueError, match="holds no plot"):
        older.svg()
