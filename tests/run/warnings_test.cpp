// The edges of the warnings: which answer lines get the thousands-separator hint, where the
// band of fractions typed in percent ends, and the conditions no case can have.

#include "run/warnings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/fluid_case.hpp"
#include "support/worked_case.hpp"

namespace sepflash {
namespace {

constexpr std::string_view kHint = "write numbers without thousands separators";

TEST(Warnings, OnlyANumberWithThousandsSeparatorsGetsTheHint) {
    struct Row {
        std::string line;
        std::string ignored;
        bool hint;
    };
    const Row rows[] = {
        {"4,000", "000", true},     {"12,500.5", "500.5", true}, {"-1,000,000", "000,000", true},
        {"4000,000", "000", false}, {"1,5", "5", false},         {"0.5 0.6", "0.6", false},
        {"4,000x", "000x", false},  {"4,00", "00", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::vector<std::string> warnings = answerWarnings({AnswerRecord{
            .question = "Q:", .line = row.line, .value = "4", .ignored = row.ignored}});
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].find(kHint) != std::string::npos, row.hint) << warnings[0];
    }
}

FluidCase soundCase() {
    return testing::workedCaseInputs();
}

bool saysPercent(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        if (warning.find("they look like percentages") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(Warnings, FractionsInPercentAreToldFromFractionsThatAreWrong) {
    EXPECT_TRUE(inputWarnings(soundCase()).empty());
    // Fractions scaled so that they add up to the value given: 90 to 110 are percentages.
    for (const auto& [sum, percent] : {std::pair{89.0, false}, std::pair{90.0, true},
                                       std::pair{110.0, true}, std::pair{110.05, false}}) {
        SCOPED_TRACE(sum);
        FluidCase c = soundCase();
        c.feedComposition.fill(0.0f);
        c.feedComposition[3] = static_cast<float>(sum);
        EXPECT_EQ(saysPercent(inputWarnings(c)), percent);
    }
}

// One is the most a mole fraction may be: the next single above it is said to be more.
TEST(Warnings, AMoleFractionJustAboveOneIsAboveOne) {
    const auto aboveOne = [](float fraction) {
        FluidCase c = soundCase();
        c.feedComposition.fill(0.0f);
        c.feedComposition[3] = fraction;
        const std::vector<std::string> warnings = inputWarnings(c);
        return std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.starts_with("the mole fraction of methane, ") && w.ends_with(", is above 1");
        });
    };
    EXPECT_EQ(aboveOne(1.0f), 0);
    EXPECT_EQ(aboveOne(std::nextafter(1.0f, 2.0f)), 1);
}

TEST(Warnings, NoCaseHasAPressureAtOrBelowZeroOrATemperatureAtOrBelowAbsoluteZero) {
    const auto count = [](const std::vector<std::string>& warnings, std::string_view text) {
        return std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
            return w.find(text) != std::string::npos;
        });
    };
    FluidCase c = soundCase();
    c.stagePressure[0] = 0.0f;
    c.stageTemperature[1] = -459.67f;
    c.reservoirPressure = -14.7f;
    c.standardTemperature = -500.0f;
    const std::vector<std::string> warnings = inputWarnings(c);
    EXPECT_EQ(count(warnings, "stage 1 is at 0 psia, at or below 0"), 1);
    EXPECT_EQ(count(warnings, "stage 2 is at -459.67 deg F, at or below absolute zero"), 1);
    EXPECT_EQ(count(warnings, "the reservoir is at -14.7 psia"), 1);
    EXPECT_EQ(count(warnings, "the standard condition is at -500 deg F"), 1);
    // Just inside: nothing said.
    c = soundCase();
    c.stagePressure[1] = 1e-3f;
    c.stageTemperature[1] = -459.6f;
    EXPECT_EQ(count(inputWarnings(c), "at or below"), 0);
}

}  // namespace
}  // namespace sepflash
