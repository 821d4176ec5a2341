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
        (RESERVOIR_PRESSURE_LINE, "  4e39  / too much", 1236, 14,
         "Data format error in file USER"),
    ],
)
def test_bad_answer_raises_the_reports_error(worked_lines, line, answer, code, status, message):
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case(with_line(worked_lines, line, answer))
    error = raised.value
    assert (error.code, error.status, error.message, str(error)) == (code, status, message, message)
    # The line counted from 1, and its text as it stands.
    assert (error.line, error.text) == (line + 1, answer)


def test_answers_that_end_early_raise_end_of_input_after_the_last_line(worked_lines):
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case("".join(worked_lines[:5]))
    error = raised.value
    assert (error.code, error.status, error.line, error.text) == (1298, 3, 6, "")


def test_answer_text_is_cut_and_decoded_with_replacement(worked_lines):
    lines = [line.encode() for line in worked_lines]
    lines[STAGE_COUNT_LINE] = b"two \xe9tages" + b"x" * 300 + b"\n"
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.read_case(b"".join(lines))
    error = raised.value
    assert error.line == STAGE_COUNT_LINE + 1
    assert error.text == "two \ufffdtages" + "x" * (200 - len(b"two \xe9tages"))


def test_stage_at_zero_pressure_divides_by_zero(worked):
    worked.stage_pressure = (0.0,) + worked.stage_pressure[1:]
    with pytest.raises(sepflash.FatalError) as raised:
        sepflash.run(worked)
    error = raised.value
    assert (error.code, error.status, error.message) == (2100, 0, "REAL divide by zero ")
    assert "stage 1" in error.context
    assert (error.line, error.text) == (None, None)


@pytest.mark.parametrize("error", [
    sepflash.FatalError("REAL math overflow ", 2101, 0, "in stage 2"),
    sepflash.FatalError("Data format error in file USER", 1236, 14, "", line=4, text="0..3 \ufffd"),
    sepflash.FatalError("Operation error in file USER", 1298, 3, line=24, text=""),
])
def test_fatal_error_is_an_exception_that_survives_pickle_and_copy(error):
    assert isinstance(error, Exception)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        twins = (pickle.loads(pickle.dumps(error, protocol)), copy.copy(error),
                 copy.deepcopy(error))
        for twin in twins:
            assert type(twin) is sepflash.FatalError and twin is not error
            assert twin == error and hash(twin) == hash(error)
            assert (twin.message, twin.code, twin.status, twin.context, twin.line,
                    twin.text) == (error.message, error.code, error.status, error.context,
                                   error.line, error.text)
            assert str(twin) == str(error) and repr(twin) == repr(error)


def test_fatal_errors_are_equal_by_every_attribute():
    error = sepflash.FatalError("Data format error in file USER", 1236, 14, line=4, text="x")
    assert error == sepflash.FatalError("Data format error in file USER", 1236, 14, "",
                                        line=4, text="x")
    assert repr(error) == ("FatalError('Data format error in file USER', code=1236, status=14, "
                           "line=4)")
    for other in (sepflash.FatalError("Data format error in file USER", 1236, 14, line=5,
                                      text="x"),
                  sepflash.FatalError("Data format error in file USER", 1236, 14, line=4,
                                      text="y"),
                  sepflash.FatalError("Data format error in file USER", 1236, 14, "why",
                                      line=4, text="x"),
                  ValueError("Data format error in file USER")):
        assert error != other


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
    assert '"4,000"' in warning.text
    # The line is the reservoir pressure's answer, counted from 1.
    assert (warning.code, warning.subject) == ("ignored-values",
                                               f"line_{RESERVOIR_PRESSURE_LINE + 1}")
    copied = copy.copy(case)
    assert copied.reader_warnings == case.reader_warnings
    result = sepflash.run(copied)
    assert result.warnings[0] == warning
    assert any(w.code == "stage-above-reservoir" and "above the reservoir pressure" in w.text
               for w in result.warnings[1:])



def test_answers_that_are_not_utf8_warn_with_replacement_characters(worked_lines, worked):
    # What the reader ignores of a line may be in any encoding: Latin-1, or UTF-8 cut short.
    lines = [line.encode() for line in worked_lines]
    lines[0] = b"0.0091 caf\xc3\xa9 \xe9t\xe9 \xe2\x82\n"
    case = sepflash.read_case(b"".join(lines))
    assert case.feed_composition == worked.feed_composition
    (warning,) = case.reader_warnings
    assert '"caf\u00e9 \ufffdt\ufffd \ufffd" was ignored' in str(warning)
    broken = copy.copy(case)
    broken.stage_pressure = (0.0,) + broken.stage_pressure[1:]
    ran, failed = sepflash.run_many([case, broken], jobs=2)
    assert sepflash.run(case).warnings == ran.warnings == (warning,)
    assert failed.code == 2100 and "stage 1" in failed.context
