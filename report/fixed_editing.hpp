#pragma once

// Editing of one number into a fixed-width field of a report line: Iw for integers and Fw.d
// for single-precision reals. Pure functions: no locale, no stream state, no libc printf.

#include <cstdint>
#include <string>

namespace sepflash {

// The most significant digits that F editing takes from a single-precision value; further
// digit positions print as 0.
inline constexpr int kRealSignificantDigits = 7;
// The significant digits of the decimal expansion from which F editing rounds.
inline constexpr int kExpansionDigits = 16;

// A width below 1 (or, for F, a negative d) gives an empty field.

// Returns the Iw field of v: right-justified in w columns (w >= 1), with "-" before a negative
// value and no plus sign; w asterisks when the sign and the digits need more than w columns.
//   1 in I2 gives " 1", -5 gives "-5", 100 gives "**".
std::string formatIntegerField(std::int32_t v, int w);

// Returns the Fw.d field of v: w columns with d digits after the decimal point (w >= 1, d >= 0).
//
// The digits come from the exact stored value: its 16-significant-digit expansion (the 16th
// digit rounded) is rounded to d places, but to no more than 7 significant digits, and positions
// past the 7th print as 0. Ties of that expansion round away from zero, never to even:
//   0.125 in F5.2 gives "  .13", 2.5 in F5.0 gives "   3.", 123456.78 in F10.2 gives
//   " 123456.80".
// With d >= 1 no zero stands before the point of a value below 1 (0.3647 in F8.5 gives
// "  .36470"); with d = 0 a zero does (0.3 in F5.0 gives "   0."). A value that rounds to zero
// has no minus sign (-0.000001 in F8.5 gives "  .00000"). When the sign, the integer digits,
// the point and the d fraction digits need more than w columns the field is w asterisks
// (100.0 in F8.5 gives "********"); so is a value that is not finite.
std::string formatFixedField(float v, int w, int d);

// Appends formatFixedField(v, w, d) to out, without a string of its own; the report's records
// and the sweep tool's table both edit this way. Values from about 7.6e-6 up to 1e12, with
// 0 <= d <= 6 and w >= 1, take the fast path: integer arithmetic on the exact binary value.
// Anything else is handed to formatFixedFieldByExpansion.
//
// Why the result is the same: the expansion rounds the exact value to 16 significant digits, then
// half away from zero to at most 7. Here the exact value is the integer M * 5^k over 10^k
// (v = M * 2^-k), or M * 2^E when E >= 0, held in 128 bits; it is rounded to 16 digits and
// then to the same number of digits by the same rule. A tie at the 17th digit may go either
// way: it moves only the 16th digit, and no later rounding looks that far.
void appendFixedField(std::string& out, float v, int w, int d);

// Returns the Fw.d field of v as formatFixedField does, for every value, by rounding the 16-digit
// decimal expansion itself: slower, and written as the rules read. The fast path falls back to
// it outside its range and is tested against it.
std::string formatFixedFieldByExpansion(float v, int w, int d);

}  // namespace sepflash
