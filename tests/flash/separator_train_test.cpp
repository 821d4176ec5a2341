#include "flash/separator_train.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "flash/equilibrium_ratios.hpp"
#include "flash/flash.hpp"
#include "flash/liquid_density.hpp"
#include "support/same_float.hpp"
#include "support/worked_case.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

FluidCase workedCase() {
    return testing::workedCaseInputs();
}

TEST(SeparatorTrain, WorkedCaseStageByStage) {
    const FluidCase c = workedCase();
    const ComponentValues feed = toReals(c.feedComposition);
    const FlashResult first =
        solveFlash(kComponentCount, feed, computeEquilibriumRatios(500.0f, 75.0f), kFlashTolerance);
    EXPECT_EQ(first.iterationCount, 4);
    EXPECT_THAT(first.vaporFraction.value(), SameFloat(0.349699974f));
    const FlashResult second = solveFlash(kComponentCount, first.liquid,
                                          computeEquilibriumRatios(14.7f, 60.0f), kFlashTolerance);
    EXPECT_EQ(second.iterationCount, 3);
    EXPECT_THAT(second.vaporFraction.value(), SameFloat(0.338906944f));

    const Real liquid = (1.0f - second.vaporFraction) * (1.0f - first.vaporFraction);
    const Real gas = first.vaporFraction + (second.vaporFraction * (1.0f - first.vaporFraction));
    EXPECT_NEAR(liquid.value(), 0.42991f, 1e-5f);
    EXPECT_NEAR(gas.value(), 0.57009f, 1e-5f);
    EXPECT_NEAR(liquidDensity(feed, 4000.0f, 220.0f, 218.0f, 0.8515f).value(), 41.959f, 1e-3f);
    EXPECT_NEAR(liquidDensity(second.liquid, 14.7f, 60.0f, 218.0f, 0.8515f).value(), 51.349f,
                1e-3f);
}

TEST(SeparatorTrain, WorkedCaseResults) {
    FluidCase c = workedCase();
    runSeparatorTrain(c);
    EXPECT_THAT(c.oilFormationVolumeFactor, SameFloat(1.4661864f));
    EXPECT_THAT(c.stockTankOilGravity, SameFloat(40.3567047f));
    EXPECT_THAT(c.gasOilRatio, SameFloat(796.803894f));
    EXPECT_THAT(c.separatorGasGravity, SameFloat(0.938759029f));
    EXPECT_THAT(c.separatorGasHeatingValue, SameFloat(1501.08521f));
    // As the report prints them.
    EXPECT_NEAR(c.gasComposition[indexOf(ComponentIndex::methane)], 0.63861f, 5e-6f);
    EXPECT_NEAR(c.oilComposition[indexOf(ComponentIndex::heptanesPlus)], 0.75960f, 5e-6f);
}

TEST(SeparatorTrain, StandardMolarVolume) {
    EXPECT_THAT(standardMolarVolume(14.7f, 60.0f).value(), SameFloat(379.32379f));
}

TEST(SeparatorTrain, OneStageGasIsThatStagesVapor) {
    FluidCase c = workedCase();
    c.stageCount = 1;
    runSeparatorTrain(c);
    const FlashResult stage = solveFlash(kComponentCount, toReals(c.feedComposition),
                                         computeEquilibriumRatios(500.0f, 75.0f), kFlashTolerance);
    const Real n = 1.0f * stage.vaporFraction;
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        EXPECT_THAT(c.gasComposition[i], SameFloat(((stage.vapor[i] * n) / n).value()));
        EXPECT_THAT(c.oilComposition[i], SameFloat(stage.liquid[i].value()));
    }
}

TEST(SeparatorTrain, PureMethaneGasHasMethaneGravityAndHeatingValue) {
    // A feed of methane alone flashes to all vapor; the density of a liquid holding no
    // hydrocarbon heavier than methane then divides by zero, after the gas is known.
    FluidCase c = workedCase();
    c.feedComposition = {};
    c.feedComposition[indexOf(ComponentIndex::methane)] = 1.0f;
    c.stageCount = 1;
    EXPECT_THROW(runSeparatorTrain(c), FatalError);
    EXPECT_THAT(c.gasComposition[indexOf(ComponentIndex::methane)], SameFloat(1.0f));
    EXPECT_THAT(c.separatorGasGravity, SameFloat(0.55392313f));
    EXPECT_THAT(c.separatorGasHeatingValue, SameFloat(1010.0f));
}

TEST(SeparatorTrain, FaultsOfTheCase) {
    struct Row {
        const char* what;
        std::function<void(FluidCase&)> change;
        std::uint16_t code;
    };
    const Row rows[] = {
        {"stage pressure 0", [](FluidCase& c) { c.stagePressure[1] = 0.0f; }, 2100},
        {"stage at -459.67 F", [](FluidCase& c) { c.stageTemperature[0] = -459.67f; }, 2100},
        {"standard pressure 0", [](FluidCase& c) { c.standardPressure = 0.0f; }, 2100},
        {"no stage", [](FluidCase& c) { c.stageCount = 0; }, 2100},
        {"negative stage count", [](FluidCase& c) { c.stageCount = -3; }, 2100},
        {"heptanes-plus gravity 0", [](FluidCase& c) { c.plusSpecificGravity = 0.0f; }, 2100},
        {"methane the only hydrocarbon",
         [](FluidCase& c) {
             c.feedComposition = {};
             c.feedComposition[indexOf(ComponentIndex::methane)] = 1.0f;
         },
         2100},
        // Every ratio above 1 at 500 deg F: the stage leaves no liquid, and the formation
        // volume factor divides by the stock tank volume 0.
        {"a stage that leaves no liquid",
         [](FluidCase& c) {
             c.stageCount = 1;
             c.stagePressure[0] = 14.7f;
             c.stageTemperature[0] = 500.0f;
         },
         2100},
        {"a huge stage pressure", [](FluidCase& c) { c.stagePressure[0] = 100000.0f; }, 2101},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FluidCase c = workedCase();
        row.change(c);
        try {
            runSeparatorTrain(c);
            ADD_FAILURE() << "no fault";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), row.code);
            EXPECT_EQ(error.status(), 0);
        }
    }
}

TEST(SeparatorTrain, AStageLeavingNoLiquidFailsOnlyAtTheVolumeFactor) {
    FluidCase c = workedCase();
    c.stageCount = 1;
    c.stagePressure[0] = 14.7f;
    c.stageTemperature[0] = 500.0f;
    EXPECT_THROW(runSeparatorTrain(c), FatalError);
    // The gas and both densities were formed; nothing after the division was written.
    EXPECT_GT(c.separatorGasGravity, 0.0f);
    EXPECT_EQ(c.oilFormationVolumeFactor, 0.0f);
}

}  // namespace
}  // namespace sepflash
