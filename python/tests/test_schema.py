"""The module's edge against the library's schema (Case's properties and keywords, Result's and
Stage's attributes, in the schema's order and with its descriptions), and the stub written at
build against the module."""

from __future__ import annotations

import ast
import inspect
import pathlib
import re

import pytest

import sepflash
from conftest import EXAMPLES

STUB = pathlib.Path(sepflash.__file__).with_name("_sepflash.pyi")


def properties_of(cls) -> list[str]:
    return [name for name, value in vars(cls).items() if isinstance(value, property)]


def words(text: str) -> str:
    return " ".join(text.split())


def documented(cls, name: str, description: str) -> bool:
    """The property's docstring starts with the row's description."""
    return words(vars(cls)[name].__doc__).startswith(words(description))


@pytest.fixture(scope="module")
def full() -> sepflash.Result:
    """A result holding every figure."""
    words = {row.option: True for row in sepflash.figures() if row.option is not None}
    return sepflash.run(sepflash.read_case_file(EXAMPLES / "volatile_oil.case"), **words)


def converted_names(owner: str, figures_of) -> list[str]:
    """The converted attributes, in the unit systems' order, as figures() names them."""
    field = {row.name for row in rows_of(owner, False)}
    names: list[str] = []
    for units in sepflash.unit_systems[1:]:
        names += [name for name in figures_of(units) if name not in field]
    return names


def rows_of(owner: str, composition: bool) -> list[sepflash.FigureRow]:
    return [row for row in sepflash.figures()
            if row.owner == owner and (row.kind == "composition") == composition]


def expected_attributes(owner: str, figures_of) -> list[str]:
    """Every figure, each converted one, the compositions, then the class's own."""
    own = {"Result": ["stages", "warnings"], "Stage": []}[owner]
    return ([row.name for row in rows_of(owner, False)] + converted_names(owner, figures_of)
            + [row.name for row in rows_of(owner, True)] + own)


@pytest.mark.parametrize("owner", ["Case", "Result", "Stage"])
def test_the_classes_are_the_schemas_rows_in_their_order(full, owner):
    cls = getattr(sepflash, owner)
    if owner == "Case":
        fields = sepflash.case_fields()
        names = list(dict.fromkeys(field.python for field in fields))
        assert properties_of(cls) == names + ["reader_warnings"]
        for name in names:
            rows = [field for field in fields if field.python == name]
            assert documented(cls, name, rows[0].description), name
            # A list holds its rows in the order of their index; a property of one row has none.
            assert [row.index for row in rows] == (list(range(len(rows))) if len(rows) > 1
                                                  else [None])
            value = getattr(sepflash.Case(), name)
            assert len(value) == len(rows) if len(rows) > 1 else not isinstance(value, tuple)
        # Case() takes each property as its keyword, and the stub says so.
        stub_init = stub_classes()["Case"]["__init__"]
        assert [arg.arg for arg in stub_init.args.kwonlyargs] == names
        return
    source = full if owner == "Result" else full.stages[0]
    assert properties_of(cls) == expected_attributes(owner, source.figures)
    for row in rows_of(owner, False) + rows_of(owner, True):
        assert documented(cls, row.name, row.description), row.name
        value = getattr(source, row.name)
        kinds = {"real": float, "count": int, "flag": bool, "composition": tuple}
        assert isinstance(value, kinds[row.kind]), row.name
        if row.kind == "composition":
            assert len(value) == sepflash.COMPONENT_COUNT
    # Without the keyword that asks for it, a figure of an option is None.
    plain = sepflash.run(sepflash.read_case_file(EXAMPLES / "volatile_oil.case"))
    plain_source = plain if owner == "Result" else plain.stages[0]
    for row in rows_of(owner, False):
        assert (getattr(plain_source, row.name) is None) == (row.option is not None), row.name


def test_every_field_is_the_answer_of_its_question():
    """Distinct values in every field through the properties come back from to_answers in the
    schema's order, which is the dialogue's: each row is the slot of its property."""
    fields = sepflash.case_fields()
    case = sepflash.Case(stage_count=10)
    values = {}
    for name in dict.fromkeys(field.python for field in fields):
        if name == "stage_count":
            continue
        rows = [field for field in fields if field.python == name]
        given = tuple(float(100 * len(values) + i + 1) for i in range(len(rows)))
        setattr(case, name, given if len(rows) > 1 else given[0])
        values.update(zip((row.name for row in rows), given))
    values["stage_count"] = 10.0
    answers = [float(line) for line in case.to_answers().splitlines()]
    assert answers == [values[field.name] for field in fields]


def stub_tree() -> ast.Module:
    return ast.parse(STUB.read_text())


def stub_classes() -> dict[str, dict[str, ast.FunctionDef]]:
    classes = {}
    for node in stub_tree().body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = {item.name: item for item in node.body
                                  if isinstance(item, ast.FunctionDef)
                                  and not any(isinstance(d, ast.Attribute)
                                              for d in item.decorator_list)}
    return classes


def stub_names() -> set[str]:
    names = set()
    for node in stub_tree().body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.ImportFrom) and node.module in ("_errors", "_points"):
            names.update(alias.asname for alias in node.names)
    return names


def test_the_stub_declares_every_public_name_of_the_module_and_no_other():
    module = sepflash._sepflash  # pylint: disable=protected-access
    public = {name for name in vars(module) if not name.startswith("_")} | {"__version__"}
    assert stub_names() == public
    # The package exports the module's names and its own functions, the frames' among them.
    assert set(sepflash.__all__) == public | {"read_case_file", "write_case_file"} | set(
        sepflash._frames.__all__)  # pylint: disable=protected-access


def signature_names(function) -> list[str]:
    """The parameters of a compiled function, from the signature pybind11 puts first in its
    docstring."""
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    return re.findall(r"(?:^|,\s*)(?:\*,\s*)?(\w+):", inside)


def test_the_stubs_functions_take_the_modules_parameters():
    for node in stub_tree().body:
        if isinstance(node, ast.FunctionDef):
            stub = [arg.arg for arg in node.args.args + node.args.kwonlyargs]
            assert stub == signature_names(getattr(sepflash, node.name)), node.name


@pytest.mark.parametrize("owner", ["Case", "Result", "Stage", "Warning", "SweepPoint", "Optimum",
                                   "Fit", "FitFigure"])
def test_the_stub_declares_each_property_as_the_module_does(owner):
    cls = getattr(sepflash, owner)
    declared = {name: node for name, node in stub_classes()[owner].items()
                if any(isinstance(d, ast.Name) and d.id == "property"
                       for d in node.decorator_list)}
    assert list(declared) == properties_of(cls)
    if owner in ("Case", "Result", "Stage", "Warning"):
        # The schema's docstrings, written by the same code for both.
        for name, node in declared.items():
            assert ast.get_docstring(node) == inspect.cleandoc(vars(cls)[name].__doc__), name
    if owner == "Warning":
        (node,) = [n for n in stub_tree().body if isinstance(n, ast.ClassDef) and n.name == owner]
        assert ast.get_docstring(node) == inspect.cleandoc(cls.__doc__)
