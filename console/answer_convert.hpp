#pragma once

// Second stage of reading an answer: the value text to a single-precision real or a 32-bit
// signed integer. Pure: no streams, no exceptions.

#include <cstdint>
#include <string_view>

#include "console/answer_fault.hpp"
#include "console/answer_scanner.hpp"

namespace sepflash {

// The largest magnitude a real answer may have: the largest single, plus just under half a unit
// in its last place. Every double up to it rounds to a finite single.
inline constexpr double kLargestRealAnswer = 3.4028235677973362E+38;

// Real answer. Grammar, letters in either case:
//   [+|-] digits with at most one point and at least one digit [(E|D) [+|-] digits]
// A minus sign after the first character and before any exponent letter starts the exponent:
// "1.5-3" reads as 1.5E-3 (a plus sign there is refused). The text is converted to the nearest
// double, refused if its magnitude is above kLargestRealAnswer, then rounded to the nearest
// single, ties to even. A single below the smallest normal (2^-126) becomes +0.0.
// Examples: "2.5D2" gives 250, "1E-40" gives 0, "4E38" is refused.
// The written exponent minus the number of digits after the point must not exceed 400, even
// for a zero mantissa: "0E400" gives 0, "0E401" is refused, "0.0E401" gives 0. Exponent digit
// strings of any length are read in time linear in their length.
// A quoted value is refused.
Read<float> toReal(const ScannedValue& value);
Read<float> toReal(std::string_view text);

// toReal(text) by the rules as they read: the decimal text rebuilt and converted by
// std::from_chars. toReal takes a shorter way for mantissas of up to 15 significant digits with
// small exponents, which most answers have, and must give the same value or fault for every
// text: the tests and a fuzz target hold it to this one.
Read<float> toRealFromDecimalText(std::string_view text);

// Integer answer. Grammar: [+|-] then digits, or b#digits with b a decimal base up to 36 (an
// empty or zero b means 16); letters A to Z in either case are the digit values 10 to 35 and
// every digit must be below the base. The magnitude must not exceed 2147483647 and the sign is
// applied last. A lone sign, an empty text or a radix prefix without digits ("16#") gives 0.
// Examples: "16#A" and "#a" give 10, "-2#101" gives -5, "3.0" is refused.
// A quoted value is converted by the same rules: '3' gives 3.
Read<std::int32_t> toInteger(const ScannedValue& value);
Read<std::int32_t> toInteger(std::string_view text);

}  // namespace sepflash
