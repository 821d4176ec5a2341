"""Pickling: cases, results and errors cross to another process with every bit."""

from __future__ import annotations

import base64
import concurrent.futures
import copy
import copyreg
import importlib.util
import math
import multiprocessing
import pickle
import struct

import pytest

import sepflash
from conftest import EXAMPLES, RESERVOIR_PRESSURE_LINE, with_line
from old_pickles import PICKLES


@pytest.fixture(scope="module")
def cases() -> list[sepflash.Case]:
    """The examples, one that divides by zero, one with a reader warning in Latin-1, and one whose
    true vapour pressure has no root (None) beside stage figures."""
    examples = [sepflash.read_case_file(EXAMPLES / f"{name}.case")
                for name in ("worked", "heavy_oil", "volatile_oil", "ten_stage")]
    broken = copy.copy(examples[0])
    broken.stage_pressure = (0.0, 14.7)
    lines = (EXAMPLES / "worked.case").read_text().splitlines(keepends=True)
    warned = sepflash.read_case(
        with_line(lines, RESERVOIR_PRESSURE_LINE, "4000 r\u00e9servoir").encode("latin-1"))
    light = copy.copy(examples[0])
    light.feed_composition = (0.0, 0.0, 0.2) + (0.0,) * 8 + (0.8,)
    light.stage_count = 1
    light.stage_pressure = (1000.0,)
    return examples + [broken, warned, light]


def loads_dumps(value):
    return [pickle.loads(pickle.dumps(value, protocol))
            for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]


def test_every_type_pickles_to_an_equal_object(cases):
    outcomes = sepflash.run_many(cases, stage_figures=True, tvp=True, pb=True, vl4=True)
    assert isinstance(outcomes[4], sepflash.FatalError)
    assert outcomes[-1].true_vapor_pressure is None
    # Without the extras their figures are NaN inside, and == compares a NaN's bits too.
    outcomes.append(sepflash.run(cases[0]))
    stages = [s for r in outcomes if isinstance(r, sepflash.Result) for s in r.stages]
    # A sweep reaching pressures whose trains divide by zero; optima with and without a limit.
    studies = sepflash.sweep(cases[0], 1, 2000.0, 4000.0, 3, tvp=True, vl4=True) + [
        sepflash.optimize(cases[0]), sepflash.optimize(cases[0], max_tvp=10.0)]
    assert studies[2].error is not None and studies[0].result is not None
    warnings = [w for r in outcomes if isinstance(r, sepflash.Result) for w in r.warnings]
    assert len({w.code for w in warnings}) > 2
    for value in cases + outcomes + stages + studies + warnings:
        for twin in loads_dumps(value):
            assert type(twin) is type(value) and twin == value and twin is not value
    # The reader quoted bytes that are not UTF-8, which == compares as bytes: they crossed as
    # they are, not as U+FFFD.
    (warning,) = cases[5].reader_warnings
    assert "\ufffd" in warning.text
    assert pickle.loads(pickle.dumps(warning)) == warning


def old(name: str):
    return pickle.loads(base64.b64decode("".join(PICKLES[name])))


def same_but_codes(loaded, today) -> bool:
    """Equal but for the warnings, of which an old pickle holds the texts alone."""
    assert [w.text for w in loaded.warnings] == [w.text for w in today.warnings]
    assert all((w.code, w.subject) == ("", "") for w in loaded.warnings)
    return pickle.loads(pickle.dumps(loaded)).warnings == loaded.warnings


