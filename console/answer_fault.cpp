#include "console/answer_fault.hpp"

#include <array>
#include <cstddef>

namespace sepflash {

namespace {

constexpr FaultReport kAccepted{0, IoErrorKind::dataFormat};
constexpr FaultReport kBadReal{kRealFormatCode, IoErrorKind::dataFormat};
constexpr FaultReport kBadInteger{kIntegerFormatCode, IoErrorKind::dataFormat};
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

static_assert(static_cast<std::size_t>(AnswerFault::integerOutOfRange) + 1 == kFaultReports.size(),
              "one row per fault");

}  // namespace

FaultReport faultReport(AnswerFault fault) {
    return kFaultReports[static_cast<std::size_t>(fault)];
}

FatalError consoleAnswerError(AnswerFault fault) {
    const FaultReport report = faultReport(fault);
    return FatalError::io(report.kind, kConsoleFileName, report.code);
}

}  // namespace sepflash
