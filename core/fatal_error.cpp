/*
 * Supplies the messages and codes of errors and builds FatalError objects from them. The io and
 * math factories look up their text by enum value, so the tables must keep the order of the enums.
 * An error can then be given the answer it concerns or its place in the calculation; for a place,
 * placeText combines the step with the error's stored code to suggest a reason.
 */
#include "core/fatal_error.hpp"

#include "core/concat.hpp"

#include <array>

namespace sepflash {

std::string_view ioErrorKindText(IoErrorKind kind) {
    static constexpr std::array<std::string_view, 17> kTexts = {
        "Hard data",      "Device name",   "Operation",     "File system",    "Device offline",
        "Lost file",      "File name",     "Device full",   "Unknown device", "File not found",
        "Protected file", "File in use",   "File not open", "Data format",    "Line too long",
        "Blocking",       "List directed",
    };
    // The kinds count from 1 and the table from 0: dataFormat, 14, reads entry 13. A kind of 0
    // wraps to a huge index and, like 18, fails the test below and gives an empty text.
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

// The index is not checked here or in mathErrorCode: a new MathError needs its row at the same
// position in kMathErrors.
std::string_view mathErrorMessage(MathError error) {
    return kMathErrors[static_cast<std::size_t>(error)].message;
}

std::uint16_t mathErrorCode(MathError error) {
    return kMathErrors[static_cast<std::size_t>(error)].code;
}

// message_ owns the shortened copy, so the caller may pass a temporary or local string, as io
// does.
FatalError::FatalError(std::string_view message, std::uint16_t code, std::uint16_t status)
    : message_(message.substr(0, kMaxErrorMessageLength)), code_(code), status_(status) {}

// For example, kind operation, file "USER" and code 1298 give "Operation error in file USER" with
// status 3.
FatalError FatalError::io(IoErrorKind kind, std::string_view fileName, std::uint16_t code) {
    std::string message(ioErrorKindText(kind));
    message += " error in file ";
    message += fileName;
    return {message, code, static_cast<std::uint16_t>(kind)};
}

namespace {

// "in <step>: <a likely reason>", the reason from the step and the fault together.
std::string placeText(const FaultPlace& place, std::uint16_t code) {
    const std::string stage = std::to_string(place.stage);
    // A FatalError stores only the number, not the MathError, so the fault is recognised by
    // comparing codes.
    const bool divide = code == mathErrorCode(MathError::divideByZero);
    const bool overflow = code == mathErrorCode(MathError::overflow);
    switch (place.step) {
        case FaultStep::none:
            return {};
        case FaultStep::standardMolarVolume:
            return divide ? "in the standard molar volume: the standard pressure is 0"
                          : "in the standard molar volume";
        case FaultStep::equilibriumRatios:
            if (divide) {
                return "in the equilibrium ratios of stage " + stage
                       + ": a pressure of 0 psia or a temperature of -459.67 deg F";
            }
            // Faults other than a division or an overflow, such as those of powers, name the stage
            // without a reason.
            return "in the equilibrium ratios of stage " + stage
                   + (overflow ? ": the pressure or temperature lies far outside the correlation"
                               : "");
        case FaultStep::flash:
            return "in the flash of stage " + stage
                   + (divide ? ": the Rachford-Rice sum has no slope (an empty feed, or every "
                               "ratio 1)"
                             : "");
        case FaultStep::separatorGas:
            return divide ? "in the separator gas: no stage released any gas"
                          : "in the separator gas";
        case FaultStep::reservoirDensity:
        case FaultStep::stockTankDensity: {
            std::string text = place.step == FaultStep::reservoirDensity
                                   ? "in the liquid density at reservoir conditions"
                                   : "in the liquid density at standard conditions";
            if (divide) {
                text +=
                    ": the liquid holds nothing heavier than ethane, or the heptanes-plus "
                    "gravity is 0";
            } else if (!overflow) {
                // Reached for the two power faults and for codes from outside the math table, such
                // as kNegativeDensityCode; an overflow names the conditions alone.
                text += ": the fluid is too light for the correlation";
            }
            return text;
        }
        case FaultStep::results:
            if (!divide) {
                return "in the results";
            }
            // place.zero matters only for a division by zero. Left at none, it gives the same
            // reason as stockTankOil.
            switch (place.zero) {
                case ZeroInResults::reservoirDensity:
                    return "in the results: the liquid density at reservoir conditions is 0";
                case ZeroInResults::stockTankDensity:
                    return "in the results: the liquid density at standard conditions is 0";
                case ZeroInResults::stockTankOil:
                case ZeroInResults::none:
                    return "in the results: the last stage leaves no stock tank oil";
            }
    }
    // Only a step outside the enum gets here, since each case above returns.
    return {};
}

}  // namespace

void FatalError::setPlace(const FaultPlace& place) {
    place_ = place;
    // Replaces any context set before, and a step of none empties it. A context of the caller's
    // own must therefore be set after the place.
    context_ = placeText(place, code_);
}

void FatalError::setAnswer(std::int32_t line, std::string_view text) {
    answerLine_ = line;
    // Cut before escaping, so the limit counts bytes of the input and no \xNN is split. 200
    // control bytes become 800 characters.
    answerText_ = withControlsEscaped(text.substr(0, kMaxAnswerTextLength));
}

FatalError FatalError::math(MathError error) {
    // The message keeps its final blank here; messageText drops it for use within a sentence.
    return {mathErrorMessage(error), mathErrorCode(error), 0};
}

}  // namespace sepflash