def test_a_pickle_of_an_older_layout_still_loads(worked_lines, worked):
    volatile = sepflash.read_case_file(EXAMPLES / "volatile_oil.case")
    result = sepflash.run(worked)
    everything = sepflash.run(volatile, stage_figures=True, tvp=True, pb=True, vl4=True)
    assert old("result") == result
    assert old("stage") == sepflash.run(volatile, stage_figures=True).stages[1]
    assert old("point") == sepflash.sweep(worked, 1, points=2, tvp=True)[0]
    loaded = old("result_all")
    assert loaded.figures("metric") == everything.figures("metric")
    assert [s.figures("metric") for s in loaded.stages] == [
        s.figures("metric") for s in everything.stages]
    assert loaded.oil_composition == everything.oil_composition
    assert same_but_codes(loaded, everything)
    warned = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4,000"))
    case = old("case")
    assert [getattr(case, f) for f in ("feed_composition", "stage_pressure", "stage_count")] == [
        getattr(warned, f) for f in ("feed_composition", "stage_pressure", "stage_count")]
    assert repr(case) == repr(warned)
    assert [w.text for w in case.reader_warnings] == [w.text for w in warned.reader_warnings]
    # 1.4.1's result layout was 3; layout 2 was its bytes without pb and vl4, and layout 1 those
    # without the word of the keywords, which are taken from the figures it holds.
    assert old("result").__getstate__()[0] == 4
    raw = pickle.loads(base64.b64decode("".join(PICKLES["result"])).replace(
        b"sepflash\nResult", b"old_pickles\nRawState"))
    for layout, data in ((2, raw.state[1]), (1, raw.state[1][:-4])):
        older = sepflash.Result.__new__(sepflash.Result)
        older.__setstate__((layout, data, raw.state[2]))
        assert older == result
    stage = pickle.loads(base64.b64decode("".join(PICKLES["stage"])).replace(
        b"sepflash\nStage", b"old_pickles\nRawState"))
    older = sepflash.Stage.__new__(sepflash.Stage)
    older.__setstate__((1, stage.state[1][:-4]))
    assert older == old("stage")


def words_of(owner: str, names=None) -> list[int]:
    """The words of a state's values, by the names it holds them under: a composition takes
    twelve."""
    sizes = {row.name: 12 if row.kind == "composition" else 1
             for row in sepflash.figures() if row.owner == owner}
    return [sizes[name] for name in names]


