// The command line: what each option takes, and a bad command line refused with a message that
// names the problem, exit status 2, nothing on standard output and no file touched; among
// them the problems found only once the case is read (the stage, the defaults of the range).

#include "sweep/sweep_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>
#include "support/same_float.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::SameFloat;

// Runs the parser alone: no case is read, so a problem that depends on the case, such as a stage
// the case lacks, does not show in `error` here. Those problems need a whole run through
// `testing::runTool`, as in the table of refusals below. The arguments are views, and the calls in
// this file pass string literals, whose text outlives the returned `ParsedOptions`.
ParsedOptions parse(const std::vector<std::string_view>& arguments) {
    return parseSweepOptions(arguments);
}

TEST(SweepOptions, DefaultsAndBothValueForms) {
    const ParsedOptions none = parse({});
    EXPECT_EQ(none.error, "");
    // An assertion that stops the test, because the lines after it index `stages[0]`, which would
    // be undefined on an empty vector. The other checks can fail and let the test go on.
    ASSERT_EQ(none.options.stages.size(), 1u);
    EXPECT_EQ(none.options.stages[0].stage, 1);
    EXPECT_EQ(none.options.stages[0].points, 41);
    // The parser leaves a range end that was not given empty rather than filling it in, since the
    // default hangs on the case. The refusals below show the result for the worked case: its first
    // stage runs at 500 psia, and the default range is 125 to 2000 psia, a quarter of that
    // pressure to four times it.
    EXPECT_FALSE(none.options.stages[0].from.has_value());
    EXPECT_FALSE(none.options.stages[0].to.has_value());
    EXPECT_EQ(none.options.casePath, "");
    // Zero can only mean that no number of jobs was given, because `-j 0` is refused: the option
    // takes 1 to 1024.
    EXPECT_EQ(none.options.jobs, 0u);
    EXPECT_FALSE(none.options.optimize);

    // The top values of each range, and a range option before the one --stage.
    const ParsedOptions all =
        parse({"--from=20", "--stage", "10", "--to", "1E3", "--points=100000", "--case", "a.case",
               "--csv=t.csv", "--svg", "p.svg", "-j", "1024"});
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.options.stages.size(), 1u);
    const StageSweep& stage = all.options.stages[0];
    EXPECT_EQ(stage.stage, 10);
    EXPECT_THAT(*stage.from, SameFloat(20.0f));
    // The exponent form is accepted, so `1E3` arrives as 1000. Dereferencing the optional needs
    // the value to be there, which the command line above ensures by giving both ends.
    EXPECT_THAT(*stage.to, SameFloat(1000.0f));
    EXPECT_EQ(stage.points, 100000);
    EXPECT_EQ(all.options.casePath, "a.case");
    EXPECT_EQ(all.options.csvPath, "t.csv");
    EXPECT_EQ(all.options.svgPath, "p.svg");
    EXPECT_EQ(all.options.jobs, 1024u);
    // The lowest number of jobs allowed, in the long spelling joined by an equals sign; the
    // highest, 1024, is covered above with `-j` and a separate value.
    EXPECT_EQ(parse({"--jobs=1"}).options.jobs, 1u);
    // After --, a name that starts with a dash is the case file.
    EXPECT_EQ(parse({"--stage", "1", "--", "-odd.case"}).options.casePath, "-odd.case");
    // Following `--`, even the spelling of a real option is a plain operand, so no CSV path is set
    // and `--csv` does not ask for a value.
    EXPECT_EQ(parse({"--", "--csv"}).options.csvPath, "");

    // --help ends the reading: what follows is not judged, what came before was.
    EXPECT_TRUE(parse({"--help", "--bogus"}).options.common.help);
    // A `--points 0` would be refused as out of range if it were read, so help being set here
    // shows that reading stopped at `--help`, after a valid `--stage` and `--csv`.
    EXPECT_TRUE(
        parse({"--stage", "2", "--csv", "t.csv", "--help", "--points", "0"}).options.common.help);
    // The same two options in the other order: the bad value is met first, so its message is what
    // comes back.
    EXPECT_EQ(parse({"--points", "0", "--help"}).error, "--points 0 is out of range 2 to 100000");
    // A bad stage number ends it too: the problem reported is the first.
    EXPECT_EQ(parse({"--stage", "0", "--bogus"}).error, "--stage 0 is out of range 1 to 10");
}

