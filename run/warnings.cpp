/*
 * Turns the typed answers, the case and the computed result into lists of warnings, each with what
 * it is about, a code, a subject and a sentence for the reader. The three public functions share
 * no state: each fills its own vector through add or its two wrappers and returns it in the order
 * of the checks. Stages are counted from 0 in the loops and from 1 in the texts and subjects.
 * Several checks depend on the sign of a comparison when a figure is not a number, so rewriting a
 * condition can change which cases warn.
 */
#include "run/warnings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/components.hpp"
#include "core/concat.hpp"
#include "flash/component_tables.hpp"
#include "flash/train_figures.hpp"

namespace sepflash {

namespace {

// Taken from the component table at compile time, so index i here names the same component as
// index i of feedComposition.
constexpr std::array<std::string_view, kComponentCount> kComponentNames =
    componentColumn(&Component::name);

// The shortest text that reads back as the value, for figures quoted in a warning.
std::string shown(double value) {
    // This overload rounds to six significant digits, which hides the tail a float gains when
    // widened: 0.1f becomes 0.10000000149 as a double and still prints as 0.1. The longest such
    // text, like -1.23457e+308, fits well inside the 32 characters.
    std::array<char, 32> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6)
            .ptr;
    return {text.data(), end};
}

// Without a precision, to_chars gives the shortest text that returns the same float, so a pressure
// typed as 14.7 is quoted as 14.7. Casting the argument to double would select the six-digit
// overload instead.
std::string shown(float value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// A number written with thousands separators, "4,000" or "12,500.5": the comma makes it two
// values to the reader.
bool looksLikeThousands(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    // A blank line gives npos for both searches and has to leave before the substring is formed.
    if (first == std::string_view::npos) {
        return false;
    }
    std::string_view text = line.substr(first, last - first + 1);
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
    }
    // Strips the leading digits from text and returns how many there were. Each call moves text
    // forward, so the order of the calls below is the order of the parts of the number.
    const auto digits = [&text] {
        std::size_t count = 0;
        while (count < text.size() && text[count] >= '0' && text[count] <= '9') {
            ++count;
        }
        text.remove_prefix(count);
        return count;
    };
    const std::size_t lead = digits();
    // The lead group holds one to three digits and a comma must follow directly: "4,000" goes on,
    // while "1234,567" and "4.5" stop here.
    if (lead == 0 || lead > 3 || text.empty() || text.front() != ',') {
        return false;
    }
    // After each comma exactly three digits must stand, so "4,00" and "1,2345" are refused. For
    // "12,500.5" this loop takes ",500" and leaves ".5".
    while (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        if (digits() != 3) {
            return false;
        }
    }
    // The decimals may have any length, even none, which is why this count is not looked at.
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        digits();
    }
    // Anything left over, such as the second number of "4,000 5", means the line is more than one
    // grouped number.
    return text.empty();
}

// Takes the zero-based slot, unlike stageSubject, which the callers here give s + 1; slot 0 reads
// "stage 1".
std::string stageName(std::size_t slot) {
    return "stage " + std::to_string(slot + 1);
}

namespace code = warning_code;

// Copies the code into the record, and takes subject and text by value so that callers can move
// finished strings in.
void add(std::vector<Warning>& warnings, WarningAbout about, std::string_view code,
         std::string subject, std::string text) {
    warnings.push_back({about, std::string(code), std::move(subject), std::move(text)});
}

void addInput(std::vector<Warning>& warnings, std::string_view code, std::string subject,
              std::string text) {
    add(warnings, WarningAbout::input, code, std::move(subject), std::move(text));
}

void addResult(std::vector<Warning>& warnings, std::string_view code, std::string subject,
               std::string text) {
    add(warnings, WarningAbout::result, code, std::move(subject), std::move(text));
}

