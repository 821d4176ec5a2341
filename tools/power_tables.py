#!/usr/bin/env python3
"""Prints the tables and constants of the powers in core/real.cpp.

Every value is computed in decimal arithmetic with 60 significant digits (Python's decimal,
whose ln and exp are correctly rounded) and rounded to double once, through an exact fraction;
a second double holds the rounded remainder where a pair is printed. The script needs nothing
beyond Python 3's standard library:  python3 tools/power_tables.py
"""

from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60
LN2 = Decimal(2).ln()


def exact(value):
    """The decimal value as an exact fraction."""
    return Fraction(value)


def rounded(value, bits):
    """value (a fraction) rounded to nearest with bits significant bits, ties to even."""
    if value == 0:
        return Fraction(0)
    exponent = 0
    magnitude = abs(value)
    while magnitude >= 2:
        magnitude /= 2
        exponent += 1
    while magnitude < 1:
        magnitude *= 2
        exponent -= 1
    scaled = value * Fraction(2) ** (bits - 1 - exponent)
    return Fraction(round(scaled)) * Fraction(2) ** (exponent - bits + 1)


def pair(value):
    """A double and the double nearest to what it leaves of value."""
    hi = float(value)
    lo = float(value - Fraction(hi))
    return hi, lo


def log2(value):
    return exact(Decimal(value.numerator).ln() / LN2 - Decimal(value.denominator).ln() / LN2)


def exp2(value):
    return exact((Decimal(value.numerator) / Decimal(value.denominator) * LN2).exp())


def hexes(*values):
    return ", ".join(float(v).hex() for v in values)


# log2 of x = 2^m u. The top seven bits of the significand pick one of 128 intervals of
# [1, 2); from 1.5 on, u is halved (and m raised by one), so that x near 1 on either side gives
# u near 1 and a logarithm with its relative accuracy. Each entry holds 1/c for the centre c of
# the interval, rounded to 20 significant bits so that u/c - 1 is exact in double, and log2(c)
# of that rounded 1/c, as a pair; the two intervals beside 1 use c = 1.
print("// log2 of x = 2^m u, u in [3/4, 3/2).")
print("constexpr std::array<LogEntry, 128> kLogTable = {{")
for j in range(128):
    if j in (0, 127):
        reciprocal = Fraction(1)
    else:
        centre = Fraction(1) + Fraction(2 * j + 1, 256) if j < 64 else Fraction(1, 2) + Fraction(2 * j + 1, 512)
        reciprocal = rounded(1 / centre, 20)
    hi, lo = pair(-log2(reciprocal)) if reciprocal != 1 else (0.0, 0.0)
    print(f"    {{{hexes(reciprocal, hi, lo)}}},")
print("}};")

# 2^(j/64) as pairs.
print("// 2^(j/64).")
print("constexpr std::array<DoubleDouble, 64> kExp2Table = {{")
for j in range(64):
    print(f"    {{{hexes(*pair(exp2(Fraction(j, 64))))}}},")
print("}};")

ln2 = exact(LN2)
log2e = exact(1 / LN2)
log2_10 = exact(Decimal(10).ln() / LN2)
print("// ln 2 and log2(e) = 1/ln 2; log2(10) in three parts, the first two of 29 significant bits.")
print("constexpr DoubleDouble kLn2 = {" + hexes(*pair(ln2)) + "};")
print("constexpr DoubleDouble kLog2E = {" + hexes(*pair(log2e)) + "};")
first = rounded(log2_10, 29)
second = rounded(log2_10 - first, 29)
third = float(log2_10 - first - second)
print(f"constexpr std::array<double, 3> kLog2Ten = {{{hexes(first, second, third)}}};")
# log2(1 + r) = sum of (-1)^(i+1) log2(e) r^i / i, for the fast logarithm.
print("// The fast path's Taylor coefficients: log2(1 + r) = sum of (-1)^(i+1) log2(e) r^i / i, i from 1;")
print("// exp(s) = sum of s^i / i!, i from 0.")
print("constexpr std::array<double, 8> kLog1pCoefficients = {"
      + hexes(*[(-1) ** (i + 1) * log2e / i for i in range(1, 9)]) + "};")
print("constexpr std::array<double, 6> kExpCoefficients = {"
      + hexes(*[Fraction(1, f) for f in (1, 1, 2, 6, 24, 120)]) + "};")
