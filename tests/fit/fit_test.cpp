// The fit of the heptanes plus: tests the program made itself, read from their CSV as the tool
// reads them, give back the heptanes plus they were made with, exactly, with residuals of 0, and
// the case written with the fit is the very train of the fitted figures; the search runs the
// same on threads as on one; a fit pressed against a bound says so; a case's answers read back
// to every bit.

#include <sepflash/sepflash.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/data_text.hpp"
#include "support/same_float.hpp"
#include "support/worked_case.hpp"
#include "tests/fit/fit_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// The figure of a fitted row in the result the written case gives, as the tests name them.
float figureOf(const TrainResult& result, const std::string& name) {
    if (name == "oil_formation_volume_factor") {
        return result.oilFormationVolumeFactor;
    }
    if (name == "stock_tank_oil_gravity") {
        return result.stockTankOilGravity;
    }
    if (name == "gas_oil_ratio") {
        return result.gasOilRatio;
    }
    if (name == "separator_gas_gravity") {
        return result.separatorGasGravity;
    }
    const auto stage = static_cast<std::size_t>(name[6] - '1');  // "stage_N_gas_oil_ratio"
    return result.stages.at(stage).gasOilRatio;
}

// Fits the tests the program made at the truth from a start elsewhere, and checks that the truth
// comes back exactly and that the written case gives the fitted figures bit for bit.
FitResult expectRecovered(const FluidCase& truth, const FluidCase& start,
                          const std::vector<testing::StageSet>& trains, bool fitSpecificGravity,
                          unsigned jobs = 1) {
    const ParsedTests parsed = parseSeparatorTests(testing::testsMadeBy(truth, trains));
    EXPECT_EQ(parsed.error, "");
    FitRequest request;
    request.fitSpecificGravity = fitSpecificGravity;
    const FitResult result = fitHeptanesPlus(start, parsed.tests, request, jobs);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.found);
    EXPECT_THAT(result.fitted.plusMolecularWeight, SameFloat(truth.plusMolecularWeight));
    EXPECT_THAT(result.fitted.plusSpecificGravity, SameFloat(truth.plusSpecificGravity));
    EXPECT_EQ(result.objectiveAfter, 0.0);
    EXPECT_GT(result.objectiveBefore, 0.0);
    EXPECT_EQ(result.figures.size(), trains.size() * (4 + 2));
    EXPECT_EQ(result.faults, 0);

    const FluidCase written = readCase(answersOfCase(result.fitted));
    for (const FittedFigure& figure : result.figures) {
        EXPECT_EQ(figure.residualAfter, 0.0) << figure.name << " of test " << figure.test;
        EXPECT_THAT(figure.after, SameFloat(figure.measured));
        const auto& test = parsed.tests.at(static_cast<std::size_t>(figure.test - 1));
        const TrainResult again = runSeparatorTrain(caseOfTest(written, test));
        EXPECT_THAT(figureOf(again, figure.name), SameFloat(figure.after)) << figure.name;
    }
    return result;
}

TEST(FitRecovery, TheMolecularWeightOfTheWorkedCaseComesBackFromItsOwnTests) {
    const FluidCase truth = testing::workedCaseInputs();
    FluidCase start = truth;
    start.plusMolecularWeight = 240.0f;
    const std::vector<testing::StageSet> trains = {
        testing::workedStages(500.0f), testing::workedStages(50.0f), testing::workedStages(100.0f),
        testing::workedStages(200.0f)};
    const FitResult result = expectRecovered(truth, start, trains, false);
    // 240 to 218 is a move of 9 %, within the bounds of half and twice the start.
    EXPECT_EQ(result.warnings, std::vector<std::string>());
    EXPECT_FALSE(result.molecularWeightAtBound);
    EXPECT_THAT(result.lowestMolecularWeight, SameFloat(120.0f));
    EXPECT_THAT(result.highestMolecularWeight, SameFloat(480.0f));
    // The case's own stages are the first test's: the written case as it stands is its train.
    const TrainResult own = runSeparatorTrain(readCase(answersOfCase(result.fitted)));
    EXPECT_THAT(own.gasOilRatio, SameFloat(result.figures[2].after));
    EXPECT_EQ(result.figures[2].name, "gas_oil_ratio");
}

