"""Faults: the program's codes and statuses as FatalError, files as OSError."""

from __future__ import annotations

import copy
import pickle

import pytest

import sepflash
from conftest import RESERVOIR_PRESSURE_LINE, STAGE_COUNT_LINE, with_line


@pytest.mark.parametrize(
    "line, answer, code, status, message",
    [
        (0, "1.5+3", 1236, 14, "Data format error in file USER"),
        (0, "nan", 1236, 14, "Data format error in file USER"),
        (0, "'0.5'", 1283, 17, "List directed error in file USER"),
        (STAGE_COUNT_LINE, "11", 1274, 14, "Number of separators above limit of 10"),
    ],
)
def test_bad_answer_raises_the_reports_error(worked_lines, line, answer, code, status, message):
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case(with_line(worked_lines, line, answer))
    error = raised.value
    assert (error.code, error.status, error.message, str(error)) == (code, status, message, message)


def test_answers_that_end_early_raise_end_of_input(worked_lines):
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case("".join(worked_lines[:5]))
    assert (raised.value.code, raised.value.status) == (1298, 3)


def test_stage_at_zero_pressure_divides_by_zero(worked):
    worked.stage_pressure = (0.0,) + worked.stage_pressure[1:]
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.run(worked)
    error = raised.value
    assert (error.code, error.status, error.message) == (2100, 0, "REAL divide by zero ")
    assert "stage 1" in error.context


def test_fatal_error_is_an_exception_that_survives_pickle_and_copy():
    error = sepflash.FatalError("REAL math overflow ", 2101, 0, "in stage 2")
    assert isinstance(error, Exception)
    for twin in (pickle.loads(pickle.dumps(error)), copy.copy(error)):
        assert type(twin) is sepflash.FatalError
        assert (twin.message, twin.code, twin.status, twin.context) == (
            "REAL math overflow ", 2101, 0, "in stage 2")


def test_file_that_cannot_be_opened_raises_os_error(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        sepflash.read_case_file(tmp_path / "missing.case")
    assert raised.value.filename == str(tmp_path / "missing.case")
    with pytest.raises(IsADirectoryError):
        sepflash.read_case_file(tmp_path)


def test_bad_answer_in_a_file_raises_fatal_error(tmp_path, worked_lines):
    path = tmp_path / "bad.case"
    path.write_text(with_line(worked_lines, 3, "0..3"))
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case_file(str(path))
    assert raised.value.code == 1236


def test_reader_warnings_stay_with_the_case_and_reach_the_result(worked_lines):
    case = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4,000"))
    assert case.reservoir_pressure == 4.0
    (warning,) = case.reader_warnings
    assert '"4,000"' in warning
    copied = copy.copy(case)
    assert copied.reader_warnings == case.reader_warnings
    result = sepflash.run(copied)
    assert result.warnings[0] == warning
    assert any("above the reservoir pressure" in w for w in result.warnings[1:])



def test_answers_that_are_not_utf8_warn_with_replacement_characters(worked_lines, worked):
    # What the reader ignores of a line may be in any encoding: Latin-1, or UTF-8 cut short.
    lines = [line.encode() for line in worked_lines]
    lines[0] = b"0.0091 caf\xc3\xa9 \xe9t\xe9 \xe2\x82\n"
    case = sepflash.read_case(b"".join(lines))
    assert case.feed_composition == worked.feed_composition
    (warning,) = case.reader_warnings
    assert '"caf\u00e9 \ufffdt\ufffd \ufffd" was ignored' in warning
    broken = copy.copy(case)
    broken.stage_pressure = (0.0,) + broken.stage_pressure[1:]
    ran, failed = sepflash.run_many([case, broken], jobs=2)
    assert sepflash.run(case).warnings == ran.warnings == (warning,)
    assert failed.code == 2100 and "stage 1" in failed.context
