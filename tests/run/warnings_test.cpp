// The edges of the warnings: which answer lines get the thousands-separator hint, where the
// band of fractions typed in percent ends, and the conditions no case can have.

#include "run/warnings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/fluid_case.hpp"
#include "core/warning.hpp"
#include "flash/separator_train.hpp"
#include "support/worked_case.hpp"

namespace sepflash {
namespace {

// Looked for as part of a warning's text, so the words around it may change but these may not.
constexpr std::string_view kHint = "write numbers without thousands separators";

// The hint is for a line that is wholly one number with well-placed separators: one to three
// digits, then groups of exactly three, with a sign or decimals allowed. "4000,000" has too many
// digits before the comma, "4,00" too few after it, and "4,000x" has a letter at the end.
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
        // The value stays "4" in each row, so only the line and its ignored part can decide the
        // hint. The line number 7 comes back in the subject "line_7".
        const std::vector<Warning> warnings =
            answerWarnings({AnswerRecord{.question = "Q:",
                                         .line = row.line,
                                         .lineNumber = 7,
                                         .value = "4",
                                         .ignored = row.ignored}});
        // A row without the hint still gets its warning, since part of the line was ignored either
        // way. The assertion also protects the indexing below.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text.find(kHint) != std::string::npos, row.hint) << warnings[0].text;
        EXPECT_EQ(warnings[0].about, WarningAbout::answers);
        EXPECT_EQ(warnings[0].code, warning_code::kIgnoredValues);
        EXPECT_EQ(warnings[0].subject, "line_7");
    }
}

// Returns a new copy on each call, so a test can spoil its case without touching another's. The
// tests below first check that it draws no warnings, which ties any warning they see to what they
// changed.
FluidCase soundCase() {
    return testing::workedCaseInputs();
}

