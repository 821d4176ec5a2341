// sepflash-fit as a whole run: the worked case's heptanes plus back from tests the program made,
// with the tuned case and the CSV written; a malformed tests file or command line refused with
// the line and column (the option) at fault and no file written; a fit with no train computed
// failing without a file.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "support/same_float.hpp"
#include "support/worked_case.hpp"
#include "tests/fit/fit_fixture.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// The worked case with heptanes plus of 240 rather than 218.
std::string startCaseText() {
    // Only the molecular weight is moved. The specific gravity keeps the worked value, so a fit of
    // the weight alone can land on the worked case exactly.
    FluidCase start = testing::workedCaseInputs();
    start.plusMolecularWeight = 240.0f;
    return answersOfCase(start);
}

// The tests name their files relative to the current directory, and expectNoFileWritten compares
// everything that directory holds. Each test therefore needs a directory that starts empty, with
// start.case the one file put there before its body runs.
class FitTool : public testing::ScratchDirectory {
protected:
    // The base's set-up has to come first: start.case is written under a relative name and must
    // land in the scratch directory.
    void SetUp() override {
        ScratchDirectory::SetUp();
        testing::writeBytes("start.case", startCaseText());
    }

    // Runs the tool on start.case and tests.csv, asking for both files.
    testing::FitRun fit(const std::string& tests, std::vector<std::string> more = {}) {
        // tests.csv is written anew on each call, so a test may call this in a loop with different
        // contents.
        testing::writeBytes("tests.csv", tests);
        // Both output files are asked for even in runs that are expected to fail. Without these
        // options a check that no file was written would prove nothing.
        std::vector<std::string> arguments = {"--write-case", "tuned.case", "--csv", "fit.csv"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        // The two operands go last and in this order, the case before the tests, after any options
        // the caller adds.
        arguments.push_back("start.case");
        arguments.push_back("tests.csv");
        return testing::runFit(arguments);
    }

    // The whole set of names is compared, so a leftover under any other name fails as well as
    // tuned.case or fit.csv would. Both inputs must be present, so this holds only once tests.csv
    // has been written.
    void expectNoFileWritten() const {
        EXPECT_EQ(testing::entriesOf("."), (std::set<std::string>{"start.case", "tests.csv"}));
    }
};

TEST_F(FitTool, TheWorkedCaseComesBackFromItsTestsAndIsWrittenWithThem) {
    // The measured figures are computed from the worked case itself, so the search has an exact
    // answer to find: it starts at 240 and must return to 218.
    const FluidCase truth = testing::workedCaseInputs();
    const testing::FitRun run = fit(testing::testsMadeBy(
        truth, {testing::workedStages(500.0f), testing::workedStages(100.0f)}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each two-stage test gives six figures, the four of the whole train and a gas-oil ratio for
    // each stage, hence 12. The bounds 120 and 480 are half and twice the starting 240.
    EXPECT_TRUE(run.out.starts_with(
        "Heptanes plus fitted to 2 tests, 12 measured figures: molecular weight from 120 to 480 "
        "lb/lb-mole;"))
        << run.out;
    // The heads of the case's and the fit's columns stand over their values.
    EXPECT_NE(run.out.find(" trains\n\n                         The case       Fitted\n"
                           "  Molecular weight            240          218   lb/lb-mole\n"),
              std::string::npos)
        << run.out;

    const FluidCase tuned = readCaseFile("tuned.case");
    // Equal bits show that the fitted value survives being written and read back; the comparison
    // of bytes that follows also holds the layout of the file to that of answersOfCase.
    EXPECT_TRUE(testing::sameBits(tuned, truth));
    EXPECT_EQ(testing::readBytes("tuned.case"), answersOfCase(truth));
    // The CSV: the heptanes plus and the objective, then every figure, fitted to residual 0.
    const std::string csv = testing::readBytes("fit.csv");
    std::vector<std::string> records;
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        // This must be a fatal assertion. With no line ending left, end + 2 would wrap round to 1
        // and the loop would never finish. It also requires the last record to end in CR LF.
        ASSERT_NE(end, std::string::npos);
        records.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    // The header, then the two properties and the objective, then one record for each measured
    // figure.
    ASSERT_EQ(records.size(), 1u + 3u + 12u);
    EXPECT_EQ(records[0],
              "test,line,figure,weight,measured,before,after,residual_before,residual_after");
    // The columns that belong to a measured figure stay empty here: test, line, weight, measured
    // and both residuals. Only before and after are filled.
    EXPECT_EQ(records[1], ",,plus_molecular_weight,,,240,218,,");
    // Without --sg the gravity is not fitted, so it is the same before and after.
    EXPECT_EQ(records[2], ",,plus_specific_gravity,,,0.8515,0.8515,,");
    EXPECT_TRUE(records[3].starts_with(",,objective,,,0.0")) << records[3];
    EXPECT_TRUE(records[3].ends_with(",0,,")) << records[3];
    for (std::size_t i = 4; i < records.size(); ++i) {
        // The last column is residual_after. Asking for ",0" means exactly zero: a small remainder
        // such as 0.0000001 would fail.
        EXPECT_TRUE(records[i].ends_with(",0")) << records[i];
    }
    EXPECT_TRUE(records[4].starts_with("1,2,oil_formation_volume_factor,1,1.4661864,"));
    EXPECT_TRUE(records.back().starts_with("2,3,stage_2_gas_oil_ratio,1,"));
}

// One job is the search of the coarse grid on this thread alone; --sg adds the gravity's range
// to the title.
TEST_F(FitTool, OneJobFitsAsManyDoAndTheGravityRangeIsTitled) {
    const std::string tests =
        testing::testsMadeBy(testing::workedCaseInputs(),
                             {testing::workedStages(500.0f), testing::workedStages(100.0f)});
    const testing::FitRun many = fit(tests, {"-j", "4"});
    ASSERT_EQ(many.status, 0) << many.err;
    // The files of the run before are still there, so this run must also succeed over an existing
    // tuned.case and fit.csv.
    const testing::FitRun one = fit(tests, {"-j", "1"});
    EXPECT_EQ(one.status, 0) << one.err;
    // The whole report is compared, so nothing printed in it may depend on the number of jobs.
    EXPECT_EQ(one.out, many.out);
    const testing::FitRun gravity = fit(tests, {"-j", "1", "--sg"});
    EXPECT_EQ(gravity.status, 0) << gravity.err;
    EXPECT_NE(gravity.out.find(" lb/lb-mole, specific gravity from 0.6 to 1.2; "),
              std::string::npos)
        << gravity.out;
}

TEST_F(FitTool, AMalformedTestsFileNamesTheLineAndColumnAndWritesNothing) {
    // These two columns begin most of the headers below, so the first column a row adds is column
    // 3 in its message.
    const std::string stages = "stage_1_pressure,stage_1_temperature,";
    const struct {
        std::string tests;
        std::string problem;
    } cases[] = {
        {"", "line 1: the file is empty: it needs a header line naming its columns"},
        {stages + "gor\n500,75,800\n",
         "line 1, column 3 (gor): 'gor' is no column of a test: the columns are "
         "stage_N_pressure and stage_N_temperature, the measured figures "
         "oil_formation_volume_factor, stock_tank_oil_gravity, gas_oil_ratio, "
         "separator_gas_gravity and stage_N_gas_oil_ratio, and weight_ before a figure's name"},
        {stages + "gas_oil_ratio,gas_oil_ratio\n500,75,800,800\n",
         "line 1, column 4 (gas_oil_ratio): the column is given twice, first as column 3"},
        {stages + "weight_gas_oil_ratio\n500,75,1\n",
         "line 1, column 3 (weight_gas_oil_ratio): there is no column gas_oil_ratio for it to "
         "weigh"},
        {"stage_1_pressure,gas_oil_ratio\n500,800\n",
         "line 1, column 1 (stage_1_pressure): there is no column stage_1_temperature beside it"},
        {stages + "gas_oil_ratio\n500,75,800\n500,7O,800\n",
         "line 3, column 2 (stage_1_temperature): '7O' is not a number"},
        {stages + "stage_2_pressure,stage_2_temperature,gas_oil_ratio\n500,75,14.7,,800\n",
         "line 2, column 4 (stage_2_temperature): stage 2 has a pressure but no temperature"},
        {stages
             + "stage_2_pressure,stage_2_temperature,stage_3_pressure,stage_3_temperature,"
               "gas_oil_ratio\n500,75,,,14.7,60,800\n",
         "line 2, column 3 (stage_2_pressure): stage 2 is empty but stage 3 is given: a test's "
         "stages run from 1 without a gap"},
        {stages + "gas_oil_ratio\n,,800\n",
         "line 2, column 1 (stage_1_pressure): the test has no stage: stage_1_pressure and "
         "stage_1_temperature are empty"},
        {stages + "gas_oil_ratio,stock_tank_oil_gravity\n500,75,,\n14.7,60,,\n",
         "line 1, column 3 (gas_oil_ratio): no test has a measured figure: every cell of the "
         "figures is empty"},
        {stages + "gas_oil_ratio,weight_gas_oil_ratio\n500,75,800,-1\n",
         "line 2, column 4 (weight_gas_oil_ratio): '-1' is a negative weight: a weight is 0 or "
         "more"},
        {stages + "gas_oil_ratio\n500,75,0\n",
         "line 2, column 3 (gas_oil_ratio): a measured figure of 0 has no relative residual: "
         "leave the cell empty where nothing was measured"},
        {stages + "stage_2_pressure,stage_2_temperature,stage_2_gas_oil_ratio\n500,75,,,300\n",
         "line 2, column 5 (stage_2_gas_oil_ratio): a gas-oil ratio of stage 2, but the test has "
         "1 stage"},
        {stages + "gas_oil_ratio\n500,75\n",
         "line 2, column 3 (gas_oil_ratio): the row has 2 fields where the header has 3"},
        // Blank lines are passed over, and counted.
        {stages + "gas_oil_ratio\n\n500,75,800\n\n500,75,\"80\"0\n",
         "line 5, column 3 (gas_oil_ratio): text follows the closing double quote"},
        {stages + "gas_oil_ratio\r\n500,75,\"800\r\n",
         "line 2, column 3 (gas_oil_ratio): a quoted field is not closed"},
    };
    for (const auto& [tests, problem] : cases) {
        const testing::FitRun run = fit(tests);
        // Status 2 is for input that is refused; a fit that was tried and failed gives 1, as the
        // last test shows.
        EXPECT_EQ(run.status, 2) << tests;
        // The whole error text is compared, so one problem is reported and nothing after it.
        EXPECT_EQ(run.err, "sepflash-fit: 'tests.csv', " + problem + "\n") << tests;
        EXPECT_EQ(run.out, "");
        // The rows share one directory, so a file left by one row would fail the later rows too.
        expectNoFileWritten();
    }
}

TEST_F(FitTool, ABadCommandLineIsRefusedBeforeAnythingIsRead) {
    // The tests file is a good one, which leaves the options as the only thing at fault.
    const std::string tests =
        testing::testsMadeBy(testing::workedCaseInputs(), {testing::workedStages(500.0f)});
    const struct {
        std::vector<std::string> options;
        std::string problem;
    } cases[] = {
        {{"--sg-min", "0.7"}, "--sg-min bounds the specific gravity, which only --sg fits"},
        {{"--mw-min", "300", "--mw-max", "200"}, "--mw-min 300 is not below --mw-max 200"},
        {{"--mw-max", "-5"}, "--mw-max -5 is not above 0"},
        // Above 0 but below the lattice's first step, where it would quietly have started.
        {{"--mw-min", "1e-30"},
         "the lowest molecular weight 1e-30 is below the 0.1 the search starts from"},
        {{"--sg", "--sg-min", "0.0001"},
         "the lowest specific gravity 0.0001 is below the 0.001 the search starts from"},
        {{"--mw-min", "abc"}, "--mw-min: 'abc' is not a number"},
        {{"-j", "0"}, "-j needs a number of jobs from 1 to 1024, not '0'"},
        {{"--write-case", "tests.csv"},
         "--write-case 'tests.csv' is the same file as the tests 'tests.csv'"},
        // Judged against the case: no tenth between the bounds.
        {{"--mw-min", "218.01", "--mw-max", "218.09"},
         "no molecular weights lie from 218.01 to 218.09 lb/lb-mole on whole tenths: widen the "
         "bounds"},
    };
    for (const auto& [options, problem] : cases) {
        // One row names tests.csv as its output, so the good contents are put back before each
        // run.
        testing::writeBytes("tests.csv", tests);
        // The arguments are built here rather than by fit(), which adds a --write-case of its own
        // and would give that option twice in the row that tests it.
        std::vector<std::string> arguments = options;
        arguments.push_back("start.case");
        arguments.push_back("tests.csv");
        const testing::FitRun run = testing::runFit(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "sepflash-fit: " + problem + " (see --help)\n");
        EXPECT_EQ(run.out, "");
        expectNoFileWritten();
    }
    // tests.csv is still in the directory here, but it has to be named to be used.
    EXPECT_EQ(testing::runFit({"start.case"}).err,
              "sepflash-fit: no tests: give TESTS after CASE (see --help)\n");
}

// At 4000 psia nothing of the worked fluid vaporises, whatever its heptanes plus.
TEST_F(FitTool, WhenNoTrainOfTheSearchIsComputedNothingIsWritten) {
    // The file is well formed and passes the reader, so the failure comes from the computation and
    // the status is 1, not 2.
    const testing::FitRun run =
        fit("stage_1_pressure,stage_1_temperature,gas_oil_ratio\n4000,220,800\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("trains of the search met a fault and were counted as worst"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no candidate of the search had every test's train computed"),
              std::string::npos);
    // The case's objective is a fault; the fit's, of nothing found, is no number at all.
    EXPECT_NE(run.out.find("\n  Objective                 fault            -\n"), std::string::npos)
        << run.out;
    // Unlike a refused input, this run still prints its report, but neither of the files that
    // fit() asks for may appear.
    expectNoFileWritten();
}

}  // namespace
}  // namespace sepflash