def test_a_damaged_state_is_refused(worked):
    layout, names, data, warnings = worked.__getstate__()
    result = sepflash.run(worked)
    r_layout, r_names, s_names, asks, r_data, r_warnings = result.__getstate__()
    s_layout, _, _, s_data = result.stages[0].__getstate__()
    point_state = sepflash.sweep(worked, 1, points=2)[0].__getstate__()
    warning = sepflash.read_case(worked.to_answers().replace("4000\n", "4000 psia\n"))
    w_state = warning.reader_warnings[0].__getstate__()
    count_at = 4 * sum(words_of("Result", r_names))
    converged_at = 4 * sum(words_of("Stage", s_names[:s_names.index("converged")]))
    damaged = [
        (sepflash.Case, ()),
        (sepflash.Case, (layout + 1, names, data, warnings)),
        (sepflash.Case, (layout, names, data.decode("latin-1"), warnings)),
        (sepflash.Case, (layout, names, data[:-1], warnings)),
        (sepflash.Case, (layout, names, data + b"\0", warnings)),
        (sepflash.Case, (layout, names, data, ("a warning as str",))),
        # A field no case has, and one given twice.
        (sepflash.Case, (layout, names + ("stage_11_pressure",), data + b"\0" * 4, warnings)),
        (sepflash.Case, (layout, names[:1] * 2, data[:8], warnings)),
        # Layout 1 held every field, in an order of its own.
        (sepflash.Case, (1, data[:-4], ())),
        (sepflash.Result, (r_layout + 1, r_names, s_names, asks, r_data, r_warnings)),
        (sepflash.Result, (r_layout, r_names, s_names, asks, r_data[:-1], r_warnings)),
        # A stage count far beyond the bytes that follow it.
        (sepflash.Result, (r_layout, r_names, s_names, asks,
                           r_data[:count_at] + b"\xff" * 4 + r_data[count_at + 4:], r_warnings)),
        # Asked for by a word that asks for nothing; without a figure of the train's own.
        (sepflash.Result, (r_layout, r_names, s_names, ("tvp4",), r_data, r_warnings)),
        (sepflash.Result, (r_layout, r_names[1:], s_names, asks, r_data[4:], r_warnings)),
        # A stage whose converged flag is neither 0 nor 1.
        (sepflash.Stage, (s_layout, s_names, (),
                          s_data[:converged_at] + b"\2\0\0\0" + s_data[converged_at + 4:])),
        # A stage said to hold a true vapour pressure, which only a result has.
        (sepflash.Stage, (s_layout, s_names, ("tvp",), s_data)),
        (sepflash.SweepPoint, point_state[:4]),
        (sepflash.SweepPoint, point_state[:1] + ((),) + point_state[2:]),
        (sepflash.SweepPoint, point_state[:1] + ((1.0, 2.0, 3.0),) + point_state[2:]),
        (sepflash.SweepPoint, point_state[:2] + (worked,) + point_state[3:]),
        (sepflash.Warning, w_state[:4]),
        (sepflash.Warning, w_state[:3] + (w_state[3].decode(),) + w_state[4:]),
        (sepflash.Warning, w_state[:4] + (99,)),
    ]
    for cls, state in damaged:
        with pytest.raises(ValueError, match=f"sepflash.{cls.__name__}"):
            cls.__new__(cls).__setstate__(state)
    with pytest.raises(TypeError):
        sepflash.Case.__new__(sepflash.Case).__setstate__(None)
    # The state of a zero case holds nothing but zeros; a state names its fields, in any order,
    # and one it does not name is 0.
    zero = sepflash.Case.__new__(sepflash.Case)
    zero.__setstate__((layout, names, b"\0" * len(data), ()))
    assert zero == sepflash.Case()
    values = [data[i:i + 4] for i in range(0, len(data), 4)]
    backwards = sepflash.Case.__new__(sepflash.Case)
    backwards.__setstate__((layout, names[::-1], b"".join(values[::-1]), warnings))
    assert backwards == worked
    feed = sepflash.Case.__new__(sepflash.Case)
    feed.__setstate__((layout, names[:12], data[:48], ()))
    assert feed == sepflash.Case(feed_composition=worked.feed_composition)


class Crafted:
    """Pickles as an instance of cls with this state: what anyone may write into a pickle."""

    def __init__(self, cls, state):
        self.cls, self.state = cls, state

    @property  # type: ignore[misc]
    def __class__(self):
        # The pickler checks that the class __newobj__ makes is the object's.
        return self.cls

    def __reduce__(self):
        return copyreg.__newobj__, (self.cls,), self.state


NAN_WITH_PAYLOAD = struct.unpack("<f", b"\x01\x00\xc0\x7f")[0]


def crafted_case(case: sepflash.Case, field: str, slot: int, packed: bytes) -> Crafted:
    """The case's state with the value in that slot of that property replaced: a state holds a
    word per field, by the fields' names."""
    layout, names, data, warnings = case.__getstate__()
    rows = [row.name for row in sepflash.case_fields() if row.python == field]
    at = 4 * names.index(rows[slot])
    assert len(data) == 4 * len(names)
    return Crafted(sepflash.Case, (layout, names, data[:at] + packed + data[at + 4:], warnings))


# A value in a case's state that its setter refuses, whatever slot it is in: the pickle is
# refused, saying why, rather than loaded into a case the engine would index past its stages
# with, or compute from.
REFUSED_IN_A_CASE = [
    ("stage_count", 0, struct.pack("<i", count), f"stage_count must be 0 to 10, not {count}")
    for count in (11, 12, 100_000, -1, -2**31)
] + [
    ("reservoir_pressure", 0, struct.pack("<f", math.nan), "reservoir_pressure: nan is not"),
    ("feed_composition", 11, struct.pack("<f", math.inf), "feed_composition: inf is not"),
    ("stage_pressure", 9, struct.pack("<f", -math.inf), "stage_pressure: -inf is not"),
    ("stage_temperature", 0, struct.pack("<f", NAN_WITH_PAYLOAD), "stage_temperature: nan"),
    ("standard_temperature", 0, b"\xff" * 4, "standard_temperature: nan is not"),
]