// A pressure at or below 0 psia, or a temperature at or below absolute zero, which no
// separator, reservoir or standard has: a gauge pressure, or a sign gone wrong.
void addImpossibleConditions(std::vector<Warning>& warnings, const std::string& where,
                             const std::string& field, float pressure, float temperature) {
    // Written as a negation so that a pressure that is not a number warns too; pressure <= 0.0f
    // would let it pass.
    if (!(pressure > 0.0f)) {
        addInput(warnings, code::kPressureNotPositive, field + "pressure", where + " is at " + shown(pressure)
                           + " psia, at or below 0: pressures are absolute (psia), so no "
                             "pressure is; the figures of the case mean nothing");
    }
    // Compared in double, with the same negation for a value that is not a number. Typed as
    // -459.67, the temperature is held as the float -459.6700134, which is below the limit and so
    // warns.
    if (!(static_cast<double>(temperature) > kAbsoluteZero)) {
        addInput(warnings, code::kBelowAbsoluteZero, field + "temperature", where + " is at " + shown(temperature)
                           + " deg F, at or below absolute zero (-459.67 deg F): no temperature "
                             "is; the figures of the case mean nothing");
    }
}

// The gas is a mixture of the case's components, so its gravity and heating value lie at most
// at those of the heaviest one present: above, the fractions are not what they should be.
void addBeyondEveryComponent(std::vector<Warning>& warnings, const FluidCase& fluidCase,
                             const TrainResult& result) {
    constexpr double kAirMolecularWeight = 28.9625;
    constexpr double kRounding = 1.0001;  // the gas's own fractions add up to 1 within that
    double sum = 0.0;
    double heaviest = 0.0;
    double richest = 0.0;
    std::size_t heaviestAt = 0;
    std::size_t richestAt = 0;
    for (std::size_t i = 0; i < fluidCase.feedComposition.size(); ++i) {
        // Summed before the skip below, so zero and negative fractions count in the total quoted
        // as the reason.
        sum += static_cast<double>(fluidCase.feedComposition[i]);
        // A component that is not present cannot set the upper bound of the mixture.
        if (!(fluidCase.feedComposition[i] > 0.0f)) {
            continue;
        }
        // The last component is the heptanes-plus fraction, whose molecular weight comes with the
        // case; the others use the table. The heating value below is read from the table for all
        // of them.
        const double weight = i + 1 == fluidCase.feedComposition.size()
                                  ? static_cast<double>(fluidCase.plusMolecularWeight)
                                  : static_cast<double>(kMolecularWeight[i]);
        if (weight > heaviest) {
            heaviest = weight;
            heaviestAt = i;
        }
        if (static_cast<double>(kGrossHeatingValue[i]) > richest) {
            richest = static_cast<double>(kGrossHeatingValue[i]);
            richestAt = i;
        }
    }
    // The feed's sum is given as the reason only when it is off by more than the tolerance
    // inputWarnings uses; otherwise the text speaks of the gas's own fractions.
    const std::string reason = std::fabs(sum - 1.0) > kMoleFractionSumTolerance
                                   ? "the mole fractions add up to " + shown(sum) + ", not 1"
                                   : "the gas's mole fractions do not add up to 1";
    // Gas gravity is molecular weight over that of air: a heaviest component of 57.925 gives a
    // bound of 2, and with the rounding margin only a gas gravity above 2.0002 warns.
    const double gravity = heaviest / kAirMolecularWeight;
    const auto gasGravity = static_cast<double>(result.separatorGasGravity);
    if (gasGravity > gravity * kRounding) {
        addResult(warnings, code::kGasGravityBeyondComponents, "separator_gas_gravity",
                  "the separator gas gravity, " + shown(gasGravity) + ", is above "
                           + shown(gravity) + ", that of " + std::string(kComponentNames[heaviestAt])
                           + " alone, the heaviest component of the case: no gas of its "
                             "components has it, since "
                           + reason);
    }
    const auto heating = static_cast<double>(result.separatorGasHeatingValue);
    // The richest component is tracked apart from the heaviest, since the two need not be the same
    // one.
    if (heating > richest * kRounding) {
        addResult(warnings, code::kHeatingValueBeyondComponents, "separator_gas_heating_value",
                  "the separator gas heating value, " + shown(heating)
                           + " BTU/SCF, is above " + shown(richest) + ", that of "
                           + std::string(kComponentNames[richestAt])
                           + " alone, the richest component of the case: no gas of its "
                             "components has it, since "
                           + reason);
    }
}

}  // namespace