TEST(SweepOptions, EachRangeBelongsToTheStageBeforeIt) {
    // The stages keep the order of the command line and are not sorted by number: stage 2 is given
    // first and becomes `stages[0]`, the outer one. Each range option applies to the latest
    // `--stage` before it, so 30 and 28 go to stage 2, and 1500 and 25 to stage 1, a grid of 28 x
    // 25 = 700 points.
    const ParsedOptions grid = parse({"--stage", "2", "--from", "30", "--points", "28", "--stage",
                                      "1", "--to", "1500", "--points", "25"});
    EXPECT_EQ(grid.error, "");
    ASSERT_EQ(grid.options.stages.size(), 2u);
    const StageSweep& outer = grid.options.stages[0];
    const StageSweep& inner = grid.options.stages[1];
    EXPECT_EQ(outer.stage, 2);
    EXPECT_THAT(*outer.from, SameFloat(30.0f));
    // The `--to 1500` given later belongs to stage 1 and must not leak back into stage 2, whose
    // upper end stays open for the default.
    EXPECT_FALSE(outer.to.has_value());
    EXPECT_EQ(outer.points, 28);
    EXPECT_EQ(inner.stage, 1);
    EXPECT_FALSE(inner.from.has_value());
    EXPECT_THAT(*inner.to, SameFloat(1500.0f));
    EXPECT_EQ(inner.points, 25);
    // The largest grid there may be.
    EXPECT_EQ(parse({"--stage", "1", "--points", "1000", "--stage", "2", "--points", "1000"}).error,
              "");
}

TEST(SweepOptions, OptimizeVariesTheStagesGivenOrAllButTheLast) {
    // No `--stage` is given, and the list stays empty, unlike a plain sweep, where the parser puts
    // in stage 1. The parser cannot name the stages itself, because which one is last is known
    // only from the case.
    const ParsedOptions all =
        parse({"--optimize", "--objective", "fvf", "--min", "20", "--max=3e3"});
    EXPECT_EQ(all.error, "");
    EXPECT_TRUE(all.options.optimize);
    EXPECT_TRUE(all.options.stages.empty());
    EXPECT_EQ(all.options.objective, Objective::lowestFormationVolumeFactor);
    EXPECT_THAT(*all.options.lowest, SameFloat(20.0f));
    EXPECT_THAT(*all.options.highest, SameFloat(3000.0f));

    // The `--stage` comes before `--optimize` here, so the parser must not settle what a stage
    // means until it has read the whole line. Stage 3 passes at this point, being within 1 to 10;
    // the worked case, with two stages, would refuse it later.
    const ParsedOptions named = parse({"--stage", "3", "--optimize", "--objective=api"});
    EXPECT_EQ(named.error, "");
    ASSERT_EQ(named.options.stages.size(), 1u);
    EXPECT_EQ(named.options.stages[0].stage, 3);
    EXPECT_EQ(named.options.objective, Objective::highestGravity);
    // Left empty like the ends of a sweep's range. The defaults come from the case, its standard
    // pressure below and its reservoir pressure above: 14.7 and 4000 psia for the worked case.
    EXPECT_FALSE(named.options.lowest.has_value());
}

// Pressures are read as the case's answers are, so --from 14.7 is the very float of the answer
// 14.7, which the sweep then meets exactly.
TEST(SweepOptions, PressuresReadAsAnswers) {
    // A `D` serves as an exponent letter just as `E` does, so `2.5D2` is 250.
    const ParsedOptions parsed = parse({"--from", "14.7", "--to", "2.5D2"});
    // The expected value is taken from a case that went through `readCase`, not from a literal, so
    // the check ties the two ways of reading together. The index counts from zero: entry 1 is the
    // second stage, at 14.7 psia.
    EXPECT_THAT(*parsed.options.stages[0].from, SameFloat(testing::workedCase().stagePressure[1]));
    EXPECT_THAT(*parsed.options.stages[0].to, SameFloat(250.0f));
}

// One row of the table: the arguments as typed, and the message without the program name before it
// and the hint at `--help` after it, which the test adds to each row.
struct Refused {
    std::vector<std::string> arguments;
    std::string message;
};

using RefusedCommandLine = testing::ScratchDirectory;

