// The studies as a program calls them, with no command line in front: a stage count or a stage
// number no case can have is refused before any stage slot is read (these run under the
// address sanitizer too), and a request is judged whole, as the tools' options would be.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/same_float.hpp"
#include "support/worked_case.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// The largest stage number a request can carry, which the messages below must print back as
// 2147483647. An index made from it would lie far beyond the ten stages a case may have, so it has
// to be refused before it is used as one.
constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max();

// Changes the count and nothing else; the stage values of the worked inputs stay as they are. A
// count of 11 or 100000 therefore promises stages the case has no room for, while 2 gives the
// valid case that the other rows share.
FluidCase withStages(std::int32_t count) {
    FluidCase fluidCase = testing::workedCaseInputs();
    fluidCase.stageCount = count;
    return fluidCase;
}

// Leaves the ends and the number of points at their defaults, so the library has to work out the
// range from the case.
StageSweep stageOf(std::int32_t stage) {
    StageSweep swept;
    swept.stage = stage;
    return swept;
}

// Gives a request of exactly one stage; a test that needs more pushes them onto the result.
SweepRequest sweepOf(std::int32_t stage, SweptQuantity vary = SweptQuantity::pressure) {
    SweepRequest request;
    request.vary = vary;
    request.stages.push_back(stageOf(stage));
    return request;
}

// An empty list is a request too: the row of temperatures in a case of 100000 stages passes one,
// so the count must be refused even when no stage is named.
OptimizeRequest optimizeOf(std::vector<std::int32_t> stages,
                           SweptQuantity vary = SweptQuantity::pressure) {
    OptimizeRequest request;
    request.vary = vary;
    request.stages = std::move(stages);
    return request;
}

// A plan that varies the given stage, as a caller might build one by hand.
OptimizePlan planVarying(std::int32_t stage) {
    // Fills the plan without resolveOptimizePlan, so a bad stage gets past the checks of a request
    // and the search itself has to refuse it. The bounds are the same whatever the stage, which
    // leaves the stage number, or the case passed with it, as the thing at fault.
    OptimizePlan plan;
    plan.lowest = 14.7f;
    plan.highest = 4000.0f;
    plan.varied.push_back({.stage = stage, .lowest = 148, .highest = 40000});
    return plan;
}

// What a call gives: the problem line it refuses a request with, or the fatal error's message.
struct Outcome {
    std::string line{};
    // Stays empty unless a FatalError was caught, so a refused request and a fatal error cannot be
    // taken for each other.
    std::string fatal{};
};

// Runs the call and sorts its end into one of the two fields. An exception of another type is not
// caught here and fails the test.
Outcome outcomeOf(const std::function<std::string()>& call) {
    Outcome outcome;
    try {
        outcome.line = call();
    } catch (const FatalError& error) {
        // Checked here rather than in each row: a bad count, a bad stage number and a bad grid
        // must all end with the same code and status, and differ in their message alone.
        EXPECT_EQ(error.code(), kIntegerFormatCode);
        EXPECT_EQ(error.status(), static_cast<std::uint16_t>(IoErrorKind::dataFormat));
        outcome.fatal = error.message();
    }
    return outcome;
}

