/*
 * Runs whole separator trains and checks them against fixed figures for a worked case, against the
 * same stages flashed by hand, and against balances that must hold over the stages. In a train
 * each stage's liquid is the feed of the next, and the last liquid is the stock tank oil. Tests
 * that need a case take a fresh copy of the worked one and change the fields that matter. The
 * fault tests check the code and the text that the FatalError carries, since the text tells where
 * in the calculation the fault arose.
 */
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

// Chains the two flashes by hand, first.liquid feeding the second, so that a wrong figure shows up
// in the stage it comes from and not just in the train's totals.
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

    // Per mole of feed, the second stage splits what the first left liquid: (1 - 0.3389) * (1 -
    // 0.3497) = 0.4299 stays liquid, and 0.3497 + 0.3389 * 0.6503 = 0.5701 is gas. Together they
    // make the whole mole.
    const Real liquid = (1.0f - second.vaporFraction) * (1.0f - first.vaporFraction);
    const Real gas = first.vaporFraction + (second.vaporFraction * (1.0f - first.vaporFraction));
    EXPECT_NEAR(liquid.value(), 0.42991f, 1e-5f);
    EXPECT_NEAR(gas.value(), 0.57009f, 1e-5f);
    EXPECT_NEAR(liquidDensity(feed, 4000.0f, 220.0f, 218.0f, 0.8515f).value(), 41.959f, 1e-3f);
    EXPECT_NEAR(liquidDensity(second.liquid, 14.7f, 60.0f, 218.0f, 0.8515f).value(), 51.349f,
                1e-3f);
}

TEST(SeparatorTrain, WorkedCaseResults) {
    const TrainResult r = runSeparatorTrain(workedCase());
    EXPECT_THAT(r.oilFormationVolumeFactor, SameFloat(1.4661864f));
    EXPECT_THAT(r.stockTankOilGravity, SameFloat(40.3567047f));
    EXPECT_THAT(r.gasOilRatio, SameFloat(796.803894f));
    EXPECT_THAT(r.separatorGasGravity, SameFloat(0.938759029f));
    EXPECT_THAT(r.separatorGasHeatingValue, SameFloat(1501.08521f));
    EXPECT_THAT(r.stockTankOilMoles, SameFloat(0.429908842f));
    // As the report prints them.
    EXPECT_NEAR(r.gasComposition[indexOf(ComponentIndex::methane)], 0.63861f, 5e-6f);
    // The tolerance 5e-6 is half a unit of the fifth decimal, the most that rounding to five
    // places can change.
    EXPECT_NEAR(r.oilComposition[indexOf(ComponentIndex::heptanesPlus)], 0.75960f, 5e-6f);
}

TEST(SeparatorTrain, WorkedCaseStages) {
    const TrainResult r = runSeparatorTrain(workedCase());
    // An ASSERT, because the indexing below would read past the end if a stage were absent.
    ASSERT_EQ(r.stages.size(), 2u);
    const StageResult& first = r.stages[0];
    const StageResult& second = r.stages[1];
    EXPECT_THAT(first.pressure, SameFloat(500.0f));
    EXPECT_THAT(first.temperature, SameFloat(75.0f));
    EXPECT_THAT(first.vaporFraction, SameFloat(0.349699974f));
    EXPECT_EQ(first.iterationCount, 4);
    EXPECT_TRUE(first.converged);
    // The train starts from one mole of feed, so the first stage's gas moles equal its vapour
    // fraction. For later stages the two differ.
    EXPECT_THAT(first.gasMoles, SameFloat(0.349699974f));
    EXPECT_THAT(second.vaporFraction, SameFloat(0.338906944f));
    EXPECT_EQ(second.iterationCount, 3);
    EXPECT_TRUE(second.converged);
    // The stock tank oil is the last stage's liquid; each stage's liquid feeds the next.
    EXPECT_EQ(second.liquidComposition, r.oilComposition);
    // Flashing the first stage's reported liquid must give the second stage's vapour exactly, so
    // the floats in the result lose nothing of what the train passed on.
    const FlashResult again = solveFlash(kComponentCount, toReals(first.liquidComposition),
                                         computeEquilibriumRatios(14.7f, 60.0f), kFlashTolerance);
    EXPECT_EQ(toFloats(again.vapor), second.vaporComposition);
}