// The check for stray files looks in the fixture's scratch directory, so it relies on relative
// names such as `t.csv` resolving there.
TEST_F(RefusedCommandLine, OneLineNamingTheProblemExitTwoAndNoFileTouched) {
    // Messages from the parser quote a value as typed, such as `500.0`, while those made after the
    // case is read print the number, so `2E6` becomes 2000000. A new row that depends on the case
    // must fit the worked one: stage 1 at 500 psia and 75 deg F, stage 2 at 14.7 psia and 60 deg
    // F.
    const Refused cases[] = {
        {{"--stages", "2"}, "unknown option '--stages'"},
        {{"-s"}, "unknown option '-s'"},
        {{"worked.case"}, "--case 'worked.case' cannot be read: No such file or directory"},
        {{"a.case", "b.case"}, "more than one case file"},
        {{"--case", "a.case", "b.case"}, "more than one case file"},
        {{"--stage"}, "--stage needs a value"},
        {{"--stage", "1", "--stage", "1"},
         "--stage 1 is given twice: a grid sweeps two different stages"},
        {{"--stage", "1", "--stage", "2", "--stage", "3"},
         "--stage is given three times: a sweep varies one stage, a grid two"},
        {{"--points", "9", "--stage", "1", "--stage", "2"},
         "--points comes before the first --stage: with two stages, each --from, --to and "
         "--points follows the --stage it is for"},
        {{"--stage", "1", "--to", "9", "--to", "10"}, "--to is given twice"},
        {{"--to", "9", "--stage", "1", "--to", "10"}, "--to is given twice"},
        {{"--stage", "1", "--stage", "2", "--points", "5", "--points", "6"},
         "--points is given twice for stage 2"},
        {{"--stage", "1", "--stage", "2", "--from", "300", "--to", "30"},
         "--from 300 is not below --to 30 for stage 2: the range is empty"},
        {{"--stage", "1", "--points", "1001", "--stage", "2", "--points", "1000"},
         "a grid of 1001 x 1000 points is above the 1000000 points a grid may hold"},
        {{"--csv", "t.csv", "--csv", "u.csv"}, "--csv is given twice"},
        {{"-j", "0"}, "-j needs a number of jobs from 1 to 1024, not '0'"},
        {{"--jobs", "1025"}, "--jobs needs a number of jobs from 1 to 1024, not '1025'"},
        {{"-j", "two"}, "-j needs a number of jobs from 1 to 1024, not 'two'"},
        {{"--min", "20"}, "--min is an option of --optimize"},
        {{"--max", "20"}, "--max is an option of --optimize"},
        {{"--objective", "api"}, "--objective is an option of --optimize"},
        {{"--optimize", "--objective", "gor"}, "--objective: 'gor' is neither api nor fvf"},
        {{"--optimize=yes"}, "--optimize takes no value"},
        {{"--optimize", "--min", "600", "--max", "500"},
         "--min 600 is not below --max 500: there is no pressure to search"},
        {{"--optimize", "--min", "0"}, "--min 0 is not a positive pressure"},
        {{"--optimize", "--stage", "1", "--from", "20"},
         "--from is an option of a sweep: --optimize searches between --min and --max"},
        {{"--points", "20", "--optimize"},
         "--points is an option of a sweep: --optimize searches between --min and --max"},
        {{"--optimize", "--stage", "1", "--stage", "1"},
         "--stage 1 is given twice: a grid sweeps two different stages"},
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
        {{"--units", "kelvin"}, "--units: 'kelvin' is neither field nor metric"},
        {{"--vary", "volume"}, "--vary: 'volume' is neither pressure nor temperature"},
        {{"--optimize", "--max-tvp", "-1"}, "--max-tvp -1 is not a positive pressure"},
        {{"--max-tvp", "ten"}, "--max-tvp: 'ten' is not a pressure"},
        {{"--vary", "temperature", "--from", "-500"},
         "--from -500 is not a temperature above absolute zero, -459.67 deg F"},
        {{"--to", "x", "--vary", "temperature"}, "--to: 'x' is not a temperature"},
        {{"--max-temperature", "150"},
         "--max-temperature bounds the heating of --max-tvp or the range of --vary temperature: "
         "give one of them"},
        {{"--optimize", "--vary", "temperature", "--max-tvp", "10"},
         "--max-tvp heats the last stage of a search of pressures: it is not an option of "
         "--optimize with --vary temperature"},
        {{"--max-vl4", "10"}, "--max-vl4 is an option of --optimize"},
        {{"--optimize", "--max-vl4", "0"}, "--max-vl4 0 is not a positive pressure"},
        {{"--optimize", "--max-tvp", "10", "--max-vl4", "8"},
         "--max-tvp and --max-vl4 each heat the last stage to meet their limit: give one of them"},
        {{"--optimize", "--vary", "temperature", "--max-vl4", "10"},
         "--max-vl4 heats the last stage of a search of pressures: it is not an option of "
         "--optimize with --vary temperature"},
        {{"--optimize", "--max-temperature", "150"},
         "--max-temperature bounds the heating of --max-tvp or --max-vl4 or the range of --vary "
         "temperature: give one of them"},
        {{"--vl4=yes"}, "--vl4 takes no value"},
        {{"--svg", "p.svg", "--vl4"}, "--vl4 adds a column to the CSV: give --csv"},
        {{"--optimize", "--pb", "--svg", "p.svg"}, "--pb adds a column to the CSV: give --csv"},
        {{"--svg="}, "--svg needs a file name"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--case", "missing.case"},
         "--case 'missing.case' cannot be read: No such file or directory"},
        {{"--case", "."}, "--case '.' cannot be read: Is a directory"},
        // It opens, as a regular file of no size, but its first read fails.
        {{"--case", "/proc/self/mem"},
         "--case '/proc/self/mem' cannot be read: Input/output error"},
        // Judged once the case is read: it has two stages, the first at 500 psia.
        {{"--stage", "3"}, "--stage 3 is outside the case's 2 stages"},
        {{"--to", "100"}, "the range from 125 psia to 100 psia is empty: give --from"},
        {{"--from", "2500"},
         "the range from 2500 psia to 2000 psia is empty: give a --to above --from"},
        {{"--stage", "1", "--stage", "3"}, "--stage 3 is outside the case's 2 stages"},
        {{"--stage", "2", "--stage", "1", "--to", "100"},
         "the range of stage 1 from 125 psia to 100 psia is empty: give --from"},
        // And for --optimize: 14.7 psia standard, 4000 psia reservoir.
        {{"--optimize", "--stage", "2"},
         "--stage 2 is the case's last stage, which --optimize never varies: its liquid is taken "
         "as the stock tank oil as it stands"},
        {{"--optimize", "--stage", "3"}, "--stage 3 is outside the case's 2 stages"},
        {{"--optimize", "--min", "5000"},
         "--min 5000 psia is not below the default --max, the case's reservoir pressure of 4000 "
         "psia: give --max"},
        {{"--optimize", "--max", "10"},
         "--max 10 psia is not above the default --min, the case's standard pressure of 14.7 "
         "psia: give --min"},
        {{"--optimize", "--max", "2E6"},
         "--max 2000000 psia is above the 1000000 psia the search takes: give a lower --max"},
        // The last stage runs at 60 deg F: heating may start there, not below it.
        {{"--optimize", "--max-tvp", "10", "--max-temperature", "50"},
         "--max-temperature 50 deg F is below the last stage's own 60 deg F: the stage may be "
         "heated, not cooled"},
        {{"--vary", "temperature", "--stage", "2", "--max-temperature", "50"},
         "the range from 60 deg F to 50 deg F is empty: give --to, or a --max-temperature above "
         "--from"},
        {{"--optimize", "--min", "500.01", "--max", "500.09"},
         "no pressures of stage 1 lie between 500.01 and 500.09 psia on whole tenths of a psia, "
         "with the other stages as the case has them: widen --min and --max"},
    };
    for (const Refused& c : cases) {
        // Files to be left alone, unless the case is about them.
        std::vector<std::string> arguments = c.arguments;
        // Matches by prefix, so the joined form `--svg=` counts as well as the separate one. It
        // captures the vector by reference and therefore sees the arguments as they stand at the
        // time of the call, insertions included.
        const auto given = [&](std::string_view option) {
            return std::any_of(arguments.begin(), arguments.end(),
                               [&](const std::string& a) { return a.starts_with(option); });
        };
        // Output files are named so that the check for an empty directory has something to catch.
        // A row that names its own is left as it is: a further `--csv` would change its message to
        // "given twice", and the `--vl4` and `--pb` rows need `--csv` to be absent.
        if (!given("--csv") && !given("--svg")) {
            // Put in front, not at the end, because some rows end in an option that lacks its
            // value: for `--stage` alone, an appended `--csv` would follow as if it were that
            // value. With both insertions, `--stage 3` becomes `--svg p.svg --csv t.csv --stage
            // 3`.
            arguments.insert(arguments.begin(), {"--csv", "t.csv"});
            if (!given("--optimize")) {
                arguments.insert(arguments.begin(), {"--svg", "p.svg"});
            }
        }
        SCOPED_TRACE(c.message);
        // The worked case is offered on standard input to each row, including those refused before
        // any case is needed or that name a case file of their own.
        const testing::ToolRun run = testing::runTool(arguments, testing::workedCaseText());
        EXPECT_EQ(run.status, kSweepUsage);
        // The whole error stream is compared, so a second message or any extra line fails the row.
        EXPECT_EQ(run.err, "sepflash-sweep: " + c.message + " (see --help)\n");
        EXPECT_EQ(run.out, "");
        // The directory is shared by all the rows of the loop, so a file left behind by one row
        // makes the later ones fail too; the first failing trace names the culprit.
        EXPECT_TRUE(testing::entriesOf(directory()).empty());
    }
}

