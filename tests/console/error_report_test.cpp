/*
 * Pins the exact text of the error report for errors built by kind and by hand. The code is
 * right-aligned in five columns, so 7 gets four blanks before it and 65535 none. A nonzero status
 * follows as four hex digits, such as 14 as 000E, while a zero status is left out altogether.
 */
#include "console/error_report.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace sepflash {
namespace {

std::string reportOf(const FatalError& error) {
    std::ostringstream out;
    writeErrorReport(out, error);
    return out.str();
}

TEST(ErrorReport, InputOutputErrorsShowTheirStatusInHex) {
    EXPECT_EQ(reportOf(FatalError::io(IoErrorKind::dataFormat, kConsoleFileName, 1236)),
              "\r\n? Error: Data format error in file USER\r\n  Error Code 1236, Status  000E\r\n");
    EXPECT_EQ(reportOf(FatalError::io(IoErrorKind::listDirected, kConsoleFileName, 1283)),
              "\r\n? Error: List directed error in file USER\r\n"
              "  Error Code 1283, Status  0011\r\n");
    EXPECT_EQ(reportOf(FatalError("Wide", 7, 0xABCD)),
              "\r\n? Error: Wide\r\n  Error Code    7, Status  ABCD\r\n");
}

TEST(ErrorReport, ArithmeticErrorsHaveNoStatus) {
    EXPECT_EQ(reportOf(FatalError::math(MathError::divideByZero)),
              "\r\n? Error: REAL divide by zero \r\n  Error Code 2100\r\n");
    EXPECT_EQ(reportOf(FatalError("Largest", 65535, 0)),
              "\r\n? Error: Largest\r\n  Error Code65535\r\n");
}

}  // namespace
}  // namespace sepflash
