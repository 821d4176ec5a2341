"""run_many: in order, one outcome per case, the same bits on any number of threads, and
stopped by a signal without running the rest."""

from __future__ import annotations

import _thread
import contextlib
import copy
import os
import signal
import threading
import time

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


def threads_started(cases, jobs) -> int:
    """How many threads run_many started to run cases: those this process had while it ran and
    not before, beside the one counting them and the one that receives the signals while the
    cases run, which run_many starts when called in the main thread."""
    before = set(os.listdir("/proc/self/task"))
    seen = set()
    done = threading.Event()

    def count():
        while not done.is_set():
            seen.update(os.listdir("/proc/self/task"))

    counter = threading.Thread(target=count)
    counter.start()
    try:
        sepflash.run_many(cases, jobs=jobs)
    finally:
        done.set()
        counter.join()
    return len(seen - before) - 1 - 1


@pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads in /proc")
def test_jobs_0_starts_a_thread_per_core():
    cores = os.cpu_count()
    if cores is None or cores > 256:
        pytest.skip(f"{cores} cores: too many cases to keep every thread busy for long")
    case = sepflash.read_case_file(EXAMPLES / "ten_stage.case")
    # Enough cases that each thread lives long enough to be seen, even on a loaded machine, and
    # few enough that their copies are freed by the call itself.
    assert threads_started([case] * (5000 * 3), jobs=3) == 3
    assert threads_started([case] * min(5000 * cores, 200_000), jobs=0) == cores


def test_jobs_beyond_the_cap_are_taken_as_1024(worked):
    # More cases than a process may have threads at once on a usual system, were each to get one.
    many = [worked] * 50_000
    assert sepflash.run_many(many, jobs=100_000) == [sepflash.run(worked)] * len(many)


class Alarm(Exception):
    pass


@contextlib.contextmanager
def interrupt_main(delay):
    """Ctrl-C, as another thread sees it."""
    timer = threading.Timer(delay, _thread.interrupt_main)
    timer.start()
    try:
        yield KeyboardInterrupt
    finally:
        timer.cancel()
        timer.join()


@contextlib.contextmanager
def alarm(delay):
    """A signal whose handler raises an exception of its own."""
    def ring(signum, frame):
        raise Alarm

    previous = signal.signal(signal.SIGALRM, ring)
    signal.setitimer(signal.ITIMER_REAL, delay)
    try:
        yield Alarm
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


@pytest.mark.parametrize("interrupt", [interrupt_main, alarm])
def test_a_signal_stops_run_many_long_before_its_end(interrupt):
    case = sepflash.read_case_file(EXAMPLES / "ten_stage.case")
    many = [case] * 200_000
    # This machine's pace as it is now, from a twentieth of the list, so that the bound holds on
    # a slow or loaded machine as on a fast one.
    started = time.perf_counter()
    sepflash.run_many(many[:10_000], jobs=2, tvp=True)
    whole = (time.perf_counter() - started) * 20
    started = time.perf_counter()
    with interrupt(whole / 40) as raised, pytest.raises(raised):
        sepflash.run_many(many, jobs=2, tvp=True)
    interrupted = time.perf_counter() - started
    assert interrupted < whole / 4, (interrupted, whole)
    # The interrupted call leaves nothing behind that troubles the next.
    assert sepflash.run_many(many[:3], jobs=2) == [sepflash.run(case)] * 3


def test_a_handler_that_does_not_raise_leaves_the_results_whole(cases):
    # Each signal pauses the workers until the calling thread has run the handler; one that
    # returns lets them go on, and not a case is lost, repeated or run out of turn.
    many = cases * 2000
    expected = sepflash.run_many(cases, jobs=1) * 2000
    seen = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: seen.append(signum))
    signal.setitimer(signal.ITIMER_REAL, 0.002, 0.002)
    try:
        got = sepflash.run_many(many, jobs=8)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert len(seen) > 2
    assert len(got) == len(expected)
    assert all(outcomes_agree(a, b) for a, b in zip(expected, got))
