// The optimiser: on the volatile oil's three stages it does at least as well as a fine grid
// over the same bounds in a few hundred trains, the figures it prints are a single run of the
// train at the pressures it prints, the stages fall from one to the next within --min and
// --max with the kept stages as they were, and an optimum pressed against a bound says so.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "console/answer_convert.hpp"
#include "flash/separator_train.hpp"
#include "report/results_report.hpp"
#include "studies/lattice_search.hpp"
#include "support/same_float.hpp"
#include "sweep/sweep_options.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// Runs the arguments through the tool's own parsing and resolving, with "--optimize" put in front,
// so a test needs to name only what differs from the defaults. The error checks are EXPECTs, which
// can stand in a function that returns a value: a bad argument fails the test but does not stop
// it, and the plan of the failed step is still returned.
OptimizePlan planFor(const FluidCase& fluidCase, const std::vector<std::string_view>& arguments) {
    std::vector<std::string_view> all = {"--optimize"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ParsedOptions parsed = parseSweepOptions(all);
    EXPECT_EQ(parsed.error, "");
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, optimizeRequestOf(parsed.options));
    EXPECT_EQ(resolved.error, "");
    return resolved.plan;
}

// The two bests are kept apart and may come from different points. They start at the infinities so
// that the first computed point replaces both; with no computed point they stay infinite.
struct GridBest {
    float gravity = -std::numeric_limits<float>::infinity();
    float volumeFactor = std::numeric_limits<float>::infinity();
};

// The best of points x points first- and second-stage pressures evenly spread over [low, high],
// of those that fall from stage to stage above the last stage.
GridBest bestOfFineGrid(const FluidCase& fluidCase, float low, float high, int points) {
    GridBest best;
    // The third stage is the fixed last one, so the case must have at least three stages.
    const float last = fluidCase.stagePressure[2];
    for (int i = 0; i < points; ++i) {
        for (int j = 0; j < points; ++j) {
            // Works in double and narrows once at the end, so that rounding does not build up
            // along the grid. It needs points of 2 or more, as the divisor is points - 1. From
            // 14.7 to 5300 with 100 points the step is 5285.3 / 99, about 53.39 psia, so at(1) is
            // about 68.09.
            const auto at = [&](int k) {
                const auto from = static_cast<double>(low);
                const auto to = static_cast<double>(high);
                return static_cast<float>(from + ((to - from) * k) / (points - 1));
            };
            FluidCase run = fluidCase;
            run.stagePressure[0] = at(i);
            run.stagePressure[1] = at(j);
            // Strict on both sides: equal pressures are skipped too. With low equal to the last
            // stage's pressure, j = 0 never passes, and i must exceed j, so 100 x 100 pairs leave
            // 99 * 98 / 2 = 4851 trains to run.
            if (!(run.stagePressure[0] > run.stagePressure[1] && run.stagePressure[1] > last)) {
                continue;
            }
            const SweepPoint point = evaluateTrain(run);
            // A train that met a fault has no figures to compare, so it must not reach the min and
            // max below.
            if (point.computed()) {
                best.gravity = std::max(best.gravity, point.evaluation.result.stockTankOilGravity);
                best.volumeFactor =
                    std::min(best.volumeFactor, point.evaluation.result.oilFormationVolumeFactor);
            }
        }
    }
    return best;
}

TEST(Optimize, DoesAtLeastAsWellAsAFineGridInAFewHundredTrains) {
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    // The grid has to span the bounds that the search takes by default for this case, 14.7 to 5300
    // psia, or the two would not be comparable.
    const GridBest grid = bestOfFineGrid(input, 14.7f, 5300.0f, 100);

    // No arguments means the default objective, the highest gravity. The second search below asks
    // for the lowest volume factor, so its comparison with the grid is turned round.
    const OptimumFound gravity = optimizeStages(input, planFor(input, {}));
    // Fatal, because the next line dereferences the point, which is empty when the search computed
    // nothing.
    ASSERT_TRUE(gravity.point);
    EXPECT_GE(gravity.point->evaluation.result.stockTankOilGravity, grid.gravity);
    // The limit keeps the search honest about its cost: the grid it must match runs up to 4851
    // trains.
    EXPECT_LT(gravity.trains, 1000);
    EXPECT_THAT(gravity.pressure[2], SameFloat(14.7f));

    const OptimumFound volumeFactor = optimizeStages(input, planFor(input, {"--objective", "fvf"}));
    ASSERT_TRUE(volumeFactor.point);
    EXPECT_LE(volumeFactor.point->evaluation.result.oilFormationVolumeFactor, grid.volumeFactor);
    EXPECT_LT(volumeFactor.trains, 1000);
}

