// The sweep is the program's own calculation: the point at the case's pressure is what sepflash
// writes to "Results" for the case, bit for bit and as the report edits it; a fault stays with
// its point and the sweep goes on; the optimum is taken over the points without a fault.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/separator_train.hpp"
#include "support/same_float.hpp"
#include "sweep/sweep_table.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// Keeps every point it is told of.
class Recorder : public SweepObserver {
public:
    void takePoint(const SweepPoint& point) override { points.push_back(point); }
    std::vector<SweepPoint> points;
};

SweepSummary sweep(const FluidCase& fluidCase, const PressureRange& range, Recorder& recorder) {
    SweepObserver* observers[] = {&recorder};
    return runSweep(fluidCase, range, observers);
}

// The value that "Results" shows on the line starting with label, e.g. "1.4662".
std::string resultsValue(const std::string& label) {
    for (const std::string& line :
         testing::linesOf(testing::fileText(SEPFLASH_EXAMPLES_DIR "/worked.results"))) {
        if (line.starts_with(label)) {
            const std::size_t start = line.find_first_not_of(' ', label.size());
            return line.substr(start, line.find_first_of(" \r", start) - start);
        }
    }
    ADD_FAILURE() << "no line " << label;
    return {};
}

TEST(Sweep, ThePointAtTheCasePressureIsTheCaseItself) {
    const FluidCase input = testing::workedCase();
    const TrainResult alone = runSeparatorTrain(input);

    Recorder recorder;
    sweep(input, {.stage = 1, .from = 20.0f, .to = 1000.0f, .points = 50}, recorder);
    const SweepPoint& point = recorder.points[24];
    ASSERT_THAT(point.pressure[0], SameFloat(500.0f));
    ASSERT_TRUE(point.computed());
    EXPECT_TRUE(point.atCasePressure);
    EXPECT_THAT(point.evaluation.result.oilFormationVolumeFactor,
                SameFloat(alone.oilFormationVolumeFactor));
    EXPECT_THAT(point.evaluation.result.stockTankOilGravity, SameFloat(alone.stockTankOilGravity));
    EXPECT_THAT(point.evaluation.result.gasOilRatio, SameFloat(alone.gasOilRatio));
    EXPECT_THAT(point.evaluation.result.separatorGasGravity, SameFloat(alone.separatorGasGravity));
    EXPECT_THAT(point.evaluation.result.separatorGasHeatingValue,
                SameFloat(alone.separatorGasHeatingValue));
    // L of the worked example.
    EXPECT_EQ(testing::fourFigures(point.evaluation.result.stockTankOilMoles), "0.4299");

    // And the table row shows what "Results" shows.
    const std::vector<std::string> expected = {
        "500",
        resultsValue("Oil Formation Volume Factor"),
        resultsValue("Stock Tank Oil Gravity"),
        resultsValue("Gas-Oil Ratio"),
        resultsValue("Separator Gas Gravity"),
        resultsValue("Separator Gas Gross Heating Value"),
        ".42991",
        "case",
    };
    EXPECT_EQ(expected[1], "1.4662");
    std::vector<std::string> cells;
    std::istringstream row(tableRow(point));
    for (std::string cell; row >> cell;) {
        cells.push_back(cell);
    }
    EXPECT_EQ(cells, expected);
    for (std::size_t i = 0; i < recorder.points.size(); ++i) {
        EXPECT_EQ(recorder.points[i].atCasePressure, i == 24) << i;
    }
}

// Every point equals the train run on the case with that pressure; the sweep keeps nothing
// from one point to the next.
TEST(Sweep, EachPointIsAFreshRunOfTheTrain) {
    const FluidCase input = testing::workedCase();
    Recorder recorder;
    const PressureRange range{.stage = 2, .from = 5.0f, .to = 400.0f, .points = 7};
    sweep(input, range, recorder);
    ASSERT_EQ(recorder.points.size(), 7u);
    for (const SweepPoint& point : recorder.points) {
        SCOPED_TRACE(point.pressure[0]);
        FluidCase changed = input;
        changed.stagePressure[1] = point.pressure[0];
        const TrainResult alone = runSeparatorTrain(changed);
        EXPECT_THAT(point.evaluation.result.gasOilRatio, SameFloat(alone.gasOilRatio));
        EXPECT_THAT(point.evaluation.result.oilFormationVolumeFactor,
                    SameFloat(alone.oilFormationVolumeFactor));
        EXPECT_THAT(point.evaluation.result.stockTankOilMoles, SameFloat(alone.stockTankOilMoles));
    }
    EXPECT_EQ(recorder.points[3].index, 3);
}

