#include "flash/train_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flash/separator_train.hpp"
#include "support/worked_case.hpp"

namespace sepflash {
namespace {

bool mentions(const std::vector<Warning>& warnings, std::string_view text) {
    return warnings.size() == 1 && warnings[0].text.find(text) != std::string::npos;
}

// The root lies within the search's 0.01 psia: the vapour fills more than four oil volumes just
// below it and fewer just above.
TEST(VaporPressureVl4, IsTheRootOfTheVapourLiquidRatio) {
    const FluidCase fluid = testing::workedCaseInputs();
    const TrainResult result = runSeparatorTrain(fluid);
    std::vector<Warning> warnings;
    const float vl4 = vaporPressureVl4(fluid, result, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_GT(vaporLiquidResidual(fluid, result.oilComposition, vl4 - 0.01f), 0.0);
    EXPECT_LT(vaporLiquidResidual(fluid, result.oilComposition, vl4 + 0.01f), 0.0);
    // Far above, the oil is a liquid alone and gives no vapour at all.
    EXPECT_EQ(vaporLiquidResidual(fluid, result.oilComposition, 500.0f), -4.0);
}

// Neither figure ever throws: where its arithmetic gives no answer, it is NaN with a warning
// that says why.
TEST(TrainFigures, AFigureWithoutAnAnswerIsLeftEmptyWithAWarning) {
    const FluidCase fluid = testing::workedCaseInputs();
    const TrainResult worked = runSeparatorTrain(fluid);
    struct Row {
        const char* what;
        void (*spoil)(TrainResult&);
        bool bubblePoint;  // else the vapour pressure at V/L = 4
        std::string_view warning;
    };
    const Row rows[] = {
        {"no gas in solution", [](TrainResult& r) { r.gasOilRatio = 0.0f; }, true,
         "the bubble point estimate is left empty: the correlation gives -25.5 psia, at or "
         "below 0"},
        {"a gas without weight", [](TrainResult& r) { r.separatorGasGravity = 0.0f; }, true,
         "the bubble point estimate is left empty: REAL divide by zero"},
        // The density correlation has no propane plus to start from.
        {"an oil of methane alone",
         [](TrainResult& r) {
             r.oilComposition = {};
             r.oilComposition[static_cast<std::size_t>(ComponentIndex::methane)] = 1.0f;
         },
         false,
         "the stock tank oil's vapour pressure at V/L = 4 is left empty: REAL divide by zero"},
        // So rich in methane that the correlation's density falls below 0 at low pressure.
        {"a live oil",
         [](TrainResult& r) {
             r.oilComposition = {};
             r.oilComposition[static_cast<std::size_t>(ComponentIndex::methane)] = 0.7f;
             r.oilComposition[static_cast<std::size_t>(ComponentIndex::propane)] = 0.3f;
         },
         false, "lb/ft3 for the oil at 0.1 psia: it has no volume to expand"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TrainResult result = worked;
        row.spoil(result);
        std::vector<Warning> warnings;
        const float figure = row.bubblePoint ? bubblePointPressure(fluid, result, warnings)
                                             : vaporPressureVl4(fluid, result, warnings);
        EXPECT_TRUE(std::isnan(figure));
        ASSERT_TRUE(mentions(warnings, row.warning)) << (warnings.empty() ? "" : warnings[0].text);
        EXPECT_EQ(warnings[0].about, WarningAbout::figure);
        EXPECT_EQ(warnings[0].code, warning_code::kFigureEmpty);
        EXPECT_EQ(warnings[0].subject,
                  row.bubblePoint ? "bubble_point_pressure" : "vapor_pressure_vl4");
    }
}

}  // namespace
}  // namespace sepflash
