// The command line: what each option takes, and a bad command line refused with a message that
// names the problem, exit status 2, nothing on standard output and no file touched; among
// them the problems found only once the case is read (the stage, the defaults of the range).

#include "sweep/sweep_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/same_float.hpp"
#include "sweep/pressure_range.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

ParsedOptions parse(const std::vector<std::string_view>& arguments) {
    return parseSweepOptions(arguments);
}

TEST(SweepOptions, DefaultsAndBothValueForms) {
    const ParsedOptions none = parse({});
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(none.options.stage, 1);
    EXPECT_EQ(none.options.points, 41);
    EXPECT_FALSE(none.options.from.has_value());
    EXPECT_FALSE(none.options.to.has_value());
    EXPECT_EQ(none.options.casePath, "");

    const ParsedOptions all = parse({"--stage", "2", "--from=20", "--to", "1E3", "--points=2",
                                     "--case", "a.case", "--csv=t.csv", "--svg", "p.svg"});
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.options.stage, 2);
    EXPECT_THAT(*all.options.from, SameFloat(20.0f));
    EXPECT_THAT(*all.options.to, SameFloat(1000.0f));
    EXPECT_EQ(all.options.points, 2);
    EXPECT_EQ(all.options.casePath, "a.case");
    EXPECT_EQ(all.options.csvPath, "t.csv");
    EXPECT_EQ(all.options.svgPath, "p.svg");

    // --help ends the reading: what follows is not judged.
    EXPECT_TRUE(parse({"--help", "--bogus"}).options.help);
}

// Pressures are read as the case's answers are, so --from 14.7 is the very float of the answer
// 14.7, which the sweep then meets exactly.
TEST(SweepOptions, PressuresReadAsAnswers) {
    const ParsedOptions parsed = parse({"--from", "14.7", "--to", "2.5D2"});
    EXPECT_THAT(*parsed.options.from, SameFloat(testing::workedCase().stagePressure[1]));
    EXPECT_THAT(*parsed.options.to, SameFloat(250.0f));
}

struct Refused {
    std::vector<std::string> arguments;
    std::string message;
};

using RefusedCommandLine = testing::ScratchDirectory;