TEST(FitRecovery, MolecularWeightAndGravityComeBackFromThreeFirstStagePressures) {
    FluidCase truth = testing::workedCaseInputs();
    truth.plusMolecularWeight = 230.0f;
    truth.plusSpecificGravity = 0.870f;
    FluidCase start = truth;
    start.plusMolecularWeight = 240.0f;
    start.plusSpecificGravity = 0.850f;
    const std::vector<testing::StageSet> trains = {
        testing::workedStages(50.0f), testing::workedStages(100.0f), testing::workedStages(200.0f)};
    const FitResult one = expectRecovered(truth, start, trains, true, 1);
    EXPECT_EQ(shortestDecimal(one.fitted.plusMolecularWeight), "230");
    EXPECT_EQ(shortestDecimal(one.fitted.plusSpecificGravity), "0.87");
    // The coarse grid on threads: the very search of one thread.
    const FitResult many = expectRecovered(truth, start, trains, true, 4);
    EXPECT_EQ(many.candidates, one.candidates);
    EXPECT_EQ(many.trains, one.trains);
    EXPECT_EQ(many.trains, static_cast<std::int32_t>(trains.size()) * (one.candidates + 1));
}

TEST(FitWarnings, AFitAtABoundThatMovesTheMolecularWeightFarSaysBoth) {
    const FluidCase truth = testing::workedCaseInputs();
    FluidCase start = truth;
    start.plusMolecularWeight = 240.0f;
    const ParsedTests parsed =
        parseSeparatorTests(testing::testsMadeBy(truth, {testing::workedStages(500.0f)}));
    FitRequest request;
    request.mwMax = 200.0f;
    const FitResult result = fitHeptanesPlus(start, parsed.tests, request);
    ASSERT_TRUE(result.found);
    EXPECT_THAT(result.fitted.plusMolecularWeight, SameFloat(200.0f));
    EXPECT_TRUE(result.molecularWeightAtBound);
    EXPECT_GT(result.objectiveAfter, 0.0);
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0],
              "the fitted heptanes-plus molecular weight, 200 lb/lb-mole, lies at the highest the "
              "search takes: the best molecular weight may lie above it; widen the bounds");
    EXPECT_EQ(result.warnings[1].substr(0, 86),
              "the fit moves the heptanes-plus molecular weight by 16.7 %, from the case's 240 to "
              "200");
}

// A move of exactly a tenth of the case's molecular weight is not yet one to doubt: 160 to 176
// is 16 exactly, and so is a tenth of 160 in double.
TEST(FitWarnings, AMoveOfATenthIsNotFarAndOneTenthOfAUnitMoreIs) {
    FluidCase start = testing::workedCaseInputs();
    start.plusMolecularWeight = 160.0f;
    const ParsedTests parsed = parseSeparatorTests(
        testing::testsMadeBy(testing::workedCaseInputs(), {testing::workedStages(500.0f)}));
    const auto movedFar = [&](float fitted) {
        FitRequest request;
        request.mwMin = fitted;
        request.mwMax = fitted;
        const FitResult result = fitHeptanesPlus(start, parsed.tests, request);
        EXPECT_THAT(result.fitted.plusMolecularWeight, SameFloat(fitted));
        return std::any_of(result.warnings.begin(), result.warnings.end(), [](const auto& w) {
            return w.starts_with("the fit moves the heptanes-plus molecular weight by ");
        });
    };
    EXPECT_FALSE(movedFar(176.0f));
    EXPECT_TRUE(movedFar(176.1f));
    EXPECT_FALSE(movedFar(144.0f));
    EXPECT_TRUE(movedFar(143.9f));
}

TEST(FitRequests, BoundsThatLeaveNothingToSearchAreRefused) {
    const FluidCase fluid = testing::workedCaseInputs();
    const ParsedTests parsed =
        parseSeparatorTests(testing::testsMadeBy(fluid, {testing::workedStages(500.0f)}));
    // A refused fit has searched nothing: it reports no candidate and no train.
    const auto problem = [&](const FitRequest& request) {
        const FitResult result = fitHeptanesPlus(fluid, parsed.tests, request);
        EXPECT_EQ(result.candidates, 0);
        EXPECT_EQ(result.trains, 0);
        return result.error;
    };
    FitRequest between;
    between.mwMin = 218.01f;
    between.mwMax = 218.09f;
    EXPECT_EQ(problem(between),
              "no molecular weights lie from 218.01 to 218.09 lb/lb-mole on whole tenths: widen "
              "the bounds");
    FitRequest gravityKept;
    gravityKept.sgMax = 0.9f;
    EXPECT_EQ(problem(gravityKept),
              "bounds of the specific gravity are given, but it is not fitted");
    std::vector<SeparatorTest> unweighed = parsed.tests;
    unweighed[0].gasOilRatioWeight = 0.0f;
    unweighed[0].oilFormationVolumeFactorWeight = 0.0f;
    unweighed[0].stockTankOilGravityWeight = 0.0f;
    unweighed[0].separatorGasGravityWeight = 0.0f;
    unweighed[0].stageGasOilRatioWeight.fill(0.0f);
    EXPECT_EQ(fitHeptanesPlus(fluid, unweighed, {}).error,
              "no test has a measured figure of weight above 0: there is nothing to fit");
}

