"""Shared fixtures: the worked example case, as text, as lines and read."""

from __future__ import annotations

import os
import pathlib
import struct

import pytest

import sepflash

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"

# The answer lines of the worked case, counted from 0.
RESERVOIR_PRESSURE_LINE = 19
STAGE_COUNT_LINE = 14


def tool(variable: str) -> str:
    """The executable an environment variable names, as CTest's python.module sets them; the test
    is skipped without it."""
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} names no executable: CTest's python.module sets it to the "
                    "one in the build tree")
    return path


def single(x: float) -> float:
    """x rounded to the nearest IEEE single, by the interpreter's own conversion."""
    return struct.unpack("f", struct.pack("f", x))[0]


def is_single(x: float) -> bool:
    return single(x) == x


@pytest.fixture(scope="session")
def worked_path() -> pathlib.Path:
    return EXAMPLES / "worked.case"


@pytest.fixture(scope="session")
def worked_lines(worked_path) -> list[str]:
    return worked_path.read_text().splitlines(keepends=True)


@pytest.fixture
def worked(worked_path) -> sepflash.Case:
    return sepflash.read_case_file(worked_path)


def with_line(lines: list[str], index: int, answer: str) -> str:
    """The answers with line index replaced by answer."""
    return "".join(lines[:index] + [answer + "\n"] + lines[index + 1:])