TEST(SeparatorTrain, StageFiguresAddUpToTheTrains) {
    // Over the examples' kinds of train: two stages, one, and ten falling ones.
    for (const std::int32_t stageCount : {1, 2, 10}) {
        SCOPED_TRACE(stageCount);
        FluidCase c = workedCase();
        c.stageCount = stageCount;
        // Two stages keep the worked case's conditions. Otherwise the part of the pressure above
        // 14.7 psia halves from stage to stage: 1514.7, 764.7, 389.7 and so on to 17.63 psia in
        // the tenth, while the temperature falls from 140 to 68 deg F.
        if (stageCount != 2) {
            for (std::int32_t s = 0; s < stageCount; ++s) {
                const auto slot = static_cast<std::size_t>(s);
                c.stagePressure[slot] = 1500.0f / static_cast<float>(1 << s) + 14.7f;
                c.stageTemperature[slot] = 140.0f - (8.0f * static_cast<float>(s));
            }
        }
        const TrainResult r = runSeparatorTrain(c);
        ASSERT_EQ(r.stages.size(), static_cast<std::size_t>(stageCount));
        // The sums in double, so that only the train's own roundings show: one per stage at
        // most, a few units in the last place of each sum.
        auto moles = static_cast<double>(r.stockTankOilMoles);
        double ratio = 0;
        for (const StageResult& stage : r.stages) {
            moles += static_cast<double>(stage.gasMoles);
            ratio += static_cast<double>(stage.gasOilRatio);
        }
        const auto total = static_cast<double>(r.gasOilRatio);
        // The stock tank oil and the gas of all stages share the one mole fed in. The gas-oil
        // ratio's tolerance below is relative instead: at 796.8 with two stages it allows about
        // 0.0016.
        EXPECT_NEAR(moles, 1.0, 1e-6 * stageCount);
        EXPECT_NEAR(ratio, total, 1e-6 * stageCount * total);
    }
}

TEST(SeparatorTrain, OneStageGasFiguresAreTheSeparatorGasFigures) {
    FluidCase c = workedCase();
    c.stageCount = 1;
    const TrainResult r = runSeparatorTrain(c);
    const StageResult& stage = r.stages.at(0);
    // The separator gas composition is multiplied by the gas moles and divided by them again,
    // which can change last digits, so figures derived from it get a tolerance. The gas-oil ratio
    // is a sum with a single term and must match as it is.
    EXPECT_NEAR(stage.gasGravity, r.separatorGasGravity, 1e-6f);
    EXPECT_NEAR(stage.gasHeatingValue, r.separatorGasHeatingValue, 1e-3f);
    EXPECT_THAT(stage.gasOilRatio, SameFloat(r.gasOilRatio));
}

TEST(SeparatorTrain, AStageStoppedAtTheStepLimitSaysSo) {
    // A trace of nitrogen in heptanes plus at 0.01 psia and -100 deg F: nitrogen's ratio is so
    // large that the steps from V = 0 only double V, and the 21st still moves it by more than
    // the tolerance. The train goes on with that V, as it always has.
    FluidCase c = workedCase();
    c.feedComposition = {};
    c.feedComposition[indexOf(ComponentIndex::nitrogen)] = 0.01f;
    c.feedComposition[indexOf(ComponentIndex::heptanesPlus)] = 0.99f;
    c.stageCount = 2;
    c.stagePressure[0] = 0.01f;
    c.stageTemperature[0] = -100.0f;
    const TrainResult r = runSeparatorTrain(c);
    // A flash that runs out of steps reports a count one past the limit. The second stage keeps
    // the worked case's 14.7 psia and 60 deg F and converges.
    EXPECT_EQ(r.stages.at(0).iterationCount, kFlashIterationLimit + 1);
    EXPECT_FALSE(r.stages.at(0).converged);
    EXPECT_TRUE(r.stages.at(1).converged);
}

