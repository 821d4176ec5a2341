#pragma once

// The one way a run fails. Every fault (an answer that cannot be read, the end of the input, a
// failure of the report file, a fault of the real arithmetic) is thrown as a FatalError where it
// is detected and caught once, at the top of the run, which prints the error report.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "export.hpp"

namespace sepflash {

// Input/output error kinds; the number is shown as the Status of an error report and the text
// starts its message.
enum class IoErrorKind : std::uint16_t {
    hardData = 1,
    deviceName = 2,
    operation = 3,  // end of the console input
    fileSystem = 4,
    deviceOffline = 5,
    lostFile = 6,
    fileName = 7,
    deviceFull = 8,  // the report file cannot be created or written
    unknownDevice = 9,
    fileNotFound = 10,
    protectedFile = 11,
    fileInUse = 12,
    fileNotOpen = 13,
    dataFormat = 14,  // an answer that is not a valid number
    lineTooLong = 15,
    blocking = 16,
    listDirected = 17,  // a quoted text where a real is wanted, or a bad repeat count
};

// "Data format", "Device full", ...: the text that starts the message of an error of this kind.
SEPFLASH_API std::string_view ioErrorKindText(IoErrorKind kind);

// Faults of the real arithmetic. Each has a message (ending in one blank) and a code; the status
// of its report is 0.
enum class MathError : std::uint8_t {
    divideByZero,         // "REAL divide by zero ", 2100
    overflow,             // "REAL math overflow ", 2101
    negativeToRealPower,  // "negative REAL to REAL power ", 2133
    zeroToNegativePower,  // "REAL zero to negative power ", 2134
};

SEPFLASH_API std::string_view mathErrorMessage(MathError error);
SEPFLASH_API std::uint16_t mathErrorCode(MathError error);

// The codes of the error reports, each defined here and nowhere else. The math errors' codes
// are in the one table of fatal_error.cpp, beside their messages.
inline constexpr std::uint16_t kRealFormatCode = 1236;     // a real answer that is no number
inline constexpr std::uint16_t kIntegerFormatCode = 1274;  // an integer answer, too many stages
inline constexpr std::uint16_t kAsteriskInParenthesesCode = 1281;
inline constexpr std::uint16_t kSecondRepeatCountCode = 1282;
inline constexpr std::uint16_t kListDirectedCode = 1283;  // a quoted real, a bad repeat count
inline constexpr std::uint16_t kEndOfInputCode = 1298;
inline constexpr std::uint16_t kLineTooLongCode = 1290;  // an answer line beyond kLongestLine
// A report file: nothing written yet; a block while lines are written; the last block, the
// sync, the close or the rename.
inline constexpr std::uint16_t kCannotCreateCode = 1003;
inline constexpr std::uint16_t kWriteFailedCode = 1008;
inline constexpr std::uint16_t kCloseFailedCode = 1000;
// A liquid density below 0, which the correlation gives for a fluid too light for it.
inline constexpr std::uint16_t kNegativeDensityCode = 2140;

// The console's name in error reports.
inline constexpr std::string_view kConsoleFileName = "USER";
// The longest message an error report shows.
inline constexpr std::size_t kMaxErrorMessageLength = 78;
// The most of an answer's text that an error keeps: enough to recognise it, and a line of a
// hundred megabytes is not copied into every note and row.
inline constexpr std::size_t kMaxAnswerTextLength = 200;

// Where in the calculation a fault of the arithmetic arose, for the note that says so.
enum class FaultStep : std::uint8_t {
    none,
    standardMolarVolume,
    equilibriumRatios,  // of a stage
    flash,              // of a stage
    separatorGas,
    reservoirDensity,
    stockTankDensity,
    results,  // the five answers
};

// In the results, what was 0 when a division by zero ended them.
enum class ZeroInResults : std::uint8_t {
    none,
    reservoirDensity,
    stockTankDensity,
    stockTankOil,  // the last stage left no liquid
};

struct FaultPlace {
    FaultStep step = FaultStep::none;
    std::int32_t stage = 0;  // from 1, for the steps of a stage
    ZeroInResults zero = ZeroInResults::none;
};

// Safe to copy and to throw from any thread; it holds its own message.
class SEPFLASH_API FatalError : public std::exception {
public:
    // The message is cut to kMaxErrorMessageLength characters.
    FatalError(std::string_view message, std::uint16_t code, std::uint16_t status);

    // "<kind text> error in file <fileName>", with the kind as the status.
    static FatalError io(IoErrorKind kind, std::string_view fileName, std::uint16_t code);
    // The error's message and code, status 0.
    static FatalError math(MathError error);

    // The message of the error report: "Data format error in file USER", "REAL divide by zero "
    // (the messages of the REAL arithmetic faults end in one blank, as the report shows them),
    // "Negative liquid density at reservoir conditions".
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    // The message as a line of text uses it, without the blank that ends an arithmetic fault's:
    // "REAL divide by zero".
    std::string_view messageText() const noexcept {
        std::string_view text = message_;
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        return text;
    }
    // The report's error code, and its status: the IoErrorKind, or 0 where the report shows none.
    std::uint16_t code() const noexcept { return code_; }
    std::uint16_t status() const noexcept { return status_; }

    // Where in the calculation the error arose, and why that may be, for a person reading the
    // report: "in the liquid density at reservoir conditions: the fluid is too light for the
    // correlation". Empty where nothing is known; never part of the report itself.
    const std::string& context() const noexcept { return context_; }
    void setContext(std::string context) { context_ = std::move(context); }

    // Where the calculation met the fault; the context then says so, with its likely reason
    // from the step and the code together ("in the flash of stage 2: ...").
    const FaultPlace& place() const noexcept { return place_; }
    void setPlace(const FaultPlace& place);

    // The answer that could not be read or used: its line in the input, counted from 1 (blank
    // lines too), and its text as the line holds it, cut to kMaxAnswerTextLength bytes; 0 and
    // empty for every other error. At the end of the input, the line after the last, and no
    // text.
    std::int32_t answerLine() const noexcept { return answerLine_; }
    const std::string& answerText() const noexcept { return answerText_; }
    void setAnswer(std::int32_t line, std::string_view text);

private:
    std::string message_;
    std::uint16_t code_;
    std::uint16_t status_;
    std::string context_;
    FaultPlace place_;
    std::int32_t answerLine_ = 0;
    std::string answerText_;
};

}  // namespace sepflash