TEST_F(RefusedCommandLine, ACaseWithoutStagesHasNoStageToSweep) {
    std::string answers = testing::oneStageCaseText();
    // Turns the answers for one stage at 500 psia and 75 deg F into a count of zero with no stage
    // lines. The 10 is the length of the text searched for, newlines included, and must change
    // with it. The leading newline makes the 1 match as a whole line. If the text were not found,
    // `replace` would throw `std::out_of_range`.
    answers.replace(answers.find("\n1\n500\n75\n"), 10, "\n0\n");
    // Both ends are given and form a valid range, which leaves the absent stage as the one thing
    // to refuse. No `--stage` is given, so the default of stage 1 applies.
    const testing::ToolRun run = testing::runTool({"--from", "20", "--to", "30"}, answers);
    EXPECT_EQ(run.status, kSweepUsage);
    EXPECT_EQ(run.err,
              "sepflash-sweep: the case has no separator stage to sweep (number of separators 0)"
              " (see --help)\n");
}

TEST(SweepOptions, HelpGoesToStandardOutputWithExitZero) {
    // The input is empty, so this also shows that help is answered without a case.
    const testing::ToolRun run = testing::runTool({"--help"}, "");
    EXPECT_EQ(run.status, kSweepDone);
    EXPECT_EQ(run.out, sweepUsage());
    EXPECT_EQ(run.err, "");
    // The comparison with `sweepUsage()` holds whatever that text says, so the options are looked
    // for by name as well.
    for (std::string_view option :
         {"--case", "--stage", "--from", "--to", "--points", "--csv", "--svg", "--help"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(SweepOptions, VersionAndShortHelp) {
    const testing::ToolRun version = testing::runTool({"--version"}, "");
    EXPECT_EQ(version.status, kSweepDone);
    // Only the major version is pinned; the rest may change without touching this test.
    EXPECT_TRUE(version.out.starts_with("sepflash-sweep 1.")) << version.out;
    EXPECT_EQ(testing::runTool({"-h"}, "").out, sweepUsage());
}

// The optimum is never offered without a word where it cannot be trusted.
TEST(SweepWarnings, AnOptimumThatCannotBeTrustedIsSaidToBeSo) {
    // The `warning` is a beginning, not a whole line: the third row stops at "at " so that the
    // pressure found for the optimum is not fixed by the test.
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
        // A warning does not alter the exit status: the sweep still counts as done.
        EXPECT_EQ(run.status, kSweepDone);
        // The newline put before the stream lets its first line match like any other, while the
        // newline in the pattern keeps the match at the start of a line. Other lines may stand
        // around it.
        EXPECT_NE(("\n" + run.err).find("\nsepflash-sweep: warning: " + row.warning),
                  std::string::npos)
            << run.err;
        std::vector<std::string> quiet = row.arguments;
        quiet.emplace_back("-q");
        const testing::ToolRun silent = testing::runTool(quiet, row.input);
        EXPECT_EQ(silent.err, "");
        // The option `-q` silences the error stream alone. Comparing two separate runs also
        // requires the standard output to be repeatable, so nothing that varies from run to run
        // may be printed there.
        EXPECT_EQ(silent.out, run.out);
    }
    // The same arguments as the third row, to be kept in step with it. Here the doubt is looked
    // for in the results themselves, and as `-q` leaves those unchanged, a quiet run carries the
    // note too.
    const testing::ToolRun doubtful = testing::runTool(
        {"--stage", "1", "--from", "85", "--to", "400", "--points", "5"}, volatileFluid);
    EXPECT_NE(doubtful.out.find("  (not to be trusted: the oil formation volume factor"),
              std::string::npos)
        << doubtful.out;
}

}  // namespace
}  // namespace sepflash
