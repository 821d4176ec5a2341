/*
 * Turns the fault that stopped an answer from being read into what gets reported: a code with its
 * kind, or a phrase for the user. Two constant tables, both indexed by the numeric value of
 * AnswerFault, hold all the knowledge, and the functions are plain lookups in them.
 * consoleAnswerError goes through faultReport, so the error it builds has the same code that
 * Read::code() gives for that fault. Nothing here changes at run time, so calls may come in any
 * order.
 */
#include "console/answer_fault.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace sepflash {

namespace {

// Keeps index 0 occupied so that faults index the table without an offset. Its code 0 agrees with
// Read::code(), which returns 0 for a read value without a lookup.
constexpr FaultReport kAccepted{0, IoErrorKind::dataFormat};
constexpr FaultReport kBadReal{kRealFormatCode, IoErrorKind::dataFormat};
constexpr FaultReport kBadInteger{kIntegerFormatCode, IoErrorKind::dataFormat};
// Shared by a bad repeat count and a quoted real: the latter is refused during conversion, yet is
// reported as a list-directed error, not as a bad real.
constexpr FaultReport kBadList{kListDirectedCode, IoErrorKind::listDirected};

// Indexed by AnswerFault.
constexpr std::array<FaultReport, 16> kFaultReports = {{
    kAccepted,                                                // none
    {kAsteriskInParenthesesCode, IoErrorKind::listDirected},  // asteriskInParentheses
    {kSecondRepeatCountCode, IoErrorKind::listDirected},      // secondRepeatCount
    kBadList,                                                 // badRepeatCount
    kBadList,                                                 // quotedReal
    kBadReal,                                                 // noMantissaDigits
    kBadReal,                                                 // twoDecimalPoints
    kBadReal,                                                 // exponentWithoutDigits
    kBadReal,                                                 // strayRealCharacter
    kBadReal,                                                 // exponentAbove400
    kBadReal,                                                 // realOutOfRange
    kBadInteger,                                              // notDigitOfBase
    kBadInteger,                                              // baseNotDecimal
    kBadInteger,                                              // baseAbove36
    kBadInteger,                                              // secondRadixMark
    kBadInteger,                                              // integerOutOfRange
}};

// integerOutOfRange is the last enumerator, 15, so 16 rows are needed. Only the count is compared:
// row order must follow the enum by hand, in both tables, and a fault appended to the enum has to
// be named here instead.
static_assert(static_cast<std::size_t>(AnswerFault::integerOutOfRange) + 1 == kFaultReports.size(),
              "one row per fault");

constexpr std::string_view kNotANumber = "is not a number";
constexpr std::string_view kNotAWholeNumber = "is not a whole number";

// Indexed by AnswerFault, as kFaultReports.
constexpr std::array<std::string_view, 16> kFaultReasons = {{
    "was read",                                                          // none
    "holds a repeat count inside parentheses",                           // asteriskInParentheses
    "holds a second repeat count",                                       // secondRepeatCount
    "has a repeat count that is not a whole number",                     // badRepeatCount
    "is quoted text, not a number",                                      // quotedReal
    kNotANumber,                                                         // noMantissaDigits
    kNotANumber,                                                         // twoDecimalPoints
    kNotANumber,                                                         // exponentWithoutDigits
    kNotANumber,                                                         // strayRealCharacter
    "is too large for a single-precision number",                        // exponentAbove400
    "is too large for a single-precision number",                        // realOutOfRange
    kNotAWholeNumber,                                                    // notDigitOfBase
    "is not a whole number: its base is not written in decimal digits",  // baseNotDecimal
    "is not a whole number: no base is above 36",                        // baseAbove36
    "is not a whole number: it holds a second #",                        // secondRadixMark
    "is beyond the range of a 32-bit integer",                           // integerOutOfRange
}};

}  // namespace

// The index is not range-checked, so fault must be a declared enumerator. For example,
// secondRadixMark is 14 and selects kBadInteger.
FaultReport faultReport(AnswerFault fault) {
    return kFaultReports[static_cast<std::size_t>(fault)];
}

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view faultReason(AnswerFault fault) {
    return kFaultReasons[static_cast<std::size_t>(fault)];
}

// Builds the error and returns it without throwing. Meant for a real fault: none would give an
// error with code 0.
FatalError consoleAnswerError(AnswerFault fault) {
    const FaultReport report = faultReport(fault);
    return FatalError::io(report.kind, kConsoleFileName, report.code);
}

}  // namespace sepflash