TEST_F(RefusedCommandLine, OneLineNamingTheProblemExitTwoAndNoFileTouched) {
    const Refused cases[] = {
        {{"--stages", "2"}, "unknown option '--stages'"},
        {{"-s"}, "unknown option '-s'"},
        {{"worked.case"}, "--case 'worked.case' cannot be read: No such file or directory"},
        {{"a.case", "b.case"}, "more than one case file"},
        {{"--case", "a.case", "b.case"}, "more than one case file"},
        {{"--stage"}, "--stage needs a value"},
        {{"--stage", "1", "--stage", "2"}, "--stage is given twice"},
        {{"--stage", "one"}, "--stage: 'one' is not a stage number"},
        {{"--stage", "1.0"}, "--stage: '1.0' is not a stage number"},
        {{"--stage", "0"}, "--stage 0 is out of range 1 to 10"},
        {{"--stage", "11"}, "--stage 11 is out of range 1 to 10"},
        {{"--points", "1"}, "--points 1 is out of range 2 to 100000"},
        {{"--points", "100001"}, "--points 100001 is out of range 2 to 100000"},
        {{"--points", "99999999999"}, "--points: '99999999999' is not a number of points"},
        {{"--points="}, "--points: '' is not a number of points"},
        {{"--from", "abc"}, "--from: 'abc' is not a pressure"},
        {{"--to", "1,5"}, "--to: '1,5' is not a pressure"},
        {{"--from", "0"}, "--from 0 is not a positive pressure"},
        {{"--to", "-20"}, "--to -20 is not a positive pressure"},
        {{"--from", "1000", "--to", "20"}, "--from 1000 is not below --to 20: the range is empty"},
        {{"--from", "500", "--to", "500.0"},
         "--from 500 is not below --to 500.0: the range is empty"},
        {{"--csv", "x", "--svg", "x"}, "--csv and --svg name the same file 'x'"},
        {{"--svg="}, "--svg needs a file name"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--case", "missing.case"},
         "--case 'missing.case' cannot be read: No such file or directory"},
        {{"--case", "."}, "--case '.' cannot be read: Is a directory"},
        // Judged once the case is read: it has two stages, the first at 500 psia.
        {{"--stage", "3"}, "--stage 3 is outside the case's 2 stages"},
        {{"--to", "100"}, "the range from 125 psia to 100 psia is empty: give --from"},
        {{"--from", "2500"},
         "the range from 2500 psia to 2000 psia is empty: give a --to above --from"},
    };
    for (const Refused& c : cases) {
        // Files to be left alone, unless the case is about them.
        std::vector<std::string> arguments = c.arguments;
        if (std::none_of(arguments.begin(), arguments.end(), [](const std::string& a) {
                return a.starts_with("--csv") || a.starts_with("--svg");
            })) {
            arguments.insert(arguments.begin(), {"--csv", "t.csv", "--svg", "p.svg"});
        }
        SCOPED_TRACE(c.message);
        const testing::ToolRun run = testing::runTool(arguments, testing::workedCaseText());
        EXPECT_EQ(run.status, kSweepUsage);
        EXPECT_EQ(run.err, "sepflash-sweep: " + c.message + " (see --help)\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(testing::entriesOf(directory()).empty());
    }
}

TEST_F(RefusedCommandLine, ACaseWithoutStagesHasNoStageToSweep) {
    std::string answers = testing::oneStageCaseText();
    answers.replace(answers.find("\n1\n500\n75\n"), 10, "\n0\n");
    const testing::ToolRun run = testing::runTool({"--from", "20", "--to", "30"}, answers);
    EXPECT_EQ(run.status, kSweepUsage);
    EXPECT_EQ(run.err,
              "sepflash-sweep: the case has no separator stage to sweep (number of separators 0)"
              " (see --help)\n");
}

TEST(SweepOptions, HelpGoesToStandardOutputWithExitZero) {
    const testing::ToolRun run = testing::runTool({"--help"}, "");
    EXPECT_EQ(run.status, kSweepDone);
    EXPECT_EQ(run.out, sweepUsage());
    EXPECT_EQ(run.err, "");
    for (std::string_view option :
         {"--case", "--stage", "--from", "--to", "--points", "--csv", "--svg", "--help"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(SweepOptions, VersionAndShortHelp) {
    const testing::ToolRun version = testing::runTool({"--version"}, "");
    EXPECT_EQ(version.status, kSweepDone);
    EXPECT_TRUE(version.out.starts_with("sepflash-sweep 1.")) << version.out;
    EXPECT_EQ(testing::runTool({"-h"}, "").out, sweepUsage());
}

// The optimum is never offered without a word where it cannot be trusted.
TEST(SweepWarnings, AnOptimumThatCannotBeTrustedIsSaidToBeSo) {
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        std::string warning;  // a line the error stream must hold, without the prefix
    };
    // A volatile fluid whose formation volume factor, above 9 bbl/STB, is no black oil's.
    const std::string volatileFluid =
        "0\n0.00083\n0\n0.6425\n0.07916\n0.06049\n0.01564\n0.02872\n0.01233\n0.01702\n"
        "0.01403\n0.12928\n0.8389\n126\n2\n90.46\n54\n84.4\n100.35\n6028\n273\n14.73\n60\n";
    const Row rows[] = {
        {"the last stage swept",
         {"--stage", "2", "--from", "14.7", "--to", "120", "--points", "8"},
         testing::workedCaseText(),
         "stage 2 is the last stage: its liquid is taken as the stock tank oil as it stands"},
        {"an optimum at the end of the range",
         {"--stage", "1", "--from", "20", "--to", "100", "--points", "5"},
         testing::workedCaseText(),
         "the highest stock tank oil gravity lies at the end of the range, 100 psia: widen the "
         "range"},
        {"an optimum with a result outside the method",
         {"--stage", "1", "--from", "85", "--to", "400", "--points", "5"},
         volatileFluid,
         "the highest stock tank oil gravity, at "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const testing::ToolRun run = testing::runTool(row.arguments, row.input);
        EXPECT_EQ(run.status, kSweepDone);
        EXPECT_NE(("\n" + run.err).find("\nsepflash-sweep: warning: " + row.warning),
                  std::string::npos)
            << run.err;
        std::vector<std::string> quiet = row.arguments;
        quiet.emplace_back("-q");
        const testing::ToolRun silent = testing::runTool(quiet, row.input);
        EXPECT_EQ(silent.err, "");
        EXPECT_EQ(silent.out, run.out);
    }
    const testing::ToolRun doubtful = testing::runTool(
        {"--stage", "1", "--from", "85", "--to", "400", "--points", "5"}, volatileFluid);
    EXPECT_NE(doubtful.out.find("  (not to be trusted: the oil formation volume factor"),
              std::string::npos)
        << doubtful.out;
}

}  // namespace
}  // namespace sepflash
