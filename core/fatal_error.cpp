#include "core/fatal_error.hpp"

#include <array>

namespace sepflash {

std::string_view ioErrorKindText(IoErrorKind kind) {
    static constexpr std::array<std::string_view, 17> kTexts = {
        "Hard data",      "Device name",   "Operation",     "File system",    "Device offline",
        "Lost file",      "File name",     "Device full",   "Unknown device", "File not found",
        "Protected file", "File in use",   "File not open", "Data format",    "Line too long",
        "Blocking",       "List directed",
    };
    const auto index = static_cast<std::size_t>(kind) - 1;
    return index < kTexts.size() ? kTexts[index] : std::string_view{};
}

namespace {

struct MathErrorEntry {
    std::string_view message;
    std::uint16_t code;
};

// Indexed by MathError.
constexpr std::array<MathErrorEntry, 4> kMathErrors = {{
    {"REAL divide by zero ", 2100},
    {"REAL math overflow ", 2101},
    {"negative REAL to REAL power ", 2133},
    {"REAL zero to negative power ", 2134},
}};

}  // namespace

std::string_view mathErrorMessage(MathError error) {
    return kMathErrors[static_cast<std::size_t>(error)].message;
}

std::uint16_t mathErrorCode(MathError error) {
    return kMathErrors[static_cast<std::size_t>(error)].code;
}

FatalError::FatalError(std::string_view message, std::uint16_t code, std::uint16_t status)
    : message_(message.substr(0, kMaxErrorMessageLength)), code_(code), status_(status) {}

FatalError FatalError::io(IoErrorKind kind, std::string_view fileName, std::uint16_t code) {
    std::string message(ioErrorKindText(kind));
    message += " error in file ";
    message += fileName;
    return {message, code, static_cast<std::uint16_t>(kind)};
}

void FatalError::setAnswer(std::int32_t line, std::string_view text) {
    answerLine_ = line;
    answerText_.assign(text.substr(0, kMaxAnswerTextLength));
}

FatalError FatalError::math(MathError error) {
    return {mathErrorMessage(error), mathErrorCode(error), 0};
}

}  // namespace sepflash