// Goes by the wording and not the code, so the test below pins the sentence a person reads
// separately from the code that programs read.
bool saysPercent(const std::vector<Warning>& warnings) {
    for (const Warning& warning : warnings) {
        if (warning.text.find("they look like percentages") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The codes of those about the composition as a whole.
std::vector<std::string> compositionCodes(const std::vector<Warning>& warnings) {
    std::vector<std::string> codes;
    for (const Warning& warning : warnings) {
        if (warning.subject == "composition") {
            codes.push_back(warning.code);
        }
    }
    return codes;
}

TEST(Warnings, FractionsInPercentAreToldFromFractionsThatAreWrong) {
    EXPECT_TRUE(inputWarnings(soundCase()).empty());
    // Fractions scaled so that they add up to the value given: 90 to 110 are percentages, and
    // the fraction of 89 or 110.05 is above 1 besides.
    for (const auto& [sum, percent] : {std::pair{89.0, false}, std::pair{90.0, true},
                                       std::pair{110.0, true}, std::pair{110.05, false}}) {
        SCOPED_TRACE(sum);
        FluidCase c = soundCase();
        // Clearing the other components and putting the whole amount in one makes the sum exactly
        // that value, with no rounding from adding up, which matters at the edges 90 and 110.
        c.feedComposition.fill(0.0f);
        c.feedComposition[3] = static_cast<float>(sum);
        const std::vector<Warning> warnings = inputWarnings(c);
        EXPECT_EQ(saysPercent(warnings), percent);
        // Comparing the whole list shows that the two codes exclude each other: a sum of 90 gives
        // only the percent code, and 89 only the sum code.
        EXPECT_EQ(compositionCodes(warnings),
                  std::vector<std::string>{std::string(percent ? warning_code::kPercentComposition
                                                               : warning_code::kMoleFractionSum)});
        const bool above = std::any_of(warnings.begin(), warnings.end(), [](const Warning& w) {
            return w.code == warning_code::kMoleFractionRange && w.subject == "methane";
        });
        // Methane alone is above 1 in all four rows, yet it is reported only outside the band.
        // Within it the percent warning stands in for the range warning.
        EXPECT_EQ(above, !percent);
    }
}

// One is the most a mole fraction may be: the next single above it is said to be more.
TEST(Warnings, AMoleFractionJustAboveOneIsAboveOne) {
    // Counts the warnings that match in wording, code and subject together. The number printed in
    // the middle of the text is left open, as a value this close to 1 may print in more than one
    // way.
    const auto aboveOne = [](float fraction) {
        FluidCase c = soundCase();
        c.feedComposition.fill(0.0f);
        c.feedComposition[3] = fraction;
        const std::vector<Warning> warnings = inputWarnings(c);
        return std::count_if(warnings.begin(), warnings.end(), [](const Warning& w) {
            return w.text.starts_with("the mole fraction of methane, ")
                   && w.text.ends_with(", is above 1") && w.code == warning_code::kMoleFractionRange
                   && w.subject == "methane";
        });
    };
    EXPECT_EQ(aboveOne(1.0f), 0);
    // std::nextafter gives the smallest float above 1, about 1.00000012, so even a small tolerance
    // in the check would fail here.
    EXPECT_EQ(aboveOne(std::nextafter(1.0f, 2.0f)), 1);
}

// Four fields are spoiled in one case, two exactly on their limit (0 psia and -459.67 deg F) and
// two beyond it (-14.7 psia and -500 deg F), so both halves of "at or below" are tried. The arrays
// count from 0 and the warnings from 1: stagePressure[0] is reported as stage_1_pressure.
TEST(Warnings, NoCaseHasAPressureAtOrBelowZeroOrATemperatureAtOrBelowAbsoluteZero) {
    const auto count = [](const std::vector<Warning>& warnings, std::string_view text) {
        return std::count_if(warnings.begin(), warnings.end(), [&](const Warning& w) {
            return w.text.find(text) != std::string::npos;
        });
    };
    FluidCase c = soundCase();
    c.stagePressure[0] = 0.0f;
    c.stageTemperature[1] = -459.67f;
    c.reservoirPressure = -14.7f;
    c.standardTemperature = -500.0f;
    const std::vector<Warning> warnings = inputWarnings(c);
    struct Said {
        std::string_view text;
        std::string_view code;
        std::string_view subject;
    };
    for (const Said& said : {
             Said{"stage 1 is at 0 psia, at or below 0", warning_code::kPressureNotPositive,
                  "stage_1_pressure"},
             Said{"stage 2 is at -459.67 deg F, at or below absolute zero",
                  warning_code::kBelowAbsoluteZero, "stage_2_temperature"},
             Said{"the reservoir is at -14.7 psia", warning_code::kPressureNotPositive,
                  "reservoir_pressure"},
             Said{"the standard condition is at -500 deg F", warning_code::kBelowAbsoluteZero,
                  "standard_temperature"},
         }) {
        SCOPED_TRACE(said.text);
        // Exactly one, so a condition is neither missed nor said twice when several fields are
        // wrong at once.
        EXPECT_EQ(count(warnings, said.text), 1);
        const auto found = std::find_if(warnings.begin(), warnings.end(), [&](const Warning& w) {
            return w.text.find(said.text) != std::string::npos;
        });
        // Has to stop the test, because the lines after it dereference the iterator.
        ASSERT_NE(found, warnings.end());
        EXPECT_EQ(found->code, said.code);
        EXPECT_EQ(found->subject, said.subject);
    }
    // Every warning of the case as entered is about a field of the case, by its schema name.
    for (const Warning& warning : warnings) {
        EXPECT_EQ(warning.about, WarningAbout::input);
        EXPECT_NE(findCaseField(warning.subject), nullptr) << warning.subject;
    }
    // Just inside: nothing said.
    c = soundCase();
    // The new case above has dropped the four spoiled values. Only the phrase "at or below" is
    // counted, so a warning of another kind about such extreme values would not fail this.
    c.stagePressure[1] = 1e-3f;
    c.stageTemperature[1] = -459.6f;
    EXPECT_EQ(count(inputWarnings(c), "at or below"), 0);
}

// Each of the result's warnings names the figure, the stage or the field it is about.
TEST(Warnings, TheResultsWarningsSayWhatTheyAreAbout) {
    const FluidCase sound = soundCase();
    // The train is run once, and each row below changes a copy of this result. The check that it
    // has no warnings is what lets a row expect exactly one.
    const TrainResult worked = runSeparatorTrain(sound);
    EXPECT_TRUE(resultWarnings(sound, worked).empty());
    struct Row {
        // A plain function pointer is enough because the lambdas capture nothing. It takes both
        // the case and the result, since the last row spoils the case and the others the result.
        void (*spoil)(FluidCase&, TrainResult&);
        std::string_view code;
        std::string_view subject;
        std::string_view text;  // its start
    };
    // Each row breaks one thing and leaves the rest sound. Values are set directly and the train
    // is not run again, so a condition can be tried without finding a composition that leads to
    // it. stages[1] is the stage reported as "stage_2".
    const Row rows[] = {
        {[](FluidCase&, TrainResult& r) { r.stages[1].converged = false; },
         warning_code::kFlashNotConverged, "stage_2", "the flash of stage 2 stopped after"},
        {[](FluidCase&, TrainResult& r) { r.oilFormationVolumeFactor = 0.5f; },
         warning_code::kVolumeFactorRange, "oil_formation_volume_factor",
         "the oil formation volume factor, 0.5 bbl/STB, is below 1"},
        {[](FluidCase&, TrainResult& r) { r.stockTankOilGravity = 90.0f; },
         warning_code::kOilGravityRange, "stock_tank_oil_gravity",
         "the stock tank oil gravity, 90 deg API, is outside 5 to 80 deg API"},
        {[](FluidCase&, TrainResult& r) { r.separatorGasGravity = 9.0f; },
         warning_code::kGasGravityBeyondComponents, "separator_gas_gravity",
         "the separator gas gravity, 9, is above"},
        {[](FluidCase&, TrainResult& r) { r.separatorGasHeatingValue = 9000.0f; },
         warning_code::kHeatingValueBeyondComponents, "separator_gas_heating_value",
         "the separator gas heating value, 9000 BTU/SCF, is above"},
        {[](FluidCase& c, TrainResult&) { c.reservoirPressure = 2000.0f; },
         warning_code::kNotALiquid, "reservoir_pressure",
         "the fluid may not be a liquid at reservoir pressure"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Copied anew for each row, so that one row's damage does not carry into the next and add
        // a second warning.
        FluidCase c = sound;
        TrainResult result = worked;
        row.spoil(c, result);
        const std::vector<Warning> warnings = resultWarnings(c, result);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].about, WarningAbout::result);
        EXPECT_EQ(warnings[0].code, row.code);
        EXPECT_EQ(warnings[0].subject, row.subject);
        // Only the start is compared, so the limits and advice that may follow can be reworded
        // without changing this table.
        EXPECT_TRUE(warnings[0].text.starts_with(row.text)) << warnings[0].text;
    }
}

}  // namespace
}  // namespace sepflash
