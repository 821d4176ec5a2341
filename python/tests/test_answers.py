"""Case.to_answers and write_case_file: answers that read back as the very case."""

from __future__ import annotations

import random
import struct

import pytest

import sepflash
from conftest import EXAMPLES, RESERVOIR_PRESSURE_LINE, with_line

FLT_MIN = 2.0**-126
FLT_MAX = float.fromhex("0x1.fffffep127")


def from_bits(bits: int) -> float:
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def filled(reals: list[float], stage_count: int) -> sepflash.Case:
    """A case whose fields take reals in turn: the feed, then every other field."""
    case = sepflash.Case()
    values = iter(reals)
    case.feed_composition = [next(values) for _ in range(12)]
    case.stage_count = stage_count
    for name in ("plus_molecular_weight", "plus_specific_gravity", "reservoir_pressure",
                 "reservoir_temperature", "standard_pressure", "standard_temperature"):
        setattr(case, name, next(values))
    # The slots past stage_count have no answers; they read back as 0.
    used = [next(values) for _ in range(2 * stage_count)]
    case.stage_pressure = used[:stage_count]
    case.stage_temperature = used[stage_count:]
    return case


def reads_back(case: sepflash.Case) -> bool:
    return sepflash.read_case(case.to_answers()) == case


@pytest.mark.parametrize("path", sorted(EXAMPLES.glob("*.case")), ids=lambda p: p.stem)
def test_every_example_reads_back_from_its_answers(path, tmp_path):
    case = sepflash.read_case_file(path)
    answers = case.to_answers()
    assert sepflash.read_case(answers) == case
    # One answer a line, as many as the file has: no question is left out or asked twice.
    assert answers.endswith("\n") and "\r" not in answers
    assert len(answers.splitlines()) == len(path.read_text().splitlines())
    written = tmp_path / path.name
    sepflash.write_case_file(case, written)
    assert written.read_bytes() == answers.encode("ascii")
    assert sepflash.read_case_file(str(written)) == case


# Values whose text is easy to get wrong: signs, the ends of the single range, exponents, digits
# a double has and a single has not, and the singles whose shortest text the reader, rounding
# to double first, reads as a neighbour.
ODD = [
    -0.0091, -40.0, 1e-5, 3e-38, FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX, 1e38, 16777216.0,
    16777218.0, 123456789.0, 0.1, 1 / 3, 2 / 3, 1e-7,
    from_bits(0x15AE43FD), from_bits(0x95AE43FD), 0.0,
]


def test_odd_values_read_back():
    odd = (ODD * 3)[:12 + 6 + 20]
    assert reads_back(filled(odd, 10))
    assert reads_back(filled(odd[::-1], 10))
    assert reads_back(filled(odd, 0))
    # The shortest text of this one reads back as its neighbour.
    case = filled([from_bits(0x15AE43FD)] * 38, 10)
    assert case.reservoir_pressure == from_bits(0x15AE43FD) and reads_back(case)


def test_random_singles_read_back():
    rng = random.Random(20240613)

    def normal() -> float:
        # Every exponent of a normal single, either sign, any mantissa.
        return from_bits(rng.getrandbits(1) << 31 | rng.randrange(1, 255) << 23
                         | rng.getrandbits(23))

    for stage_count in range(11):
        for _ in range(40):
            case = filled([normal() for _ in range(38)], stage_count)
            assert reads_back(case), case.to_answers()


def test_what_answers_cannot_hold_is_left_out(worked_lines):
    case = sepflash.read_case(with_line(worked_lines, RESERVOIR_PRESSURE_LINE, "4,000"))
    case.stage_count = 1
    back = sepflash.read_case(case.to_answers())
    assert back.reader_warnings == () != case.reader_warnings
    assert back.reservoir_pressure == case.reservoir_pressure == 4.0
    assert back.stage_pressure == case.stage_pressure[:1] + (0.0,) * 9
    assert back.stage_temperature == case.stage_temperature[:1] + (0.0,) * 9


def test_a_file_that_cannot_be_written_raises_os_error(tmp_path, worked):
    with pytest.raises(FileNotFoundError):
        sepflash.write_case_file(worked, tmp_path / "missing" / "worked.case")
    with pytest.raises(IsADirectoryError):
        sepflash.write_case_file(worked, tmp_path)
