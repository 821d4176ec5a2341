#!/usr/bin/env python3
"""Independent oracle for the F and I editing table of fixed_editing_test.cpp.

Works on exact rationals (fractions.Fraction): each decimal literal is rounded to the nearest
single-precision value (ties to even), then edited by the rules written out step by step
below. It shares no code with the C++ editing and must not be changed to match it: when the
two disagree, find out which one is wrong.

Run it with no arguments; it prints the rows of kRealCases and kIntegerCases, which are pasted
into the test unchanged.
"""
import math
import struct
from fractions import Fraction

# value text (a C++ float literal without the f), w, d
REAL_CASES = [
    # Values in the widths the report uses.
    ("0.12345", 8, 5), ("0.0", 8, 5), ("-0.000001", 8, 5), ("0.000006", 8, 5),
    ("-0.5", 8, 5), ("1.0", 8, 5), ("100.0", 8, 5), ("0.3647", 8, 5),
    ("1234.567", 8, 2), ("5.0", 8, 2), ("9.999", 8, 2), ("-12.5", 8, 2),
    ("99999.99", 8, 2), ("100000.0", 8, 2),
    ("0.125", 5, 2), ("35.1234", 5, 2), ("100.0", 5, 2),
    ("-20.0", 6, 2), ("-40.0", 6, 2), ("-100.0", 6, 2), ("-99.99", 6, 2),
    ("0.6543", 8, 4), ("1.2345", 8, 4), ("612.3456", 8, 1), ("1234.56", 8, 1),
    ("0.3", 5, 0), ("2.5", 5, 0), ("123456.78", 10, 2),
    # Ties of the expansion round away from zero, for either sign.
    ("0.375", 5, 2), ("-0.125", 5, 2), ("-2.5", 5, 0), ("0.5", 3, 0), ("1.5", 3, 0),
    # The stored value, not the literal, decides: 0.005 is stored just below the tie and
    # 0.025 just above it.
    ("0.005", 5, 2), ("0.015", 5, 2), ("0.025", 5, 2), ("-0.005", 5, 2),
    # Carries that add an integer digit, or overflow the field.
    ("0.999996", 8, 5), ("99.995", 5, 2), ("99999.99609375", 8, 2), ("9.96", 3, 1),
    # No more than 7 significant digits; later positions print as 0.
    ("0.1", 12, 10), ("0.33333334", 12, 10), ("1234.5678", 12, 6),
    ("123456789.0", 12, 1), ("16777216.0", 11, 1), ("0.99999997", 10, 8),
    # Zero: no sign, whatever the sign bit; tiny values round to zero.
    ("-0.0", 8, 5), ("-0.0", 5, 0), ("-0.4", 5, 0), ("1e-30", 8, 5), ("-1e-30", 8, 2),
    # Exact fits and one column short.
    ("-0.5", 3, 1), ("-0.5", 2, 1), ("0.5", 2, 1), ("1.0", 2, 1), ("1.0", 3, 1),
    ("-1.0", 4, 1), ("-1.0", 3, 1), ("3.4028235e38", 8, 2), ("3.4028235e38", 42, 1),
    ("1e10", 12, 1), ("1e10", 14, 1),
]

INTEGER_CASES = [
    (1, 2), (10, 2), (-5, 2), (100, 2), (0, 2), (-10, 2), (7, 1), (-1, 1),
    (2147483647, 10), (-2147483648, 11), (-2147483648, 10), (-2147483648, 12),
]


def nearest_float32(x: Fraction) -> Fraction:
    """x rounded to the nearest single-precision value, ties to even (finite x only)."""
    if x == 0:
        return Fraction(0)
    guess = struct.unpack("<I", struct.pack("<f", float(x)))[0]
    best = None
    for bits in (guess - 1, guess, guess + 1):
        neighbour = struct.unpack("<f", struct.pack("<I", bits & 0xFFFFFFFF))[0]
        if not math.isfinite(neighbour):
            continue
        value = Fraction(neighbour)
        key = (abs(value - x), bits & 1)
        if best is None or key < best[0]:
            best = (key, value)
    return best[1]


def expansion(x: Fraction):
    """|x| = 0.D x 10^E with D the 16 leading digits (the 16th rounded), no trailing zeros."""
    x = abs(x)
    if x == 0:
        return "0", 0
    e = math.floor(math.log10(x)) + 1  # first guess; fixed below
    while x >= Fraction(10) ** e:
        e += 1
    while x < Fraction(10) ** (e - 1):
        e -= 1
    scaled = x / Fraction(10) ** (e - 16)  # 10^15 <= scaled < 10^16
    digits = math.floor(scaled + Fraction(1, 2))
    if digits == 10**16:
        digits, e = 10**15, e + 1
    return str(digits).rstrip("0"), e


def edit_fixed(text: str, w: int, d: int) -> str:
    return edit_stored(nearest_float32(Fraction(text)), text.strip().startswith("-"), w, d)


def edit_stored(stored: Fraction, negative_bit: bool, w: int, d: int) -> str:
    """The field of a stored value; negative_bit is its sign bit (a -0.0 has it)."""
    digits, e = expansion(stored)
    n = min(d + e, 7)
    if n < 0 or digits == "0":
        kept = ""
    else:
        kept = digits[:n]
        if n < len(digits) and digits[n] >= "5":
            number = int(kept or "0") + 1
            if len(str(number)) > len(kept):  # carry out of the first digit
                kept, e = "1", e + 1
            else:
                kept = str(number).rjust(len(kept), "0")
        kept = kept.rstrip("0")
    zero = kept == ""
    if zero:
        e = 0
    sign = "-" if (negative_bit and not zero) else ""
    k = e if e > 0 else 0
    if k == 0 and d == 0:
        k = 1
    needed = len(sign) + k + 1 + d
    if needed > w:
        return "*" * w

    def digit(place):  # the digit with place value 10^place
        index = e - 1 - place
        return kept[index] if 0 <= index < len(kept) else "0"

    return (" " * (w - needed) + sign + "".join(digit(p) for p in range(k - 1, -1, -1)) + "."
            + "".join(digit(p) for p in range(-1, -d - 1, -1)))


def edit_integer(v: int, w: int) -> str:
    text = ("-" if v < 0 else "") + str(abs(v))
    return "*" * w if len(text) > w else text.rjust(w)


if __name__ == "__main__":
    print("constexpr RealCase kRealCases[] = {")
    for text, w, d in REAL_CASES:
        print(f'    {{{text}f, {w}, {d}, "{edit_fixed(text, w, d)}"}},')
    print("};")
    print("constexpr IntegerCase kIntegerCases[] = {")
    for v, w in INTEGER_CASES:
        literal = "INT32_MIN" if v == -2**31 else str(v)
        print(f'    {{{literal}, {w}, "{edit_integer(v, w)}"}},')
    print("};")
