/*
 * Checks how a FatalError gets its message, code and status from each way of building one. For
 * input and output errors the kind supplies the wording and the status, while the caller supplies
 * the file name and the code. For math errors the kind alone settles the message and code, and the
 * status is zero.
 */
#include "core/fatal_error.hpp"

#include <gtest/gtest.h>

namespace sepflash {
namespace {

TEST(FatalError, IoErrorsNameTheKindAndTheFile) {
    const FatalError error = FatalError::io(IoErrorKind::dataFormat, kConsoleFileName, 1236);
    EXPECT_EQ(error.message(), "Data format error in file USER");
    EXPECT_EQ(error.code(), 1236);
    EXPECT_EQ(error.status(), 14);
    EXPECT_EQ(FatalError::io(IoErrorKind::deviceFull, "Results", 1003).message(),
              "Device full error in file Results");
    EXPECT_EQ(FatalError::io(IoErrorKind::listDirected, "USER", 1283).status(), 17);
    EXPECT_EQ(FatalError::io(IoErrorKind::operation, "USER", 1298).message(),
              "Operation error in file USER");
}

TEST(FatalError, MathErrorsCarryMessageCodeAndStatusZero) {
    struct Row {
        MathError error;
        const char* message;
        std::uint16_t code;
    };
    const Row rows[] = {
        {MathError::divideByZero, "REAL divide by zero ", 2100},
        {MathError::overflow, "REAL math overflow ", 2101},
        {MathError::negativeToRealPower, "negative REAL to REAL power ", 2133},
        {MathError::zeroToNegativePower, "REAL zero to negative power ", 2134},
    };
    for (const Row& row : rows) {
        const FatalError error = FatalError::math(row.error);
        EXPECT_EQ(error.message(), row.message);
        // The same without its last blank, as a line of text quotes it.
        EXPECT_EQ(std::string(error.messageText()) + " ", row.message);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(error.status(), 0);
    }
}

TEST(FatalError, MessagesAreCutTo78Characters) {
    // "Device full error in file " takes 26 characters, so with the 100-character name the message
    // would be 126 long; 52 of the x's remain after the cut.
    const FatalError error = FatalError::io(IoErrorKind::deviceFull, std::string(100, 'x'), 1000);
    EXPECT_EQ(error.message().size(), kMaxErrorMessageLength);
}

}  // namespace
}  // namespace sepflash