TEST(SeparatorTrain, StandardMolarVolume) {
    // The figure agrees with the ideal gas law: 10.73 * (60 + 459.67) / 14.7 = 379.324 ft3 per
    // lb-mole.
    EXPECT_THAT(standardMolarVolume(14.7f, 60.0f).value(), SameFloat(379.32379f));
}

TEST(SeparatorTrain, OneStageGasIsThatStagesVapor) {
    FluidCase c = workedCase();
    c.stageCount = 1;
    const TrainResult r = runSeparatorTrain(c);
    const FlashResult stage = solveFlash(kComponentCount, toReals(c.feedComposition),
                                         computeEquilibriumRatios(500.0f, 75.0f), kFlashTolerance);
    // The gas moles of the stage, from one mole of feed. In single precision (x * n) / n need not
    // give x back, so the expected value below goes through the same two steps as the train's
    // weighted average.
    const Real n = 1.0f * stage.vaporFraction;
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        EXPECT_THAT(r.gasComposition[i], SameFloat(((stage.vapor[i] * n) / n).value()));
        EXPECT_THAT(r.oilComposition[i], SameFloat(stage.liquid[i].value()));
    }
}

// A gas condensate: methane 0.88 and 0.015 of each other hydrocarbon, with a light heptanes
// plus, at 3272 psia and 219 deg F; its liquid density there comes out below 0.
FluidCase condensateCase() {
    FluidCase c = workedCase();
    c.feedComposition = {0.0f,   0.0f,   0.0f,   0.8798f, 0.015f, 0.015f,
                         0.015f, 0.015f, 0.015f, 0.015f,  0.015f, 0.015f};
    c.plusSpecificGravity = 0.876f;
    c.plusMolecularWeight = 107.1f;
    c.stagePressure[0] = 938.0f;
    c.stageTemperature[0] = 58.0f;
    c.stagePressure[1] = 80.28f;
    c.stageTemperature[1] = 194.0f;
    c.reservoirPressure = 3272.0f;
    c.reservoirTemperature = 219.0f;
    c.standardPressure = 14.73f;
    return c;
}