TEST(Sweep, AFaultStaysWithItsPointAndTheSweepGoesOn) {
    // At 0.0001 psia the first stage meets a division by zero; from 9.1 psia on it works.
    Recorder recorder;
    const SweepSummary summary = sweep(
        testing::workedCase(), {.stage = 1, .from = 0.0001f, .to = 100.0f, .points = 12}, recorder);
    ASSERT_EQ(recorder.points.size(), 12u);
    ASSERT_FALSE(recorder.points[0].computed());
    EXPECT_EQ(recorder.points[0].fault()->code(), 2100);
    EXPECT_EQ(recorder.points[0].fault()->messageText(), "REAL divide by zero");
    EXPECT_EQ(tableRow(recorder.points[0]), "     0.0001  REAL divide by zero (Error Code 2100)");
    for (std::size_t i = 1; i < recorder.points.size(); ++i) {
        EXPECT_TRUE(recorder.points[i].computed()) << i;
    }
    EXPECT_EQ(summary.points, 12);
    EXPECT_EQ(summary.faults, 1);
    // The faulted point's empty results (a volume factor of 0) are not the lowest.
    ASSERT_TRUE(summary.lowestFormationVolumeFactor);
    EXPECT_GT(summary.lowestFormationVolumeFactor->index, 0);

    // Over a one-stage train, from about 3000 psia on no gas comes off: every later point
    // meets the fault at the gas composition, and none stops the sweep.
    Recorder oneStage;
    const SweepSummary late =
        sweep(testing::caseFrom(testing::oneStageCaseText()),
              {.stage = 1, .from = 100.0f, .to = 20000.0f, .points = 12}, oneStage);
    EXPECT_EQ(oneStage.points.size(), 12u);
    EXPECT_TRUE(oneStage.points[1].computed());
    EXPECT_EQ(oneStage.points[2].fault()->code(), 2100);
    EXPECT_EQ(late.faults, 10);
}

TEST(Sweep, TheOptimumIsTheHighestGravityAndTheLowestVolumeFactor) {
    Recorder recorder;
    const SweepSummary summary = sweep(
        testing::workedCase(), {.stage = 1, .from = 20.0f, .to = 1000.0f, .points = 50}, recorder);
    ASSERT_TRUE(summary.highestGravity && summary.lowestFormationVolumeFactor);
    for (const SweepPoint& point : recorder.points) {
        EXPECT_LE(point.evaluation.result.stockTankOilGravity,
                  summary.highestGravity->evaluation.result.stockTankOilGravity);
        EXPECT_GE(point.evaluation.result.oilFormationVolumeFactor,
                  summary.lowestFormationVolumeFactor->evaluation.result.oilFormationVolumeFactor);
    }
    EXPECT_THAT(summary.highestGravity->pressure[0], SameFloat(140.0f));
    EXPECT_THAT(summary.lowestFormationVolumeFactor->pressure[0], SameFloat(140.0f));
    EXPECT_EQ(summary.faults, 0);
}

TEST(Sweep, OfEqualValuesTheFirstPointIsTheOptimumAndAFaultIsNone) {
    const auto point = [](std::int32_t index, float gravity, float volumeFactor, bool fault) {
        SweepPoint p;
        p.index = index;
        p.evaluation.result.stockTankOilGravity = gravity;
        p.evaluation.result.oilFormationVolumeFactor = volumeFactor;
        if (fault) {
            p.evaluation.error = FatalError::math(MathError::divideByZero);
        }
        return p;
    };
    SweepSummary summary;
    // A fault's empty results would be the lowest volume factor of all.
    for (const SweepPoint& p :
         {point(0, 0.0f, 0.0f, true), point(1, 41.0f, 1.5f, false), point(2, 42.0f, 1.4f, false),
          point(3, 42.0f, 1.4f, false), point(4, 0.0f, 0.0f, true)}) {
        countPoint(summary, p);
    }
    EXPECT_EQ(summary.faults, 2);
    EXPECT_EQ(summary.highestGravity->index, 2);
    EXPECT_EQ(summary.lowestFormationVolumeFactor->index, 2);
}

TEST(Sweep, NoOptimumWhenEveryPointMeetsAFault) {
    Recorder recorder;
    const SweepSummary summary =
        sweep(testing::caseFrom(testing::oneStageCaseText()),
              {.stage = 1, .from = 10000.0f, .to = 20000.0f, .points = 3}, recorder);
    EXPECT_EQ(summary.faults, 3);
    EXPECT_FALSE(summary.highestGravity);
    EXPECT_FALSE(summary.lowestFormationVolumeFactor);
}