// The number after the label on a line of the report, e.g. "2.3937".
std::string resultsValue(const std::string& results, std::string_view label) {
    for (const std::string& line : testing::linesOf(results)) {
        if (line.starts_with(label)) {
            std::istringstream in(line.substr(label.size()));
            std::string value;
            in >> value;
            return value;
        }
    }
    ADD_FAILURE() << "no line " << label;
    return {};
}

// Splits at any run of white space, so the column widths do not matter but a label of two words
// takes two cells: "The case" moves its figures one place to the right of those after "Optimum".
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; in >> cell;) {
        cells.push_back(cell);
    }
    return cells;
}

using OptimizeFiles = testing::ScratchDirectory;

// The whole error stream of a default search on the volatile oil, compared exactly by two tests.
// The counts and the ranges depend on which trains the search tries, so a change to its path
// changes this text even if the optimum stays the same.
constexpr std::string_view kVolatileSearchFaults =
    "sepflash-sweep: 102 of 520 trains of the search met a fault and were counted as worst (stage "
    "1 at 2755.3 to 5300 psia, stage 2 at 14.8 to 4262.7 psia), the first: REAL divide by zero "
    "(Error Code 2100)\n";

TEST_F(OptimizeFiles, ThePrintedFiguresAreASingleRunAtThePrintedPressures) {
    const testing::ToolRun run =
        testing::runTool({"--optimize", "--csv", "optimum.csv"}, testing::volatileCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    // The trains that fault (first-stage pressures of thousands of psia) count as worst, and are
    // counted aloud.
    EXPECT_EQ(run.err, kVolatileSearchFaults);
    const std::vector<std::string> lines = testing::linesOf(run.out);
    ASSERT_EQ(lines.size(), 13u) << run.out;
    EXPECT_TRUE(lines[0].starts_with(
        "Stages 1 and 2 for the highest stock tank oil gravity, from 14.7 to 5300 psia: "))
        << lines[0];

    // The pressures as printed, read back as a case file's answers are.
    FluidCase changed = testing::caseFrom(testing::volatileCaseText());
    // Replaces only the pressures, taking them from the printed text and not from the search's own
    // values. If the tool rounded for display but reported figures from unrounded pressures, the
    // comparisons below could differ.
    for (std::size_t stage = 0; stage < 3; ++stage) {
        const std::vector<std::string> cells = cellsOf(lines[4 + stage]);
        ASSERT_GE(cells.size(), 3u) << lines[4 + stage];
        EXPECT_EQ(cells[0], std::to_string(stage + 1));
        const Read<float> pressure = toReal(cells[1]);
        ASSERT_TRUE(pressure) << cells[1];
        changed.stagePressure[stage] = pressure.value;
        // Whole tenths of a psia.
        EXPECT_LE(cells[1].size() - std::min(cells[1].size(), cells[1].find('.')), 2u) << cells[1];
    }
    EXPECT_TRUE(lines[6].ends_with("  kept: the last stage"));
    EXPECT_GT(changed.stagePressure[0], changed.stagePressure[1]);
    EXPECT_GT(changed.stagePressure[1], changed.stagePressure[2]);

    const TrainResult alone = runSeparatorTrain(changed);
    const std::string results = formatResultsReport(changed, alone);
    const std::vector<std::string> optimum = cellsOf(lines[10]);
    // The label and six figures. Cells 1 to 5 are compared with the report below; the last, the
    // oil moles, is checked through the CSV instead.
    ASSERT_EQ(optimum.size(), 7u) << lines[10];
    EXPECT_EQ(optimum[0], "Optimum");
    EXPECT_EQ(
        std::vector<std::string>(optimum.begin() + 1, optimum.begin() + 6),
        (std::vector<std::string>{resultsValue(results, "Oil Formation Volume Factor"),
                                  resultsValue(results, "Stock Tank Oil Gravity"),
                                  resultsValue(results, "Gas-Oil Ratio"),
                                  resultsValue(results, "Separator Gas Gravity"),
                                  resultsValue(results, "Separator Gas Gross Heating Value")}));
    // The case as entered, and the gain of the optimum over it.
    EXPECT_EQ(cellsOf(lines[11]),
              (std::vector<std::string>{"The", "case", "2.3937", "47.74", "1975.9", ".7624",
                                        "1251.2", ".24644"}));
    // Only sign and size are checked: the volume factor falls by less than 0.1 and the gravity
    // rises by less than 1. The report writes no zero before the decimal point, hence "-.0" and
    // "+.".
    const std::vector<std::string> gain = cellsOf(lines[12]);
    ASSERT_EQ(gain.size(), 7u);
    EXPECT_EQ(gain[0], "Change");
    EXPECT_TRUE(gain[1].starts_with("-.0")) << gain[1];  // less reservoir oil per barrel
    EXPECT_TRUE(gain[2].starts_with("+.")) << gain[2];

    // The CSV: one row, every stage's pressure and the train's exact figures.
    const std::vector<std::string> records =
        testing::crLfRecords(testing::readBytes("optimum.csv"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              "stage_1_pressure,stage_2_pressure,stage_3_pressure,status,code,message,"
              "oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,"
              "separator_gas_gravity,separator_gas_heating_value,stock_tank_oil_moles,warnings");
    const std::vector<std::string> fields = testing::csvFields(records[1]);
    ASSERT_EQ(fields.size(), 13u);
    for (std::size_t stage = 0; stage < 3; ++stage) {
        // Compared as exact floats, so the CSV must hold the very pressures that the table
        // printed.
        EXPECT_THAT(testing::parsedFloat(fields[stage]), SameFloat(changed.stagePressure[stage]));
    }
    EXPECT_EQ(fields[3], "ok");
    const float figures[] = {
        alone.oilFormationVolumeFactor, alone.stockTankOilGravity,      alone.gasOilRatio,
        alone.separatorGasGravity,      alone.separatorGasHeatingValue, alone.stockTankOilMoles};
    for (std::size_t k = 0; k < 6; ++k) {
        // Three pressures, then status, code and message, put the first figure at field 6; the
        // sixth is field 11 and the warnings are field 12.
        EXPECT_THAT(testing::parsedFloat(fields[6 + k]), SameFloat(figures[k])) << k;
    }
}

TEST(Optimize, KeptStagesStayAndTheNamedStageBeatsASweepOfItsRange) {
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    const OptimumFound found =
        optimizeStages(input, planFor(input, {"--stage", "2", "--min", "20", "--max", "800"}));
    ASSERT_TRUE(found.point);
    EXPECT_THAT(found.pressure[0], SameFloat(900.0f));
    EXPECT_THAT(found.pressure[2], SameFloat(14.7f));
    EXPECT_GE(found.pressure[1], 20.0f);
    EXPECT_LE(found.pressure[1], 800.0f);
    float best = -1.0f;
    const PressureRange range{.stage = 2, .from = 20.0f, .to = 800.0f, .points = 2000};
    for (std::int32_t i = 0; i < range.points; ++i) {
        const SweepPoint point = evaluatePoint(input, 2, range.pressureAt(i));
        best = std::max(best, point.evaluation.result.stockTankOilGravity);
    }
    EXPECT_GE(found.point->evaluation.result.stockTankOilGravity, best);
    EXPECT_LT(found.trains, 200);

    // Under no limit, the limited optimum is the same search's, read nowhere past the plan.
    const LimitedOptimum unlimited =
        optimizeUnderLimit(input, planFor(input, {"--stage", "2", "--min", "20", "--max", "800"}));
    ASSERT_TRUE(unlimited.limited.point);
    EXPECT_FALSE(unlimited.active);
    EXPECT_EQ(unlimited.limited.pressure, found.pressure);
    EXPECT_EQ(unlimited.limited.trains, 0);
}

// Keeps every point the search scores, in order; higher for a larger first coordinate.
class ScoredPoints : public LatticeScore {
public:
    double score(const LatticePoint& point) override {
        points.push_back(point);
        return static_cast<double>(point[0]);
    }
    std::vector<LatticePoint> points;
};

// The case's own values are tried first, but only where they fall as the stages must: a start
// of stages that rise is no train of the search.
TEST(OptimizeSearch, AStartWhoseStagesDoNotFallIsNotTried) {
    const LatticeAxis axes[] = {
        {.lowest = 148, .highest = 40000, .logarithmic = true, .aboveNext = true},
        {.lowest = 148, .highest = 40000, .logarithmic = true}};
    for (const LatticePoint& start : {LatticePoint{1000, 1500}, LatticePoint{1500, 1500}}) {
        ScoredPoints scored;
        ASSERT_TRUE(searchLattice(axes, start, scored));
        EXPECT_EQ(std::count(scored.points.begin(), scored.points.end(), start), 0);
        for (const LatticePoint& point : scored.points) {
            EXPECT_GT(point[0], point[1]);
        }
    }
    ScoredPoints falling;
    searchLattice(axes, {1500, 1000}, falling);
    ASSERT_FALSE(falling.points.empty());
    EXPECT_EQ(falling.points[0], (LatticePoint{1500, 1000}));
}

// The volatile oil with its first stage at 4000 psia: there the train meets a fault, and so it
// does about it, above some 2755 psia. The search from it alone would find nothing; the coarse
// grid finds the trains that compute, and from them the optimum of the case as it stands.
TEST(OptimizeSearch, TheCoarseGridFindsTheOptimumFarFromAStartThatFails) {
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    FluidCase failing = input;
    failing.stagePressure[0] = 4000.0f;
    ASSERT_FALSE(evaluateTrain(failing).computed());
    const OptimumFound own = optimizeStages(input, planFor(input, {}));
    const OptimumFound found = optimizeStages(failing, planFor(failing, {}));
    ASSERT_TRUE(own.point);
    ASSERT_TRUE(found.point);
    EXPECT_THAT(found.pressure[0], SameFloat(own.pressure[0]));
    EXPECT_THAT(found.pressure[1], SameFloat(own.pressure[1]));
    EXPECT_THAT(found.point->result().stockTankOilGravity,
                SameFloat(own.point->result().stockTankOilGravity));
}

TEST(Optimize, TenStagesFallFromStageToStageAndGainOverTheCase) {
    const FluidCase input =
        testing::caseFrom(testing::fileText(SEPFLASH_EXAMPLES_DIR "/ten_stage.case"));
    const OptimumFound found = optimizeStages(input, planFor(input, {}));
    ASSERT_TRUE(found.point);
    // Compares each stage with the one before it, the kept tenth included, so all nine gaps are
    // checked.
    for (std::size_t stage = 1; stage < 10; ++stage) {
        EXPECT_GT(found.pressure[stage - 1], found.pressure[stage]) << stage;
    }
    EXPECT_THAT(found.pressure[9], SameFloat(14.7f));
    // The case is the baseline here, as a full grid over nine free stages would be far too many
    // trains. Equality is allowed: the search may do no worse than the pressures entered.
    EXPECT_GE(found.point->evaluation.result.stockTankOilGravity,
              evaluateTrain(input).result().stockTankOilGravity);
    EXPECT_LT(found.trains, 5000);
}

TEST(OptimizeWarnings, AnOptimumAtABoundOrPressedAgainstTheNextStageSaysSo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string input;
        std::vector<std::string> warnings;  // lines the error stream must hold
    };
    const Row rows[] = {
        {{"--optimize", "--max", "300"},
         testing::volatileCaseText(),
         {"at the optimum stage 1 at 300 psia lies at the highest pressure of the search: the best "
          "pressure may lie above it"}},
        {{"--optimize", "--min", "100"},
         testing::volatileCaseText(),
         {"at the optimum stage 2 at 100 psia lies at the lowest pressure of the search: the best "
          "pressure may lie below it"}},
        {{"--optimize", "--max", "16"},
         testing::fileText(SEPFLASH_EXAMPLES_DIR "/ten_stage.case"),
         {"at the optimum stage 1 at 16 psia lies at the highest pressure of the search",
          "at the optimum stage 8 at 14.9 psia lies 0.1 psia above stage 9 at 14.8 psia, as close "
          "as the stages may come: the train may do as well with one stage fewer",
          "at the optimum stage 9 at 14.8 psia lies 0.1 psia above stage 10 at 14.7 psia"}},
        {{"--optimize", "--vary", "temperature", "--min", "130", "--max", "200"},
         testing::workedCaseText(),
         {"at the optimum stage 1 at 130 deg F lies at the lowest temperature of the search: the "
          "best temperature may lie below it"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        const testing::ToolRun run = testing::runTool(row.arguments, row.input);
        EXPECT_EQ(run.status, kSweepDone);
        for (const std::string& warning : row.warnings) {
            EXPECT_NE(run.err.find("sepflash-sweep: warning: " + warning), std::string::npos)
                << warning << "\n"
                << run.err;
        }
    }
    // Without a bound in the way, no warning: only the count of the trains that faulted.
    EXPECT_EQ(testing::runTool({"--optimize"}, testing::volatileCaseText()).err,
              kVolatileSearchFaults);
}

TEST(OptimizeWarnings, AnOptimumWhoseResultHasAWarningIsNotToBeTrusted) {
    // A volatile fluid whose formation volume factor, above 9 bbl/STB, is no black oil's.
    const std::string fluid =
        "0\n0.00083\n0\n0.6425\n0.07916\n0.06049\n0.01564\n0.02872\n0.01233\n0.01702\n"
        "0.01403\n0.12928\n0.8389\n126\n2\n90.46\n54\n84.4\n100.35\n6028\n273\n14.73\n60\n";
    const testing::ToolRun run = testing::runTool({"--optimize"}, fluid);
    EXPECT_EQ(run.status, kSweepDone);
    // The leading line break and two spaces pin the note to an indented line of its own in the
    // table, while the error stream carries the same reason as a warning.
    EXPECT_NE(run.out.find("\n  (not to be trusted: the oil formation volume factor"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("sepflash-sweep: warning: the optimum is not to be trusted: the oil "
                           "formation volume factor"),
              std::string::npos)
        << run.err;
    // -q leaves out the warnings, never the count of trains that faulted.
    const std::string quiet = testing::runTool({"--optimize", "-q"}, fluid).err;
    EXPECT_EQ(quiet.find("warning"), std::string::npos) << quiet;
    // With the warnings gone, the count must be the first thing on the stream.
    EXPECT_TRUE(quiet.starts_with("sepflash-sweep: 13 of 97 trains of the search met a fault"))
        << quiet;
}

TEST_F(OptimizeFiles, WhenEveryTrainFailsThereIsNoOptimum) {
    // A standard pressure of 0 divides by zero in every train.
    std::string answers = testing::workedCaseText();
    // The last match is the one wanted, because the same figure also occurs earlier as the second
    // stage's pressure. The 6 is the length of the text replaced, both line breaks included, so
    // the neighbouring answers keep their lines.
    answers.replace(answers.rfind("\n14.7\n"), 6, "\n0\n");
    const testing::ToolRun run =
        testing::runTool({"--optimize", "--min", "14.7", "--csv", "optimum.csv"}, answers);
    // A search without an optimum is a failure by its status, yet the report and the CSV are still
    // written; the checks below read both.
    EXPECT_EQ(run.status, kSweepFailed);
    // The title and the words: no table of pressures that were never found.
    const std::vector<std::string> lines = testing::linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_TRUE(
        lines[0].starts_with("Stage 1 for the highest stock tank oil gravity, from 14.7 "
                             "to 4000 psia: "));
    EXPECT_EQ(lines[2], "No pressures of the search could be computed: there is no optimum.");
    // The one record is the header: no row is written for an optimum that does not exist.
    EXPECT_EQ(testing::crLfRecords(testing::readBytes("optimum.csv")).size(), 1u);

    // Under a limit the search that found nothing is not run again, nor counted twice.
    const FluidCase fluidCase = readCase(answers);
    // Built directly rather than from arguments, with the same lower bound as the run above and a
    // vapor pressure limit added, so that the trains of both searches can be counted.
    OptimizeRequest request;
    request.lowest = 14.7f;
    request.maxTrueVaporPressure = 10.0f;
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, request);
    ASSERT_EQ(resolved.error, "");
    const LimitedOptimum found = optimizeUnderLimit(fluidCase, resolved.plan);
    EXPECT_FALSE(found.limited.point);
    // The first search must really have run, or the zero on the next line would prove nothing.
    // Together they show that the limited search was skipped and did not copy the first one's
    // count.
    EXPECT_GT(found.unlimited.trains, 0);
    EXPECT_EQ(found.limited.trains, 0);
}

}  // namespace
}  // namespace sepflash
