#pragma once

// Why an answer text cannot be read, and the result type of the pure answer-reading functions.
// Each fault is named after the rule of the answer grammar it breaks; one table maps it to the
// code and the kind of the error report.

#include <cstdint>

#include "core/fatal_error.hpp"

namespace sepflash {

enum class AnswerFault : std::uint8_t {
    none,
    // Value scanning.
    asteriskInParentheses,  // a repeat count cannot stand inside a parenthesised value: (1*2)
    secondRepeatCount,      // one value carries at most one r* prefix: 2*3*4
    badRepeatCount,         // the text before an asterisk is not an integer: x*3, 2.5*1, *5
    // Real answers.
    quotedReal,             // a quoted text where a real is wanted: '0.5'
    noMantissaDigits,       // no digit before the exponent or the end: ".", "+", "E5", "()"
    twoDecimalPoints,       // at most one decimal point in the mantissa: 1..2
    exponentWithoutDigits,  // an exponent letter, maybe a sign, then no digit: 1E, 2.5D+
    strayRealCharacter,     // a character outside the grammar: 1.5+3, 6.d1x, 1,2 from (1,2)
    exponentAbove400,       // written exponent minus the digits after the point above 400: 0E401
    realOutOfRange,         // magnitude above the largest single plus just under half an ulp: 4E38
    // Integer answers.
    notDigitOfBase,     // a character that is not a digit of the base: 3.0, 3E0, 2#2, 1-2
    baseNotDecimal,     // the base before # is written in decimal digits only: A#1
    baseAbove36,        // no base above 36: 37#1
    secondRadixMark,    // one # at most: 2#1#1
    integerOutOfRange,  // magnitude above 2147483647, the sign applied last: -2147483648
};

struct FaultReport {
    std::uint16_t code;
    IoErrorKind kind;
};

// The code and kind of the error report that a fault ends the run with.
FaultReport faultReport(AnswerFault fault);

// The error that ends the run for a fault met while reading from the console.
FatalError consoleAnswerError(AnswerFault fault);

// Why the answer cannot be read, after its quoted text: "is not a number".
std::string_view faultReason(AnswerFault fault);

// A value, or the fault that kept it from being read (like fast_float's from_chars_result).
template <class T>
struct Read {
    T value{};
    AnswerFault fault = AnswerFault::none;

    explicit operator bool() const { return fault == AnswerFault::none; }
    // The report code of the fault; 0 when the value was read.
    std::uint16_t code() const { return fault == AnswerFault::none ? 0 : faultReport(fault).code; }
};

template <class T>
Read<T> refuse(AnswerFault fault) {
    return Read<T>{T{}, fault};
}

}  // namespace sepflash