@pytest.mark.parametrize("field, slot, packed, message", REFUSED_IN_A_CASE)
def test_a_case_pickle_holding_what_a_setter_refuses_is_refused(worked, field, slot, packed,
                                                                 message):
    crafted = pickle.dumps(crafted_case(worked, field, slot, packed))
    with pytest.raises(ValueError) as raised:
        # Were it loaded, the engine would be given it (an AddressSanitizer build of the
        # module tells where that leads).
        loaded = pickle.loads(crafted)
        sepflash.run(loaded)
        sepflash.optimize(loaded, stages=[1])
    assert str(raised.value).startswith(f"not the state of a pickled sepflash.Case: {message}")


def test_a_case_pickle_loads_its_values_as_the_setters_store_them(worked):
    # What no case holds but a setter takes: -0 and a subnormal become +0, as setting them
    # would; a slot past stage_count is checked as the others are.
    tiny = struct.pack("<f", 2.0**-140)
    for field, slot, packed in [("reservoir_temperature", 0, struct.pack("<f", -0.0)),
                                ("stage_pressure", 5, tiny), ("feed_composition", 1, tiny)]:
        loaded = pickle.loads(pickle.dumps(crafted_case(worked, field, slot, packed)))
        value = getattr(loaded, field)
        value = value[slot] if isinstance(value, tuple) else value
        assert value == 0.0 and math.copysign(1.0, value) == 1.0
    ten = sepflash.read_case_file(EXAMPLES / "ten_stage.case")
    loaded = pickle.loads(pickle.dumps(crafted_case(ten, "stage_count", 0, struct.pack("<i", 10))))
    assert loaded == ten
    assert sepflash.optimize(loaded, stages=[1]).case.stage_count == 10


def test_a_result_pickle_with_more_stages_than_a_case_has_is_refused():
    ten = sepflash.run(sepflash.read_case_file(EXAMPLES / "ten_stage.case"))
    layout, names, stage_names, asks, data, warnings = ten.__getstate__()
    stage_size = 4 * sum(words_of("Stage", stage_names))
    count_at = 4 * sum(words_of("Result", names))
    assert struct.unpack_from("<I", data, count_at) == (10,)
    assert len(data) == count_at + 4 + 10 * stage_size
    stages = data[count_at + 4:]
    eleven = data[:count_at] + struct.pack("<I", 11) + stages + stages[:stage_size]
    with pytest.raises(ValueError, match="not the state of a pickled sepflash.Result"):
        pickle.loads(pickle.dumps(Crafted(sepflash.Result,
                                          (layout, names, stage_names, asks, eleven, warnings))))


# A pickle may make an instance with no state to set, which __setstate__ then never gives a value:
# every use of one is refused, rather than reading memory never written.
WITHOUT_STATE = [
    (sepflash.Case, lambda case: case.reader_warnings),
    (sepflash.Case, lambda case: case.stage_count),
    (sepflash.Case, sepflash.run),
    (sepflash.Case, sepflash.optimize),
    (sepflash.Case, lambda case: sepflash.run_many([case])),
    (sepflash.Case, lambda case: case == sepflash.Case()),
    (sepflash.Case, pickle.dumps),
    (sepflash.Result, lambda result: result.stages),
    (sepflash.Result, lambda result: sepflash.results_report(sepflash.Case(), result)),
    (sepflash.Stage, lambda stage: stage.figures()),
    (sepflash.SweepPoint, lambda point: point.result),
    (sepflash.Optimum, lambda optimum: optimum.case),
    (sepflash.Fit, lambda fit: fit.figures),
    (sepflash.FitFigure, lambda figure: figure.figure),
    (sepflash.Warning, str),
]


