#include "run/warnings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace sepflash {

namespace {

constexpr std::array<std::string_view, kComponentCount> kComponentNames = {
    "carbon dioxide", "hydrogen sulfide", "nitrogen",   "methane",   "ethane",  "propane",
    "isobutane",      "n-butane",         "isopentane", "n-pentane", "hexanes", "heptanes plus",
};

// The shortest text that reads back as the value, for figures quoted in a warning.
std::string shown(double value) {
    std::array<char, 32> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6)
            .ptr;
    return {text.data(), end};
}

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
    if (first == std::string_view::npos) {
        return false;
    }
    std::string_view text = line.substr(first, last - first + 1);
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
    }
    const auto digits = [&text] {
        std::size_t count = 0;
        while (count < text.size() && text[count] >= '0' && text[count] <= '9') {
            ++count;
        }
        text.remove_prefix(count);
        return count;
    };
    const std::size_t lead = digits();
    if (lead == 0 || lead > 3 || text.empty() || text.front() != ',') {
        return false;
    }
    while (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        if (digits() != 3) {
            return false;
        }
    }
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        digits();
    }
    return text.empty();
}

std::string stageName(std::size_t slot) {
    return "stage " + std::to_string(slot + 1);
}

}  // namespace

std::vector<std::string> answerWarnings(const std::vector<AnswerRecord>& answers) {
    std::vector<std::string> warnings;
    for (const AnswerRecord& answer : answers) {
        if (answer.ignored.empty()) {
            continue;
        }
        std::string text = "the answer \"" + answer.line + "\" to \"" + answer.question
                           + "\" holds more than one value: it was read as "
                           + (answer.null ? "no value (" + answer.value + " kept)" : answer.value)
                           + " and \"" + answer.ignored + "\" was ignored";
        if (looksLikeThousands(answer.line)) {
            text += " (a comma separates values: write numbers without thousands separators)";
        }
        warnings.push_back(std::move(text));
    }
    return warnings;
}

std::vector<std::string> inputWarnings(const FluidCase& fluidCase) {
    std::vector<std::string> warnings;
    double sum = 0.0;
    for (const float fraction : fluidCase.feedComposition) {
        sum += static_cast<double>(fraction);
    }
    // Fractions typed in percent are one mistake, not twelve.
    const bool percentages = sum >= 90.0 && sum <= 110.0;
    for (std::size_t i = 0; i < fluidCase.feedComposition.size(); ++i) {
        const float fraction = fluidCase.feedComposition[i];
        if (fraction < 0.0f || (fraction > 1.0f && !percentages)) {
            warnings.push_back("the mole fraction of " + std::string(kComponentNames[i]) + ", "
                               + shown(fraction) + ", is "
                               + (fraction < 0.0f ? "below 0" : "above 1"));
        }
    }
    if (std::fabs(sum - 1.0) > kMoleFractionSumTolerance) {
        std::string text = "the mole fractions add up to " + shown(sum)
                           + ", not 1; they are used as entered, not normalised";
        if (percentages) {
            text += " (they look like percentages: enter fractions)";
        }
        warnings.push_back(std::move(text));
    }

    const auto plusGravity = static_cast<double>(fluidCase.plusSpecificGravity);
    if (plusGravity < kLowestPlusSpecificGravity || plusGravity > kHighestPlusSpecificGravity) {
        warnings.push_back("the heptanes-plus specific gravity " + shown(plusGravity)
                           + " is outside " + shown(kLowestPlusSpecificGravity) + " to "
                           + shown(kHighestPlusSpecificGravity)
                           + " (water = 1; an API gravity is no specific gravity)");
    }

    const auto stageCount =
        static_cast<std::size_t>(std::clamp<std::int32_t>(fluidCase.stageCount, 0, kMaxStages));
    for (std::size_t s = 0; s < stageCount; ++s) {
        const float pressure = fluidCase.stagePressure[s];
        if (s > 0 && pressure >= fluidCase.stagePressure[s - 1]) {
            warnings.push_back(stageName(s) + " at " + shown(pressure) + " psia is not below "
                               + stageName(s - 1) + " at " + shown(fluidCase.stagePressure[s - 1])
                               + " psia: separator pressures fall from stage to stage");
        }
        if (pressure > fluidCase.reservoirPressure) {
            warnings.push_back(stageName(s) + " at " + shown(pressure)
                               + " psia is above the reservoir pressure, "
                               + shown(fluidCase.reservoirPressure) + " psia");
        }
    }
    if (stageCount > 0) {
        const float last = fluidCase.stagePressure[stageCount - 1];
        if (static_cast<double>(last)
            > kLastStageOverStandardPressure * static_cast<double>(fluidCase.standardPressure)) {
            warnings.push_back("the last stage, at " + shown(last)
                               + " psia, is far above the standard pressure, "
                               + shown(fluidCase.standardPressure)
                               + " psia: its liquid is taken as stock tank oil without a flash "
                                 "to standard conditions, and still holds gas a stock tank "
                                 "would release");
        }
    }
    return warnings;
}

std::vector<std::string> resultWarnings(const TrainResult& result) {
    std::vector<std::string> warnings;
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        const StageResult& stage = result.stages[s];
        if (!stage.converged) {
            warnings.push_back("the flash of " + stageName(s) + " stopped after "
                               + std::to_string(stage.iterationCount)
                               + " steps without meeting its tolerance: its vapour fraction "
                               + shown(stage.vaporFraction) + " is the last step's");
        }
    }
    const auto volumeFactor = static_cast<double>(result.oilFormationVolumeFactor);
    if (volumeFactor < kLowestFormationVolumeFactor
        || volumeFactor > kHighestFormationVolumeFactor) {
        warnings.push_back("the oil formation volume factor, " + shown(volumeFactor)
                           + " bbl/STB, is " + (volumeFactor < 1.0 ? "below " : "above ")
                           + shown(volumeFactor < 1.0 ? kLowestFormationVolumeFactor
                                                      : kHighestFormationVolumeFactor)
                           + ": no black oil has one; the fluid behaves as a gas condensate "
                             "or a gas, and the liquid-density correlation does not apply");
    }
    const auto oilGravity = static_cast<double>(result.stockTankOilGravity);
    if (oilGravity < kLowestOilGravity || oilGravity > kHighestOilGravity) {
        warnings.push_back("the stock tank oil gravity, " + shown(oilGravity)
                           + " deg API, is outside " + shown(kLowestOilGravity) + " to "
                           + shown(kHighestOilGravity)
                           + " deg API, where the liquid-density correlation was fitted");
    }
    return warnings;
}

}  // namespace sepflash