// A grid over the volatile oil that holds faults (stage 1 above about 2600 psia) and points
// where the stages do not fall.
SweepGrid faultyGrid() {
    return SweepGrid({{.stage = 1, .from = 100.0f, .to = 3000.0f, .points = 23},
                      {.stage = 2, .from = 5.0f, .to = 400.0f, .points = 19}});
}

TEST(SweepThreads, ManyThreadsHandOnThePointsOfOneInOrder) {
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    const SweepGrid grid = faultyGrid();
    Recorder one;
    Recorder many;
    SweepObserver* oneObserver[] = {&one};
    SweepObserver* manyObserver[] = {&many};
    const SweepSummary alone = runSweep(input, grid, oneObserver, 1);
    const SweepSummary together = runSweep(input, grid, manyObserver, 7);
    ASSERT_EQ(many.points.size(), one.points.size());
    ASSERT_EQ(one.points.size(), 23u * 19u);
    for (std::size_t i = 0; i < one.points.size(); ++i) {
        SCOPED_TRACE(i);
        const SweepPoint& a = one.points[i];
        const SweepPoint& b = many.points[i];
        ASSERT_EQ(b.index, static_cast<std::int32_t>(i));
        EXPECT_THAT(b.pressure[0], SameFloat(a.pressure[0]));
        EXPECT_THAT(b.pressure[1], SameFloat(a.pressure[1]));
        ASSERT_EQ(b.computed(), a.computed());
        EXPECT_THAT(b.evaluation.result.stockTankOilGravity,
                    SameFloat(a.evaluation.result.stockTankOilGravity));
        EXPECT_THAT(b.evaluation.result.oilFormationVolumeFactor,
                    SameFloat(a.evaluation.result.oilFormationVolumeFactor));
        EXPECT_EQ(b.evaluation.warningsAbout(WarningAbout::result),
                  a.evaluation.warningsAbout(WarningAbout::result));
    }
    EXPECT_GT(alone.faults, 0);
    EXPECT_EQ(together.faults, alone.faults);
    EXPECT_EQ(together.highestGravity->index, alone.highestGravity->index);
    EXPECT_EQ(together.lowestFormationVolumeFactor->index,
              alone.lowestFormationVolumeFactor->index);
}

// An observer whose file fails must not leave threads behind or wait on them forever.
TEST(SweepThreads, AnObserverThatThrowsStopsTheThreads) {
    class Failing : public SweepObserver {
    public:
        void takePoint(const SweepPoint&) override {
            if (++seen == 100) {
                throw FatalError::math(MathError::overflow);
            }
        }
        int seen = 0;
    };
    Failing failing;
    SweepObserver* observers[] = {&failing};
    EXPECT_THROW(
        runSweep(testing::caseFrom(testing::volatileCaseText()), faultyGrid(), observers, 8),
        FatalError);
    EXPECT_EQ(failing.seen, 100);
}

TEST(Sweep, AGridVariesBothStagesAndMarksTheCaseOnlyWhereBothAreItsOwn) {
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    const SweepGrid grid({{.stage = 2, .from = 50.0f, .to = 150.0f, .points = 3},
                          {.stage = 1, .from = 900.0f, .to = 1000.0f, .points = 2}});
    EXPECT_EQ(grid.pointCount(), 6);
    EXPECT_EQ(grid.columns(), 2);
    Recorder recorder;
    SweepObserver* observers[] = {&recorder};
    const SweepSummary summary = runSweep(input, grid, observers, 1);
    ASSERT_EQ(recorder.points.size(), 6u);
    // Stage 2 outer, stage 1 inner: (50, 900), (50, 1000), (100, 900), ...
    for (std::size_t i = 0; i < 6; ++i) {
        const SweepPoint& point = recorder.points[i];
        EXPECT_THAT(point.pressure[0], SameFloat(50.0f * static_cast<float>((i / 2) + 1)));
        EXPECT_THAT(point.pressure[1], SameFloat(i % 2 == 0 ? 900.0f : 1000.0f));
        EXPECT_EQ(point.atCasePressure, i == 4) << i;
        FluidCase changed = input;
        changed.stagePressure[1] = point.pressure[0];
        changed.stagePressure[0] = point.pressure[1];
        EXPECT_THAT(point.evaluation.result.stockTankOilGravity,
                    SameFloat(runSeparatorTrain(changed).stockTankOilGravity));
    }
    ASSERT_TRUE(summary.casePoint);
    EXPECT_EQ(summary.casePoint->index, 4);
}

}  // namespace
}  // namespace sepflash