// Each row spoils a worked case in its own way and names the code and the context text expected
// for it. The exact text matters: many rows share code 2100 and differ just in where the fault
// arose.
TEST(SeparatorTrain, FaultsOfTheCase) {
    struct Row {
        const char* what;
        std::function<void(FluidCase&)> change;
        std::uint16_t code;
        const char* context;  // the note's text, told where the fault arose
    };
    // Stage slots count from 0 but the texts count from 1, so stagePressure[1] is reported as
    // stage 2. The temperature -459.67 deg F is absolute zero.
    const Row rows[] = {
        {"stage pressure 0", [](FluidCase& c) { c.stagePressure[1] = 0.0f; }, 2100,
         "in the equilibrium ratios of stage 2: a pressure of 0 psia or a temperature of -459.67 "
         "deg F"},
        {"stage at -459.67 F", [](FluidCase& c) { c.stageTemperature[0] = -459.67f; }, 2100,
         "in the equilibrium ratios of stage 1: a pressure of 0 psia or a temperature of -459.67 "
         "deg F"},
        {"standard pressure 0", [](FluidCase& c) { c.standardPressure = 0.0f; }, 2100,
         "in the standard molar volume: the standard pressure is 0"},
        {"no stage", [](FluidCase& c) { c.stageCount = 0; }, 2100,
         "in the separator gas: no stage released any gas"},
        {"negative stage count", [](FluidCase& c) { c.stageCount = -3; }, 2100,
         "in the separator gas: no stage released any gas"},
        {"heptanes-plus gravity 0", [](FluidCase& c) { c.plusSpecificGravity = 0.0f; }, 2100,
         "in the liquid density at reservoir conditions: the liquid holds nothing heavier than "
         "ethane, or the heptanes-plus gravity is 0"},
        {"methane the only hydrocarbon",
         [](FluidCase& c) {
             // Cleared first, or the other fractions of the worked feed would stay beside the
             // methane.
             c.feedComposition = {};
             c.feedComposition[indexOf(ComponentIndex::methane)] = 1.0f;
         },
         2100,
         "in the liquid density at reservoir conditions: the liquid holds nothing heavier than "
         "ethane, or the heptanes-plus gravity is 0"},
        // Every ratio above 1 at 500 deg F: the stage leaves no liquid. Its traces still have a
        // density; the fault is the division by the stock tank volume 0.
        {"a stage that leaves no liquid",
         [](FluidCase& c) {
             // With a single stage, its liquid is the stock tank oil, so no later flash comes
             // between the empty liquid and the results.
             c.stageCount = 1;
             c.stagePressure[0] = 14.7f;
             c.stageTemperature[0] = 500.0f;
         },
         2100, "in the results: the last stage leaves no stock tank oil"},
        {"a huge stage pressure", [](FluidCase& c) { c.stagePressure[0] = 100000.0f; }, 2101,
         "in the equilibrium ratios of stage 1: the pressure or temperature lies far outside the "
         "correlation"},
        {"a gas condensate", [](FluidCase& c) { c = condensateCase(); }, 2140,
         "in the liquid density at reservoir conditions: the fluid is too light for the "
         "correlation"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row keeps one row's change from reaching the next.
        FluidCase c = workedCase();
        row.change(c);
        try {
            static_cast<void>(runSeparatorTrain(c));
            ADD_FAILURE() << "no fault";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code(), row.code);
            EXPECT_EQ(error.status(), 0);
            EXPECT_EQ(error.context(), row.context);
        }
    }
}

// Both faults carry the same kind of text, so the message must say whether the reservoir fluid or
// the stock tank oil had the negative density. FAIL leaves the test at once, so the second case
// runs only after the first has thrown.
TEST(SeparatorTrain, ANegativeDensityIsReportedWithTheConditionsItWasMetAt) {
    try {
        static_cast<void>(runSeparatorTrain(condensateCase()));
        FAIL() << "no fault";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message(), "Negative liquid density at reservoir conditions");
    }
    // Half methane, flashed cold at 1000 psia, keeps a light liquid; its density at a standard
    // temperature of 300 deg F comes out below 0, while the reservoir fluid's at 60 deg F does
    // not.
    FluidCase c = workedCase();
    c.feedComposition = {0.0f,    0.0f,    0.0f,    0.5f,    0.0625f, 0.0625f,
                         0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f};
    c.plusSpecificGravity = 0.876f;
    c.plusMolecularWeight = 107.1f;
    c.stageCount = 1;
    c.stagePressure[0] = 1000.0f;
    c.stageTemperature[0] = -150.0f;
    // At 60 deg F the density's temperature correction is 0 and the high pressure raises the
    // density. The reservoir fluid therefore passes, and the calculation gets as far as the stock
    // tank oil.
    c.reservoirPressure = 6000.0f;
    c.reservoirTemperature = 60.0f;
    c.standardTemperature = 300.0f;
    try {
        static_cast<void>(runSeparatorTrain(c));
        FAIL() << "no fault";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message(), "Negative liquid density at standard conditions");
        // The code is 2140 here as it is for reservoir conditions, so it cannot tell the two
        // apart.
        EXPECT_EQ(error.code(), 2140);
    }
}

}  // namespace
}  // namespace sepflash