std::vector<Warning> answerWarnings(const std::vector<AnswerRecord>& answers) {
    std::vector<Warning> warnings;
    for (const AnswerRecord& answer : answers) {
        // An answer with nothing left over was read whole and needs no warning.
        if (answer.ignored.empty()) {
            continue;
        }
        // The typed line and its ignored part go through withControlsEscaped before they are
        // quoted. For a null answer, value is what was kept, and the text says so.
        std::string text = "the answer \"" + withControlsEscaped(answer.line) + "\" to \""
                           + answer.question + "\" holds more than one value: it was read as "
                           + (answer.null ? "no value (" + answer.value + " kept)" : answer.value)
                           + " and \"" + withControlsEscaped(answer.ignored) + "\" was ignored";
        // Judged on the whole line as typed, because the value and the ignored part have already
        // been split at the comma.
        if (looksLikeThousands(answer.line)) {
            text += " (a comma separates values: write numbers without thousands separators)";
        }
        add(warnings, WarningAbout::answers, code::kIgnoredValues,
            "line_" + std::to_string(answer.lineNumber), std::move(text));
    }
    return warnings;
}

std::vector<Warning> inputWarnings(const FluidCase& fluidCase) {
    std::vector<Warning> warnings;
    double sum = 0.0;
    for (const float fraction : fluidCase.feedComposition) {
        sum += static_cast<double>(fraction);
    }
    // Fractions typed in percent are one mistake, not twelve.
    const bool percentages = sum >= 90.0 && sum <= 110.0;
    for (std::size_t i = 0; i < fluidCase.feedComposition.size(); ++i) {
        const float fraction = fluidCase.feedComposition[i];
        // With a sum in the percent range, fractions above 1 are left to the single composition
        // warning below; a negative fraction is still reported by itself.
        if (fraction < 0.0f || (fraction > 1.0f && !percentages)) {
            addInput(warnings, code::kMoleFractionRange, std::string(kComponents[i].field),
                     "the mole fraction of " + std::string(kComponentNames[i]) + ", "
                         + shown(fraction) + ", is " + (fraction < 0.0f ? "below 0" : "above 1"));
        }
    }
    // A sum of 0.995 passes and 0.98 warns. A sum of 90 to 110 always gets in here, so the percent
    // hint and its code cannot be missed.
    if (std::fabs(sum - 1.0) > kMoleFractionSumTolerance) {
        std::string text = "the mole fractions add up to " + shown(sum)
                           + ", not 1; they are used as entered, not normalised";
        if (percentages) {
            text += " (they look like percentages: enter fractions)";
        }
        addInput(warnings, percentages ? code::kPercentComposition : code::kMoleFractionSum,
                 "composition", std::move(text));
    }

    const auto plusGravity = static_cast<double>(fluidCase.plusSpecificGravity);
    if (plusGravity < kLowestPlusSpecificGravity || plusGravity > kHighestPlusSpecificGravity) {
        addInput(warnings, code::kPlusGravityRange, "heptanes_plus_specific_gravity",
                 "the heptanes-plus specific gravity " + shown(plusGravity) + " is outside "
                     + shown(kLowestPlusSpecificGravity) + " to "
                     + shown(kHighestPlusSpecificGravity)
                     + " (water = 1; an API gravity is no specific gravity)");
    }

    // The count is clamped before the cast: a negative one would otherwise become a huge unsigned
    // number, and one above kMaxStages would run the loops past the stages.
    const auto stageCount =
        static_cast<std::size_t>(std::clamp<std::int32_t>(fluidCase.stageCount, 0, kMaxStages));
    for (std::size_t s = 0; s < stageCount; ++s) {
        const float pressure = fluidCase.stagePressure[s];
        // Equal pressures warn as well, since each stage must be below the one before. The test of
        // s comes first because stage 1 has no predecessor to read.
        if (s > 0 && pressure >= fluidCase.stagePressure[s - 1]) {
            addInput(warnings, code::kStagePressureOrder, stageSubject(s + 1, "pressure"),
                     stageName(s) + " at " + shown(pressure) + " psia is not below "
                         + stageName(s - 1) + " at " + shown(fluidCase.stagePressure[s - 1])
                         + " psia: separator pressures fall from stage to stage");
        }
        // A stage at exactly the reservoir pressure does not warn.
        if (pressure > fluidCase.reservoirPressure) {
            addInput(warnings, code::kStageAboveReservoir, stageSubject(s + 1, "pressure"),
                     stageName(s) + " at " + shown(pressure)
                         + " psia is above the reservoir pressure, "
                         + shown(fluidCase.reservoirPressure) + " psia");
        }
    }
    // A loop of its own, so that the order and reservoir warnings of all stages come before the
    // impossible conditions. The prefix ends in an underscore because addImpossibleConditions
    // appends "pressure" or "temperature" to it.
    for (std::size_t s = 0; s < stageCount; ++s) {
        addImpossibleConditions(warnings, stageName(s), stageSubject(s + 1) + "_",
                                fluidCase.stagePressure[s], fluidCase.stageTemperature[s]);
    }
    addImpossibleConditions(warnings, "the reservoir", "reservoir_", fluidCase.reservoirPressure,
                            fluidCase.reservoirTemperature);
    addImpossibleConditions(warnings, "the standard condition", "standard_",
                            fluidCase.standardPressure, fluidCase.standardTemperature);
    // Without a stage, stageCount - 1 would wrap round and index far outside the array.
    if (stageCount > 0) {
        const float last = fluidCase.stagePressure[stageCount - 1];
        // With a standard pressure of 14.7 psia the limit is 29.4 psia: a last stage at 30 warns,
        // one at 25 does not.
        if (static_cast<double>(last)
            > kLastStageOverStandardPressure * static_cast<double>(fluidCase.standardPressure)) {
            addInput(warnings, code::kLastStageAboveStandard, stageSubject(stageCount, "pressure"),
                     "the last stage, at " + shown(last)
                               + " psia, is far above the standard pressure, "
                               + shown(fluidCase.standardPressure)
                               + " psia: its liquid is taken as stock tank oil without a flash "
                                 "to standard conditions, and still holds gas a stock tank "
                                 "would release");
        }
    }
    return warnings;
}