@pytest.mark.parametrize("cls, use", WITHOUT_STATE)
def test_an_instance_a_pickle_gave_no_state_is_refused_wherever_used(cls, use):
    empty = pickle.loads(pickle.dumps(Crafted(cls, None)))
    assert type(empty) is cls
    with pytest.raises(TypeError, match=f"sepflash.{cls.__name__} made by __new__ alone"):
        use(empty)


def test_a_state_holding_an_instance_without_a_value_is_refused(worked):
    empty_case, empty_result = Crafted(sepflash.Case, None), Crafted(sepflash.Result, None)
    optimum = sepflash.optimize(worked).__getstate__()
    point = sepflash.sweep(worked, 1, points=2)[0].__getstate__()
    for cls, state in [(sepflash.Optimum, (empty_case,) + optimum[1:]),
                       (sepflash.Optimum, optimum[:1] + (empty_result,) + optimum[2:]),
                       (sepflash.SweepPoint, point[:2] + (empty_result,) + point[3:])]:
        with pytest.raises(ValueError, match=f"not the state of a pickled sepflash.{cls.__name__}"):
            pickle.loads(pickle.dumps(Crafted(cls, state)))


# Functions of this module, which a worker imports: a call with keywords, and one that raises.
def run_with_tvp(case: sepflash.Case) -> sepflash.Result:
    return sepflash.run(case, tvp=True)


def outcome_with_tvp(case: sepflash.Case):
    try:
        return run_with_tvp(case)
    except sepflash.FatalError as error:
        return error


def read_answers(answers: str) -> sepflash.Case:
    return sepflash.read_case(answers)


def test_a_pool_of_processes_gives_what_this_one_does(cases):
    expected = sepflash.run_many(cases, tvp=True)
    # spawn, not fork: each worker starts afresh and gets every case by pickle alone.
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        got = pool.map(outcome_with_tvp, cases)
        failed = pool.apply_async(run_with_tvp, (cases[4],))
        unread = pool.apply_async(read_answers, ("0.0091\n0..3 / typed twice\n",))
        with pytest.raises(sepflash.FatalError) as raised:
            failed.get(timeout=60)
        with pytest.raises(sepflash.FatalError) as raised_reading:
            unread.get(timeout=60)
    assert got == expected
    assert [type(outcome) for outcome in got].count(sepflash.FatalError) == 1
    # An error raised in a worker arrives as the one this process gets, its answer included.
    assert raised.value == expected[4] and raised.value.code == 2100
    assert (raised_reading.value.line, raised_reading.value.text) == (2, "0..3 / typed twice")


# Every function of the package, as another process gets it: by its name.
FUNCTIONS = [name for name in sepflash.__all__
             if callable(getattr(sepflash, name)) and not isinstance(getattr(sepflash, name), type)]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_every_function_pickles_as_itself(name):
    function = getattr(sepflash, name)
    assert pickle.loads(pickle.dumps(function)) is function


def test_the_functions_run_in_processes_started_afresh(worked):
    cases = [worked, sepflash.read_case_file(EXAMPLES / "volatile_oil.case")]
    expected = [sepflash.run(case) for case in cases]
    context = multiprocessing.get_context("spawn")
    with context.Pool(2) as pool:
        assert pool.map(sepflash.run, cases) == expected
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as executor:
        assert executor.submit(sepflash.run, worked, tvp=True).result() == sepflash.run(
            worked, tvp=True)
        points = executor.submit(sepflash.sweep, worked, 1, 100.0, 500.0, 5).result()
        assert points == sepflash.sweep(worked, 1, 100.0, 500.0, 5)
        assert points.warnings == sepflash.sweep(worked, 1, 100.0, 500.0, 5).warnings
        if importlib.util.find_spec("pandas") is not None:
            frame = sepflash.case_frame(cases * 3)
            rows = executor.submit(sepflash.run_frame, frame, tvp=True).result()
            assert rows.equals(sepflash.run_frame(frame, tvp=True))