// A stage's column is named with its number as written, 1 to 10, and given once: a sign or a
// leading zero named another column of the same stage, whose value replaced the first's.
TEST(FitTestsFile, AStagesColumnIsNamedWithItsNumberAsWritten) {
    const std::string stages = "stage_1_pressure,stage_1_temperature,";
    const std::string digits =
        "a stage is numbered 1 to 10 in digits alone, as in stage_2_pressure";
    const struct {
        std::string column;
        std::string problem;
    } cases[] = {
        {"stage_-1_pressure", "line 1, column 3 (stage_-1_pressure): " + digits},
        {"stage_-0_gas_oil_ratio", "line 1, column 3 (stage_-0_gas_oil_ratio): " + digits},
        {"stage_+1_temperature", "line 1, column 3 (stage_+1_temperature): " + digits},
        {"stage_1e0_gas_oil_ratio", "line 1, column 3 (stage_1e0_gas_oil_ratio): " + digits},
        {"stage_11_gas_oil_ratio",
         "line 1, column 3 (stage_11_gas_oil_ratio): a test has at most 10 stages"},
        {"stage_1_pressure",
         "line 1, column 3 (stage_1_pressure): the column is given twice, "
         "first as column 1"},
    };
    for (const auto& [column, problem] : cases) {
        SCOPED_TRACE(column);
        const std::string error = parseSeparatorTests(stages + column + "\n500,75,1\n").error;
        EXPECT_EQ(error.substr(0, problem.size()), problem);
    }
    for (const char* zero : {"stage_01_pressure", "stage_0_pressure"}) {
        EXPECT_NE(parseSeparatorTests(stages + zero + "\n500,75,1\n").error.find("is no column"),
                  std::string::npos)
            << zero;
    }
}

// A message quotes at most 200 bytes of a cell, and never half a character: a line may run to
// megabytes, and its message is read by a person.
TEST(FitTestsFile, AMessageQuotesALongCellCut) {
    const std::string stages = "stage_1_pressure,stage_1_temperature,";
    const std::string name(1 << 20, 'x');
    const std::string cut = std::string(200, 'x') + "...";
    EXPECT_EQ(parseSeparatorTests(stages + name + "\n500,75,1\n").error,
              "line 1, column 3 (" + cut + "): '" + cut
                  + "' is no column of a test: the columns are stage_N_pressure and "
                    "stage_N_temperature, the measured figures oil_formation_volume_factor, "
                    "stock_tank_oil_gravity, gas_oil_ratio, separator_gas_gravity and "
                    "stage_N_gas_oil_ratio, and weight_ before a figure's name");
    // "\u00e9" takes bytes 200 and 201: the cut stops before it.
    const std::string accented = std::string(199, '7') + "\u00e9";
    EXPECT_EQ(parseSeparatorTests(stages + "gas_oil_ratio\n500," + accented + ",800\n").error,
              "line 2, column 2 (stage_1_temperature): '" + std::string(199, '7')
                  + "...' is not a number");
    // 201 bytes that read as -500.
    std::string cold(201, '0');
    cold.front() = '-';
    cold.replace(198, 3, "500");
    EXPECT_EQ(parseSeparatorTests(stages + "gas_oil_ratio\n500," + cold + ",800\n").error,
              "line 2, column 2 (stage_1_temperature): '" + cold.substr(0, 200)
                  + "...' is not a temperature above absolute zero, -459.67 deg F");
}

// Every field of a case back from its answers, the example cases' and one whose shortest
// decimal the reader would take for a neighbour, which the double's digits carry instead.
TEST(CaseAnswers, ReadBackToEveryBit) {
    std::vector<FluidCase> cases;
    for (const char* name : {"worked", "volatile_oil", "heavy_oil", "ten_stage"}) {
        cases.push_back(readCaseFile(std::string(SEPFLASH_EXAMPLES_DIR "/") + name + ".case"));
    }
    FluidCase near = testing::workedCaseInputs();
    near.feedComposition[1] = 7.038531e-26f;
    cases.push_back(near);
    for (const FluidCase& fluid : cases) {
        const FluidCase back = readCase(answersOfCase(fluid));
        EXPECT_TRUE(testing::sameBits(back, fluid)) << answersOfCase(fluid);
    }
    const std::string answers = answersOfCase(near);
    const std::size_t second = answers.find('\n') + 1;
    EXPECT_NE(answers.substr(second, answers.find('\n', second) - second),
              shortestDecimal(near.feedComposition[1]));
}

}  // namespace
}  // namespace sepflash
