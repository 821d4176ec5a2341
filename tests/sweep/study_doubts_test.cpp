// The studies' doubts as the library gives them, to every front end alike: each a warning of
// the study with its code, its subject and the study's own words.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {
namespace {

// The directory macro is joined to the slash by the compiler, so it must be defined as a string
// literal.
FluidCase example(const char* name) {
    return readCaseFile(std::string(SEPFLASH_EXAMPLES_DIR "/") + name);
}

// Takes the way of a front end: the request is resolved first and the grid it gives is run. One
// stage makes a sweep and two make a grid.
std::vector<Warning> sweepOf(const FluidCase& fluidCase, std::vector<StageSweep> stages) {
    SweepRequest request;
    request.stages = std::move(stages);
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    // An expectation, because the asserting macros of GoogleTest return without a value and cannot
    // stand in a function that gives one.
    EXPECT_EQ(resolved.error, "");
    return runSweep(fluidCase, *resolved.grid, {}, 2).warnings;
}

// Calls the search that takes a limit even when the request sets none, so the rows about bounds
// and about the limit share one path.
std::vector<Warning> optimumOf(const FluidCase& fluidCase, const OptimizeRequest& request) {
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, request);
    EXPECT_EQ(resolved.error, "");
    return optimizeUnderLimit(fluidCase, resolved.plan, 2).warnings;
}

// The code and the subject must match whole, while the words need only occur somewhere in the
// text.
struct Doubt {
    std::string code;
    std::string subject;
    std::string words;  // a part of its text
};

TEST(StudyDoubts, EachStudySaysWhatMakesItsAnswerDoubtful) {
    const FluidCase worked = example("worked.case");
    const FluidCase volatileOil = example("volatile_oil.case");
    const FluidCase tenStages = example("ten_stage.case");
    struct Row {
        std::string name;
        std::function<std::vector<Warning>()> study;
        std::vector<Doubt> doubts;  // in order, among the study's
    };
    const std::vector<Row> rows = {
        {"the last stage swept",
         [&] {
             // The values are the stage, the two ends and the number of points. The best point of
             // this range is its last, 100 psia, so one study gives both doubts.
             return sweepOf(worked, {{2, 10.0f, 100.0f, 10}});
         },
         {{"last-stage-swept", "stage_2", "stage 2 is the last stage"},
          {"optimum-at-range-end", "stage_2", "lies at the end of the range, 100 psia"}}},
        {"an optimum at the end of a grid's range",
         [&] {
             return sweepOf(volatileOil, {{1, 800.0f, 900.0f, 3}, {2, 100.0f, 150.0f, 3}});
         },
         {{"optimum-at-range-end", "stage_1", "lies at the end of the stage 1 range"}}},
        {"an optimum at the search's highest pressure",
         [&] {
             OptimizeRequest request;
             // Set well below where the best pressure of stage 1 lies, so the search runs up
             // against its upper bound.
             request.highest = 300.0f;
             return optimumOf(volatileOil, request);
         },
         {{"optimum-at-bound", "stage_1_pressure",
           "at the optimum stage 1 at 300 psia lies at the highest pressure of the search: the "
           "best pressure may lie above it"}}},
        {"stages as close as they may come",
         [&] {
             OptimizeRequest request;
             // Ten stages must fit below 16 psia with falling pressures, so neighbours are pushed
             // together until they stand 0.1 psia apart, as 14.9 above 14.8.
             request.highest = 16.0f;
             return optimumOf(tenStages, request);
         },
         {{"optimum-at-bound", "stage_1_pressure", "lies at the highest pressure"},
          {"stages-too-close", "stage_8_pressure",
           "at the optimum stage 8 at 14.9 psia lies 0.1 psia above stage 9 at 14.8 psia"}}},
        {"a limit no train meets",
         [&] {
             OptimizeRequest request;
             // So low that heating the last stage to its highest temperature does not reach it.
             // The two doubts below are two parts of the same message.
             request.maxTrueVaporPressure = 1.0f;
             return optimumOf(worked, request);
         },
         {{"limit-infeasible", "true_vapor_pressure",
           "at or below 1 psia, even with the last stage at 200 deg F (the lowest reached "
           "there: "},
          {"limit-infeasible", "true_vapor_pressure",
           "raise the limit or the last stage's highest temperature"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Warning> warnings = row.study();
        // Where the search for the next doubt starts. It moves forward only, which is what checks
        // the order; warnings that match no doubt are passed over, so a study may give more than
        // the row lists.
        std::size_t from = 0;
        for (const Doubt& doubt : row.doubts) {
            bool found = false;
            for (std::size_t i = from; i < warnings.size() && !found; ++i) {
                const Warning& w = warnings[i];
                if (w.code == doubt.code && w.subject == doubt.subject
                    && w.text.find(doubt.words) != std::string::npos) {
                    EXPECT_EQ(w.about, WarningAbout::study);
                    // No option of a front end in the study's own words.
                    EXPECT_EQ(w.text.find("--"), std::string::npos) << w.text;
                    found = true;
                    // A matched warning is used up, so two doubts cannot both be met by it. The
                    // exception is limit-infeasible, whose row looks for two parts of one text:
                    // found at index 0, it leaves the start at 0, where another code would move it
                    // to 1.
                    from = doubt.code == "limit-infeasible" ? i : i + 1;
                }
            }
            EXPECT_TRUE(found) << doubt.code << " " << doubt.subject << ": " << doubt.words;
        }
    }
}

TEST(StudyDoubts, AStudyWithNothingInItsWayHasNoneButItsFaults) {
    const FluidCase volatileOil = example("volatile_oil.case");
    // Thirteen points from 300 to 1500 psia, one each 100, with the optimum inside the range and a
    // stage that is not the last, so neither doubt of a sweep applies.
    EXPECT_TRUE(sweepOf(volatileOil, {{1, 300.0f, 1500.0f, 13}}).empty());
    OptimizeRequest request;
    request.stages = {1};
    const FluidCase worked = example("worked.case");
    const ResolvedPlan resolved = resolveOptimizePlan(worked, request);
    ASSERT_EQ(resolved.error, "");
    // A search without a limit. Its faults are still reported, because trains that met one count
    // as worst and do not end the search.
    const std::vector<Warning> warnings = optimizeStages(worked, resolved.plan).warnings;
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].code, "search-faults");
    // The text holds the number of trains tried, so a change to how the search picks its pressures
    // changes this line even if the optimum stays the same.
    EXPECT_EQ(warnings[0].text,
              "5 of 99 trains of the search met a fault and were counted as worst (stage 1 at "
              "2803.2 to 4000 psia), the first: REAL divide by zero (Error Code 2100)");
}

}  // namespace
}  // namespace sepflash
