#include "console/answer_fault.hpp"

#include <array>
#include <cstddef>

namespace sepflash {

namespace {

constexpr FaultReport kAccepted{0, IoErrorKind::dataFormat};
constexpr FaultReport kBadReal{1236, IoErrorKind::dataFormat};
constexpr FaultReport kBadInteger{1274, IoErrorKind::dataFormat};

// Indexed by AnswerFault.
constexpr std::array<FaultReport, 16> kFaultReports = {{
    kAccepted,                          // none
    {1281, IoErrorKind::listDirected},  // asteriskInParentheses
    {1282, IoErrorKind::listDirected},  // secondRepeatCount
    {1283, IoErrorKind::listDirected},  // badRepeatCount
    {1283, IoErrorKind::listDirected},  // quotedReal
    kBadReal,                           // noMantissaDigits
    kBadReal,                           // twoDecimalPoints
    kBadReal,                           // exponentWithoutDigits
    kBadReal,                           // strayRealCharacter
    kBadReal,                           // exponentAbove400
    kBadReal,                           // realOutOfRange
    kBadInteger,                        // notDigitOfBase
    kBadInteger,                        // baseNotDecimal
    kBadInteger,                        // baseAbove36
    kBadInteger,                        // secondRadixMark
    kBadInteger,                        // integerOutOfRange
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