std::vector<Warning> resultWarnings(const FluidCase& fluidCase, const TrainResult& result) {
    std::vector<Warning> warnings;
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        const StageResult& stage = result.stages[s];
        // Each stage that did not converge gets its own warning.
        if (!stage.converged) {
            addResult(warnings, code::kFlashNotConverged, stageSubject(s + 1),
                      "the flash of " + stageName(s) + " stopped after "
                          + std::to_string(stage.iterationCount)
                          + " steps without meeting its tolerance: its vapour fraction "
                          + shown(stage.vaporFraction) + " is the last step's");
        }
    }
    const auto volumeFactor = static_cast<double>(result.oilFormationVolumeFactor);
    // The bounds themselves are accepted: exactly 1 or 5 bbl/STB gives no warning.
    if (volumeFactor < kLowestFormationVolumeFactor
        || volumeFactor > kHighestFormationVolumeFactor) {
        // The side is picked by comparing with 1.0, the value of kLowestFormationVolumeFactor, so
        // the two must change together. A factor of 0.9 reads "below 1", one of 6.2 "above 5".
        addResult(warnings, code::kVolumeFactorRange, "oil_formation_volume_factor",
                  "the oil formation volume factor, " + shown(volumeFactor)
                           + " bbl/STB, is " + (volumeFactor < 1.0 ? "below " : "above ")
                           + shown(volumeFactor < 1.0 ? kLowestFormationVolumeFactor
                                                      : kHighestFormationVolumeFactor)
                           + ": no black oil has one; the fluid behaves as a gas condensate "
                             "or a gas, and the liquid-density correlation does not apply");
    }
    const auto oilGravity = static_cast<double>(result.stockTankOilGravity);
    if (oilGravity < kLowestOilGravity || oilGravity > kHighestOilGravity) {
        addResult(warnings, code::kOilGravityRange, "stock_tank_oil_gravity",
                  "the stock tank oil gravity, " + shown(oilGravity) + " deg API, is outside "
                      + shown(kLowestOilGravity) + " to " + shown(kHighestOilGravity)
                      + " deg API, where the liquid-density correlation was fitted");
    }
    addBeyondEveryComponent(warnings, fluidCase, result);
    // The bubble point check builds its own list, which is appended last and so follows the
    // warnings made here.
    std::vector<Warning> bubblePoint = bubblePointResultWarnings(fluidCase, result);
    warnings.insert(warnings.end(), bubblePoint.begin(), bubblePoint.end());
    return warnings;
}

}  // namespace sepflash