TEST(StudyChecks, ABadStageCountOrStageNumberIsRefusedBeforeAnySlotIsRead) {
    // Two stages, so stage 3 is a number a case could have but this one does not. The search has a
    // message of its own for that, apart from the one for numbers outside 1 to 10.
    const FluidCase worked = withStages(2);
    const std::string eleven = "Number of separators 11 above limit of 10";
    const std::string many = "Number of separators 100000 above limit of 10";
    // The fatal error's wording. The problem line of a request, built by the next helper, says the
    // same in other words, so a row also fixes which of the two checks answered.
    const auto notAStage = [](const std::string& stage) {
        return "Stage " + stage + " is not a separator stage: they are 1 to 10";
    };
    const auto outOfRange = [](const std::string& stage) {
        return "stage " + stage + " is out of range 1 to 10";
    };
    // The returned call holds copies of the case and the request. The rows pass temporaries that
    // are gone once the table is built, while the calls run later, in the loop; captured
    // references would dangle.
    const auto sweep = [](const FluidCase& c, const SweepRequest& r) {
        return [c, r] { return resolveSweep(c, r).error; };
    };
    const auto optimize = [](const FluidCase& c, const OptimizeRequest& r) {
        return [c, r] { return resolveOptimizePlan(c, r).error; };
    };
    const auto range = [](const FluidCase& c, std::int32_t stage) {
        return [c, stage] { return resolvePressureRange(c, stageOf(stage)).error; };
    };
    // Fits a call without a problem line into the table by returning an empty string after it. If
    // the call comes back without throwing, both fields of the outcome are empty and the row fails
    // against its expected fatal message.
    const auto run = [](std::function<void()> call) {
        return [call = std::move(call)] {
            call();
            return std::string();
        };
    };
    const auto temperatures = SweptQuantity::temperature;
    struct Row {
        const char* what;
        std::function<std::string()> call;
        // A row names one field and leaves the other empty, and both are compared. A request that
        // should give a problem line therefore fails its row if it throws, even with the right
        // words.
        Outcome expected;
    };
    // Several of these lambdas capture by reference, so the case and the quantity they use must be
    // declared before the table and outlive the loop that runs it.
    const std::vector<Row> rows = {
        // A case of more stages than its slots: what the reader would have said of it.
        {"sweep, 11 stages", sweep(withStages(11), sweepOf(1)), {.fatal = eleven}},
        {"sweep, 100000 stages", sweep(withStages(100000), sweepOf(1)), {.fatal = many}},
        {"sweep of temperatures, 11 stages",
         sweep(withStages(11), sweepOf(1, temperatures)),
         {.fatal = eleven}},
        {"optimise, 11 stages", optimize(withStages(11), {}), {.fatal = eleven}},
        {"optimise, 100000 stages", optimize(withStages(100000), {}), {.fatal = many}},
        {"optimise temperatures, 100000 stages",
         optimize(withStages(100000), optimizeOf({}, temperatures)),
         {.fatal = many}},
        {"range, 100000 stages", range(withStages(100000), 1), {.fatal = many}},
        {"temperature range, 11 stages",
         [] { return resolveTemperatureRange(withStages(11), stageOf(1), 200.0f).error; },
         {.fatal = eleven}},
        {"sweep run, 11 stages",
         run([] {
             // The range is valid and built by hand, so resolveSweep has no chance to refuse the
             // case first: the run must check the stage count for itself.
             runSweep(withStages(11), PressureRange{.from = 100, .to = 200, .points = 2}, {});
         }),
         {.fatal = eleven}},
        {"point, 100000 stages",
         run([] { evaluatePoint(withStages(100000), 1, 100.0f); }),
         {.fatal = many}},
        {"search, 11 stages",
         run([] { optimizeStages(withStages(11), planVarying(1)); }),
         {.fatal = eleven}},

        // A stage number no case has, in a request: a problem of the request, in its words.
        {"sweep, stage 0", sweep(worked, sweepOf(0)), {.line = outOfRange("0")}},
        {"sweep, stage -1", sweep(worked, sweepOf(-1)), {.line = outOfRange("-1")}},
        {"sweep, stage 11", sweep(worked, sweepOf(11)), {.line = outOfRange("11")}},
        {"sweep, the largest stage",
         sweep(worked, sweepOf(kHuge)),
         {.line = outOfRange("2147483647")}},
        {"optimise, stage 0", optimize(worked, optimizeOf({0})), {.line = outOfRange("0")}},
        {"optimise, stage -1", optimize(worked, optimizeOf({1, -1})), {.line = outOfRange("-1")}},
        {"optimise, stage 11", optimize(worked, optimizeOf({11})), {.line = outOfRange("11")}},
        {"optimise temperatures, the largest stage",
         optimize(worked, optimizeOf({kHuge}, temperatures)),
         {.line = outOfRange("2147483647")}},
        {"range, stage 0", range(worked, 0), {.line = outOfRange("0")}},
        {"range, stage -1", range(worked, -1), {.line = outOfRange("-1")}},
        {"temperature range, the largest stage",
         [&] { return resolveTemperatureRange(worked, stageOf(kHuge), 200.0f).error; },
         {.line = outOfRange("2147483647")}},

        // A stage number no case has, handed to a call that has no problem line to give.
        {"case value, stage 0",
         run([&] { caseValueOf(worked, 0, SweptQuantity::pressure); }),
         {.fatal = notAStage("0")}},
        {"case value, stage 11",
         run([&] { caseValueOf(worked, 11, temperatures); }),
         {.fatal = notAStage("11")}},
        {"set a value, stage -1",
         run([&] {
             // The setter writes into the case it is given, and the worked case is const and
             // shared with other rows, so it gets a copy.
             FluidCase changed = worked;
             setStageValue(changed, -1, SweptQuantity::pressure, 1.0f);
         }),
         {.fatal = notAStage("-1")}},
        {"point, the largest stage",
         run([&] { evaluatePoint(worked, kHuge, 100.0f); }),
         {.fatal = notAStage("2147483647")}},
        {"grid, stage 11",
         run([] {
             // The first range is valid and the bad stage stands in the second, so a check of the
             // first range alone would not pass this row.
             SweepGrid({{.stage = 1, .to = 1, .points = 2}, {.stage = 11, .to = 1, .points = 2}});
         }),
         {.fatal = notAStage("11")}},
        {"grid, three ranges",
         run([] { SweepGrid(std::vector<PressureRange>(3, PressureRange{.to = 1, .points = 2})); }),
         {.fatal = "A sweep varies one stage and a grid two, not 3"}},
        {"grid, no range",
         run([] { SweepGrid(std::vector<PressureRange>()); }),
         {.fatal = "A sweep varies one stage and a grid two, not 0"}},
        {"sweep of 0 points",
         run([] { SweepGrid(PressureRange{.to = 1, .points = 0}); }),
         {.fatal = "A range of 0 points: a range has 1 to 100000"}},
        {"grid beyond an int32_t",
         run([] {
             // Each range has the most points allowed, so the product is what must be refused:
             // 100000 times 100000 is 10000000000, beyond the 2147483647 an int32_t holds. Cut to
             // 32 bits it would be 1410065408, and the message would give that number instead, so
             // the count has to be made in a wider type.
             SweepGrid({{.stage = 1, .to = 1, .points = 100000},
                        {.stage = 2, .to = 1, .points = 100000}});
         }),
         {.fatal = "A grid of 10000000000 points, above the 1000000 a grid may hold"}},
        {"search, stage 0",
         run([&] { optimizeStages(worked, planVarying(0)); }),
         {.fatal = notAStage("0")}},
        {"search, stage 11",
         run([&] { optimizeStages(worked, planVarying(11)); }),
         {.fatal = notAStage("11")}},
        {"search, a stage past the case's",
         run([&] { optimizeStages(worked, planVarying(3)); }),
         {.fatal = "Stage 3 is not one of the case's 2 separator stages"}},
        {"search, no stage",
         run([] { optimizeStages(withStages(0), planVarying(1)); }),
         {.fatal = "Number of separators 0: the case has no stage to vary"}},
        {"limited search, the largest stage",
         run([&] {
             // The same kind of bad plan through the other entry to the search: with a vapour
             // pressure limit set, the stage number must still be refused in the same words.
             OptimizePlan plan = planVarying(kHuge);
             plan.vaporPressure = VaporPressureLimit{.limit = 10, .coolest = 60, .hottest = 200};
             optimizeUnderLimit(worked, plan);
         }),
         {.fatal = notAStage("2147483647")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome outcome = outcomeOf(row.call);
        // Expectations rather than assertions, so one wrong row does not hide the results of those
        // after it.
        EXPECT_EQ(outcome.fatal, row.expected.fatal);
        EXPECT_EQ(outcome.line, row.expected.line);
    }
}

// What a command line would refuse before it reads the case, a program's request meets in the
// library, in the library's own words.
TEST(StudyRequests, ASweepRequestIsJudgedWhole) {
    const FluidCase worked = withStages(2);
    const auto temperatures = SweptQuantity::temperature;
    const auto withPoints = [](std::int32_t points) {
        SweepRequest request = sweepOf(1);
        request.stages[0].points = points;
        return request;
    };
    // Stage 3 is not in this two-stage case, yet the expected error is about the number of stages:
    // how many are asked for is judged before each one is looked at.
    SweepRequest three = sweepOf(1);
    three.stages.push_back(stageOf(2));
    three.stages.push_back(stageOf(3));
    SweepRequest sameEnds = sweepOf(1, temperatures);
    // Equal ends are refused as well as reversed ones, since a range must rise from its first
    // point to its last.
    sameEnds.stages[0].from = 100.0f;
    sameEnds.stages[0].to = 100.0f;
    SweepRequest belowZero = sweepOf(1, temperatures);
    // Just under absolute zero, -459.67, so the row sits close to the boundary it tests.
    belowZero.maxTemperature = -460.0f;
    struct Row {
        const char* what;
        SweepRequest request;
        std::string error;
    };
    const Row rows[] = {
        {"no stage", {}, "a sweep varies one stage and a grid two"},
        {"three stages", three, "a sweep varies one stage and a grid two"},
        {"temperatures from and to the same", sameEnds, "stage 1: from 100 is not below to 100"},
        {"a maximum temperature below absolute zero", belowZero,
         "the maximum temperature, -460 deg F, is not above absolute zero, -459.67 deg F"},
        {"the most points", withPoints(kMaxSweepPoints), ""},
        {"one point more", withPoints(kMaxSweepPoints + 1),
         "stage 1: 100001 points is out of range 2 to 100000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ResolvedSweep resolved = resolveSweep(worked, row.request);
        EXPECT_EQ(resolved.error, row.error);
        // A grid is there exactly when the error is empty, so a caller may test either one before
        // using the grid.
        EXPECT_EQ(resolved.grid.has_value(), row.error.empty());
    }
    EXPECT_EQ(resolveSweep(worked, withPoints(kMaxSweepPoints)).grid->pointCount(),
              kMaxSweepPoints);

    // A stage asked for with nothing else: the default range of stage 1, a quarter to four
    // times its 500 psia, in the default number of points.
    const ResolvedSweep plain = resolveSweep(worked, sweepOf(1));
    // The lines below read through the grid and its first range, so the test stops here if either
    // is missing.
    ASSERT_TRUE(plain.grid);
    ASSERT_EQ(plain.grid->ranges().size(), 1u);
    const PressureRange& range = plain.grid->ranges()[0];
    EXPECT_EQ(range.stage, 1);
    EXPECT_THAT(range.from, SameFloat(125.0f));
    EXPECT_THAT(range.to, SameFloat(2000.0f));
    EXPECT_EQ(range.points, kDefaultSweepPoints);
    EXPECT_EQ(range.quantity, SweptQuantity::pressure);

    // A range made without a stage sweeps stage 1: its first point is the case's own.
    const SweepGrid unnamed(PressureRange{.from = 500.0f, .to = 1000.0f, .points = 2});
    EXPECT_TRUE(unnamed.evaluate(worked, 0).atCasePressure);
}

TEST(StudyRequests, ATemperatureRangeNamesItsStageOnlyWhenAskedTo) {
    const FluidCase worked = withStages(2);
    // Stage 1 runs at 75 deg F: a range up to 75 is empty.
    const StageSweep own = stageOf(1);
    // The range starts at the stage's own temperature in the case and ends at the maximum passed
    // in, here the same 75. The flag after it decides whether the message names the stage, and
    // kToolWords makes the advice speak of command line options.
    EXPECT_EQ(resolveTemperatureRange(worked, own, 75.0f, false, kToolWords).error,
              "the range from 75 deg F to 75 deg F is empty: give --to, or a --max-temperature "
              "above --from");
    EXPECT_EQ(resolveTemperatureRange(worked, own, 75.0f, true, kToolWords).error,
              "the range of stage 1 from 75 deg F to 75 deg F is empty: give --to, or a "
              "--max-temperature above --from");
    // Half a degree is room enough: the range from 75 to 75.5 is accepted, so a maximum has to lie
    // above the start but by no least distance as large as a degree.
    const ResolvedRange warmer = resolveTemperatureRange(worked, own, 75.5f);
    EXPECT_EQ(warmer.error, "");
    EXPECT_THAT(warmer.range.from, SameFloat(75.0f));
    EXPECT_THAT(warmer.range.to, SameFloat(75.5f));
    EXPECT_EQ(warmer.range.quantity, SweptQuantity::temperature);
}

TEST(StudyRequests, AnOptimiseRequestIsJudgedWhole) {
    const FluidCase worked = withStages(2);
    // Applies one change to a request of defaults, so what a row does not set cannot be the cause
    // of its error. The parameter is auto because each lambda has a type of its own.
    const auto request = [](auto change) {
        OptimizeRequest made;
        change(made);
        return made;
    };
    struct Row {
        const char* what;
        OptimizeRequest request;
        std::string error;
    };
    const Row rows[] = {
        {"a minimum of 0", request([](OptimizeRequest& r) { r.lowest = 0.0f; }),
         "the minimum 0 is not a positive pressure"},
        {"a negative maximum", request([](OptimizeRequest& r) { r.highest = -5.0f; }),
         "the maximum -5 is not a positive pressure"},
        {"an infinite maximum",
         request([](OptimizeRequest& r) { r.highest = std::numeric_limits<float>::infinity(); }),
         "the maximum inf is not a positive pressure"},
        {"a limit of 0", request([](OptimizeRequest& r) { r.maxTrueVaporPressure = 0.0f; }),
         "the vapour pressure limit 0 is not a positive pressure"},
        {"a limit of no number", request([](OptimizeRequest& r) {
             // Every ordered comparison with NaN is false, so a check that refuses values at or
             // below 0 would let it through. The check has to ask for what is valid instead, and
             // the infinite maximum above shows that being greater than 0 is not enough either.
             r.maxTrueVaporPressure = std::numeric_limits<float>::quiet_NaN();
         }),
         "the vapour pressure limit nan is not a positive pressure"},
        {"a maximum temperature below absolute zero",
         request([](OptimizeRequest& r) { r.maxTemperature = -460.0f; }),
         "the maximum temperature -460 is not a temperature above absolute zero, -459.67 deg F"},
        {"a minimum temperature at absolute zero", request([](OptimizeRequest& r) {
             // The quantity has to be changed along with the bound: by default the request is for
             // pressures, and the same number would be refused as a pressure. Absolute zero itself
             // is outside the range, not its lowest value.
             r.vary = SweptQuantity::temperature;
             r.lowest = kAbsoluteZeroFahrenheit;
         }),
         "the minimum -459.67 is not a temperature above absolute zero, -459.67 deg F"},
        {"a minimum not below the maximum", request([](OptimizeRequest& r) {
             // Each bound is a valid pressure alone; it is the pair that leaves nothing to search.
             r.lowest = 100.0f;
             r.highest = 100.0f;
         }),
         "the minimum 100 is not below the maximum 100: there is no pressure to search"},
        {"a stage twice", request([](OptimizeRequest& r) {
             // The repeated stage is refused, not merged into one.
             r.stages = {1, 1};
         }),
         "stage 1 is given twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(resolveOptimizePlan(worked, row.request).error, row.error);
    }
}

}  // namespace
}  // namespace sepflash
