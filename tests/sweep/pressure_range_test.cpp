// The pressures of a sweep: the defaults from the case, the next stage's pressure as the floor
// of the default range, and a grid that meets the case's own pressure and the ends exactly.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include "support/same_float.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

FluidCase threeStages(float first, float second, float third) {
    FluidCase fluidCase = testing::workedCase();
    fluidCase.stageCount = 3;
    fluidCase.stagePressure[0] = first;
    fluidCase.stagePressure[1] = second;
    fluidCase.stagePressure[2] = third;
    return fluidCase;
}

PressureRange resolved(const FluidCase& fluidCase, std::int32_t stage) {
    StageSweep options;
    options.stage = stage;
    const ResolvedRange range = resolvePressureRange(fluidCase, options);
    EXPECT_EQ(range.error, "");
    return range.range;
}

TEST(PressureRange, DefaultsAreAQuarterToFourTimesKeptAboveTheNextStage) {
    struct Case {
        float first, second, third;
        std::int32_t stage;
        float from, to;
    };
    const Case cases[] = {
        // 0.25 x 500 is above the next stage's 14.7.
        {500.0f, 14.7f, 0.0f, 1, 125.0f, 2000.0f},
        // 0.25 x 100 is below the next stage's 60: halfway between 60 and 100.
        {300.0f, 100.0f, 60.0f, 2, 80.0f, 400.0f},
        // Exactly at it is not above it.
        {300.0f, 100.0f, 25.0f, 2, 62.5f, 400.0f},
        // The last stage has no next stage.
        {300.0f, 100.0f, 60.0f, 3, 15.0f, 240.0f},
        // A next stage above the swept one: the train does not fall there, nothing to keep.
        {300.0f, 100.0f, 200.0f, 2, 25.0f, 400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stage " << c.stage << " of " << c.first << ", "
                                          << c.second << ", " << c.third);
        const PressureRange range = resolved(threeStages(c.first, c.second, c.third), c.stage);
        EXPECT_THAT(range.from, SameFloat(c.from));
        EXPECT_THAT(range.to, SameFloat(c.to));
        EXPECT_EQ(range.points, kDefaultSweepPoints);
    }
}

TEST(PressureRange, AGivenEndKeepsTheOtherDefault) {
    StageSweep options;
    options.from = 300.0f;
    EXPECT_THAT(resolvePressureRange(testing::workedCase(), options).range.to, SameFloat(2000.0f));
    options.from.reset();
    options.to = 600.0f;
    EXPECT_THAT(resolvePressureRange(testing::workedCase(), options).range.from, SameFloat(125.0f));
}

TEST(PressureRange, DefaultsOfAStageAtZeroArePointedOut) {
    StageSweep options;
    // In the tool's words, its options; in the library's own, the study's.
    EXPECT_EQ(resolvePressureRange(threeStages(0.0f, 0.0f, 0.0f), options, false, kToolWords).error,
              "the default --from for stage 1 (case pressure 0 psia) is not a positive pressure: "
              "give --from");
    EXPECT_EQ(resolvePressureRange(threeStages(0.0f, 0.0f, 0.0f), options).error,
              "the default start for stage 1 (case pressure 0 psia) is not a positive pressure: "
              "give start");
    options.from = 10.0f;
    EXPECT_EQ(resolvePressureRange(threeStages(0.0f, 0.0f, 0.0f), options, false, kToolWords).error,
              "the default --to for stage 1 (case pressure 0 psia) is not a positive pressure: "
              "give --to");
    options.to = 20.0f;
    EXPECT_EQ(resolvePressureRange(threeStages(0.0f, 0.0f, 0.0f), options).error, "");
}

TEST(PressureRange, TheGridMeetsTheCasePressureAndBothEndsExactly) {
    // The default range: number 8 of 41 is the case's own pressure, whatever it is.
    for (float own : {500.0f, 14.7f, 333.3f, 1234.567f, 0.1f}) {
        SCOPED_TRACE(own);
        const PressureRange range = resolved(threeStages(own, 0.0f, 0.0f), 1);
        EXPECT_THAT(range.pressureAt(8), SameFloat(own));
        EXPECT_THAT(range.pressureAt(0), SameFloat(range.from));
        EXPECT_THAT(range.pressureAt(40), SameFloat(range.to));
    }
    // The worked sweep: every multiple of 20 from 20 to 1000.
    const PressureRange worked{.stage = 1, .from = 20.0f, .to = 1000.0f, .points = 50};
    for (std::int32_t i = 0; i < worked.points; ++i) {
        EXPECT_THAT(worked.pressureAt(i), SameFloat(20.0f * static_cast<float>(i + 1)));
    }
    // Ends that no step of the grid would hit exactly.
    const PressureRange odd{.stage = 1, .from = 0.1f, .to = 1234.567f, .points = 99991};
    EXPECT_THAT(odd.pressureAt(0), SameFloat(0.1f));
    EXPECT_THAT(odd.pressureAt(99990), SameFloat(1234.567f));
    for (std::int32_t i = 1; i < odd.points; ++i) {
        ASSERT_LE(odd.pressureAt(i - 1), odd.pressureAt(i)) << i;
    }
}

}  // namespace
}  // namespace sepflash
