// sepflash's command line and its warnings, run in-process in a directory of each test's own.

#include "sepflash/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readBytes;
using testing::writeBytes;

// The path has to resolve from inside the scratch directory, because bare names such as "Results"
// in the tests are looked up there and the examples are not.
const fs::path kExamples = SEPFLASH_EXAMPLES_DIR;

// What one run leaves for a test to check. The status starts at -1, which no test expects, so it
// only means something once runProgram has returned.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls runProgram on string streams and returns its status with all it wrote, so that one test
// can make several runs and compare them. The arguments start after the program's name, and an
// empty list is a run that reads its answers from `input`. They are views: a path built by the
// caller must live until the call returns, as a named string or as a temporary within the same
// full expression.
Outcome run(std::vector<std::string_view> arguments, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    // The three console ends are built on the streams declared above them, and so are destroyed
    // before them. Keep that order.
    ConsoleIn inEnd(in);
    ConsoleOut outEnd(out);
    ConsoleOut errEnd(err);
    outcome.status = runProgram(arguments, {.in = inEnd, .out = outEnd, .err = errEnd});
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// The worked case's answers, one per line, with line number `line` (from 0) replaced.
std::string workedWith(std::size_t line, std::string_view answer) {
    std::istringstream answers(readBytes(kExamples / "worked.case"));
    std::string text;
    std::size_t number = 0;
    // getline drops the newline, and the body puts one back after every line, the replaced one
    // included. A `line` past the last answer replaces nothing and gives the worked case
    // unchanged.
    for (std::string each; std::getline(answers, each); ++number) {
        text += (number == line ? std::string(answer) : each) + "\n";
    }
    return text;
}

// Lines of the answers: the fractions 0..11, gravity 12, weight 13, count 14, stage 1 at 15
// and 16, stage 2 at 17 and 18, reservoir 19 and 20, standard 21 and 22.
constexpr std::size_t kMethane = 3;
// Follows the twelve fractions, which take 0 to 11.
constexpr std::size_t kPlusGravity = 12;
// A stage's temperature is the line after its pressure, so this plus 1 is the first stage's
// temperature.
constexpr std::size_t kFirstStagePressure = 15;
constexpr std::size_t kSecondStagePressure = 17;
// Holds for two stages only: 15 for the first stage's pressure, plus two lines for each of 2
// stages, is 19. A worked case with another stage count would move this line and the standard
// pressure's.
constexpr std::size_t kReservoirPressure = 19;
constexpr std::size_t kStandardPressure = 21;

// The tests count on the current directory being empty at the start, since they compare
// entriesOf(".") with the whole set of names expected there.
class Program : public testing::ScratchDirectory {};

TEST_F(Program, ACaseFileGivesTheBytesOfStandardInput) {
    const Outcome piped = run({}, readBytes(kExamples / "worked.case"));
    const std::string pipedResults = readBytes("Results");
    // Without the removal, a second run that wrote no report would still find the first run's
    // file, and the last comparison would pass on it.
    fs::remove("Results");
    const std::string path = (kExamples / "worked.case").string();
    const Outcome fromFile = run({path});
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.out, piped.out);
    // Agreement between the two runs would not show a change common to both, so the output is also
    // held against the stored transcript.
    EXPECT_EQ(fromFile.out, readBytes(kExamples / "worked.transcript"));
    EXPECT_EQ(readBytes("Results"), pipedResults);
    EXPECT_EQ(fromFile.err, "");  // the worked case is sound
}

// One table of command lines, run one after another in the same directory. Each row that leaves a
// report has it checked and removed before the next, because the directory is compared as a whole.
TEST_F(Program, TheCommandLine) {
    const std::string worked = (kExamples / "worked.case").string();
    struct Row {
        // Views of literals or of `worked`, both of which outlive the table.
        std::vector<std::string_view> arguments;
        int status;
        // Any text starts with the empty string, so "" here or in errStart sets no condition on
        // that stream.
        std::string_view outStart;  // what standard output starts with
        // A string and not a view, because one row joins its text from the path of the worked
        // case.
        std::string errStart;
        std::set<std::string> left;  // the directory afterwards
    };
    // Status 2 goes with a refused command line, and those rows leave no report. A row with status
    // 0 leaves one unless it asks for help, the version or an explanation. The order of arguments
    // matters in one row: --help comes first and is answered although an unknown option follows
    // it. The path 'sub/report.txt' fails because the directory `sub` does not exist in the
    // scratch directory.
    const Row rows[] = {
        {{"-h"}, 0, "usage: sepflash [OPTIONS] [CASE]", "", {}},
        {{"--help", "--bogus"}, 0, "usage: sepflash", "", {}},
        {{"--version"}, 0, "sepflash 1.", "", {}},
        {{"--bogus"}, 2, "", "sepflash: unknown option '--bogus' (see --help)\n", {}},
        {{"--resultsx=r", worked}, 2, "", "sepflash: unknown option '--resultsx=r'", {}},
        {{"--quiet", worked}, 0, "Input mole fraction", "", {"Results"}},
        {{"no-such.case"},
         2,
         "",
         "sepflash: cannot read the case file 'no-such.case': No such file or directory\n",
         {}},
        {{"."}, 2, "", "sepflash: cannot read the case file '.': Is a directory\n", {}},
        {{worked, worked}, 2, "", "sepflash: more than one case file", {}},
        {{"--results"}, 2, "", "sepflash: --results needs a value", {}},
        {{"--results", "report.txt", worked}, 0, "Input mole fraction", "", {"report.txt"}},
        {{"--results=sub/report.txt", worked},
         2,
         "",
         "sepflash: --results 'sub/report.txt': No such file or directory\n",
         {}},
        {{"--results", "-", worked}, 2, "", "sepflash: --results - would put the report", {}},
        {{"--results", worked, worked},
         2,
         "",
         "sepflash: --results '" + worked + "' is the same file as the case file",
         {}},
        {{"--explain="}, 2, "", "sepflash: --explain needs a file name", {}},
        {{"-q", worked}, 0, "Input mole fraction", "", {"Results"}},
        {{"-q", "--summary", worked},
         0,
         "Input mole fraction",
         "Oil formation volume factor            1.4662  bbl/STB\n"
         "Stock tank oil gravity                  40.36  deg API\n"
         "Gas-oil ratio                           796.8  SCF/STB\n"
         "Separator gas gravity                   .9388  air = 1\n"
         "Separator gas gross heating value      1501.1  BTU/SCF\n\nstage  pressure",
         {"Results"}},
        {{"--explain", worked}, 0, "Input mole fraction carbon dioxide:\n", "", {}},
        {{"--explain", worked, worked}, 2, "", "sepflash: --explain runs nothing", {}},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (std::string_view argument : row.arguments) {
            trace += std::string(argument) + " ";
        }
        // The joined arguments name the failing row, since the checks below are the same for every
        // row.
        SCOPED_TRACE(trace);
        const Outcome outcome = run(row.arguments);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_TRUE(outcome.out.starts_with(row.outStart)) << outcome.out;
        EXPECT_TRUE(outcome.err.starts_with(row.errStart)) << outcome.err;
        // The exact set catches both a report missing from where it was asked for and a stray one,
        // such as a "Results" beside the "report.txt" that --results named.
        EXPECT_EQ(entriesOf("."), row.left);
        for (const std::string& name : row.left) {
            // The report is the same whatever its name and whichever of --quiet, -q and --summary
            // was given, so one stored file serves all the rows that write one.
            EXPECT_EQ(readBytes(name), readBytes(kExamples / "worked.results"));
            // Gives the next row an empty directory. A file left here would fail that row's
            // comparison of entries.
            fs::remove(name);
        }
    }
}

// Named, it is refused before the first question; by default, the run ends in the report
// file's error report, and a note gives the system's reason.
TEST_F(Program, AReportPathThatCannotBeWrittenIsRefusedOrEndsInItsErrorReport) {
    // A directory of the same name is the obstacle in both halves of the test, as a report file
    // cannot take its place.
    fs::create_directory("taken");
    const std::string worked = (kExamples / "worked.case").string();
    const Outcome named = run({"--results", "taken", worked});
    EXPECT_EQ(named.status, 2);
    // Empty output shows that the refusal came before any question was printed.
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "sepflash: --results 'taken': Is a directory\n");
    // Made only after the named run, so that run met no obstacle but "taken".
    fs::create_directory("Results");
    const Outcome byDefault = run({worked});
    EXPECT_EQ(byDefault.status, 1);
    // Only the end is compared: by default the questions have been put by the time the report
    // fails, and their text comes first.
    EXPECT_TRUE(
        byDefault.out.ends_with("? Error: Device full error in file Results\r\n"
                                "  Error Code 1003, Status  0008\r\n"))
        << byDefault.out;
    EXPECT_EQ(byDefault.err,
              "sepflash: note: the report file 'Results' cannot be written: Is a directory\n");
    // Both directories must still be there and empty, so neither run put a report or a partly
    // written file inside them.
    EXPECT_TRUE(fs::is_empty("taken"));
    EXPECT_TRUE(fs::is_empty("Results"));
}

TEST_F(Program, ExplainShowsEachAnswerAndWhatWasReadRunningNothing) {
    // The comma ends the first value, so "4,000" is read as 4 and "000" is left over.
    writeBytes("case", workedWith(kReservoirPressure, "4,000"));
    const Outcome outcome = run({"--explain", "case"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Input reservoir pressure (psia):\n    \"4,000\" -> 4  (ignored: "
                               "\"000\")\n"),
              std::string::npos)
        << outcome.out;
    // An answer read whole is shown without the "ignored" remark, which belongs to the leftover
    // text alone.
    EXPECT_NE(outcome.out.find("Input stage            2 separator pressure        (psia):\n"
                               "    \"14.7\" -> 14.7\n"),
              std::string::npos);
    // The doubtful answer is also warned of on standard error, although nothing is run.
    EXPECT_NE(outcome.err.find("\"4,000\" to \"Input reservoir pressure (psia):\""),
              std::string::npos);
    // The case file alone remains: no report was written.
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"case"});

    // A case that cannot be read shows its answers up to the one that stops it.
    writeBytes("case", workedWith(kMethane, "abc"));
    // Methane is the fourth answer, so the last one shown as read is nitrogen's 0.0016. The line
    // that stops the case follows, then the same kind of error report that a run ends in.
    const Outcome bad = run({"--explain", "case"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(
        bad.out.ends_with("    \"0.0016\" -> 0.0016\n"
                          "line 4, \"Input mole fraction methane:\": \"abc\" is not a number\n"
                          "\r\n? Error: Data format error in "
                          "file USER\r\n  Error Code 1236, Status  000E\r\n"))
        << bad.out;
    EXPECT_EQ(bad.err,
              "sepflash: note: line 4, \"Input mole fraction methane:\": \"abc\" is not a "
              "number\n");
}

// An answer that cannot be read is named on standard error, by its line, its question and its
// text; standard output is the run's own, byte for byte, with or without -q.
TEST_F(Program, TheNoteOfAnAnswerThatCannotBeReadSaysWhere) {
    // The whole input, given on standard input, and the note expected for it without the prefix
    // and the final newline.
    struct Row {
        std::string answers;
        std::string note;
    };
    const std::string worked = readBytes(kExamples / "worked.case");
    const std::string cut = worked.substr(0, worked.find("\n500\n") + 1);
    const Row rows[] = {
        {"\n" + workedWith(kMethane, "0.36.47"),
         "line 5, \"Input mole fraction methane:\": \"0.36.47\" is not a number"},
        {workedWith(kMethane, "'0.3647'"),
         "line 4, \"Input mole fraction methane:\": \"'0.3647'\" is quoted text, not a number"},
        {workedWith(kMethane, "x*0.3647"),
         "line 4, \"Input mole fraction methane:\": \"x*0.3647\" has a repeat count that is "
         "not a whole number"},
        {workedWith(kMethane, "4E38"),
         "line 4, \"Input mole fraction methane:\": \"4E38\" is too large for a "
         "single-precision number"},
        {workedWith(14, "2.0"),
         "line 15, \"Input number of separators (limit 10):\": \"2.0\" is not a whole number"},
        {cut,
         "line 16, \"Input stage            1 separator pressure        (psia):\": the input "
         "ends before this answer"},
        {workedWith(kMethane, std::string(300, '9') + "x"),
         "line 4, \"Input mole fraction methane:\": \"" + std::string(200, '9')
             + "...\" is not a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Outcome loud = run({}, row.answers);
        const Outcome quiet = run({"-q"}, row.answers);
        EXPECT_EQ(loud.status, 1);
        // Compared whole and not by its start, so a second note or a warning beside it would fail.
        EXPECT_EQ(loud.err, "sepflash: note: " + row.note + "\n");
        EXPECT_EQ(quiet.err, "");
        EXPECT_EQ(loud.out, quiet.out);
        // The two outputs could be equal and still lack the error report, so its presence is
        // checked apart.
        EXPECT_NE(loud.out.find("\r\n? Error: "), std::string::npos);
    }
}

// Each suspicious case gives its warning (beside those of what follows from it, such as a stage
// above a reservoir pressure read as 4), and the run is byte for byte the run with -q.
TEST_F(Program, SuspiciousInputGivesItsWarningAndChangesNothingElse) {
    // The warning is matched by its start, both in what the program prints and in what the library
    // records, so the two texts have to begin alike.
    struct Row {
        const char* what;
        std::string answers;
        std::string_view warning;  // the start of the warning, without the prefix
        std::string_view code;     // the library's record of it
        std::string_view subject;
    };
    // The worked case with its twelve fractions entered as percentages: methane is 36.47 in place
    // of 0.3647, and the twelve add up to 100. The lines after them are copied from the worked
    // case.
    std::string percent;
    for (const char* line : {"0.91", "0", "0.16", "36.47", "9.67", "6.95", "1.44", "3.93", "1.44",
                             "1.41", "4.33", "33.29"}) {
        percent += std::string(line) + "\n";
    }
    {
        const std::string worked = readBytes(kExamples / "worked.case");
        std::size_t at = 0;
        // Each pass moves `at` to the start of the next line. After twelve it stands on the
        // heptanes-plus gravity, the first answer to be copied.
        for (int i = 0; i < 12; ++i) {
            at = worked.find('\n', at) + 1;
        }
        percent += worked.substr(at);
    }
    // The altered values are chosen against the worked case's own: stage 1 at 500 psia, the
    // reservoir at 4000 and the standard pressure at 14.7. So 600 for stage 2 breaks the falling
    // order, and 4500 for stage 1 passes the reservoir. The percentages serve three rows, since
    // one input gives several warnings. Their gas gravity of 93.8759 and heating value of 150109
    // are about a hundred times the worked .9388 and 1501.1.
    const Row rows[] = {
        {"thousands separator", workedWith(kReservoirPressure, "4,000"),
         "the answer \"4,000\" to \"Input reservoir pressure (psia):\" holds more than one "
         "value",
         "ignored-values", "line_20"},
        {"percentages", percent,
         "the mole fractions add up to 100, not 1; they are used as entered, not normalised "
         "(they look like percentages: enter fractions)",
         "percent-composition", "composition"},
        {"a negative fraction", workedWith(kMethane, "-0.3647"),
         "the mole fraction of methane, -0.3647, is below 0", "mole-fraction-range", "methane"},
        {"rising stage pressures", workedWith(kSecondStagePressure, "600"),
         "stage 2 at 600 psia is not below stage 1 at 500 psia", "stage-pressure-order",
         "stage_2_pressure"},
        {"a stage above the reservoir", workedWith(kFirstStagePressure, "4500"),
         "stage 1 at 4500 psia is above the reservoir pressure, 4000 psia", "stage-above-reservoir",
         "stage_1_pressure"},
        {"an API gravity for the heptanes plus", workedWith(kPlusGravity, "34.6"),
         "the heptanes-plus specific gravity 34.6 is outside 0.6 to 1.2 (water = 1",
         "plus-gravity-range", "heptanes_plus_specific_gravity"},
        {"a last stage far above standard pressure", workedWith(kSecondStagePressure, "100"),
         "the last stage, at 100 psia, is far above the standard pressure, 14.7 psia",
         "last-stage-above-standard", "stage_2_pressure"},
        {"a gauge pressure below 0", workedWith(kFirstStagePressure, "-300"),
         "stage 1 is at -300 psia, at or below 0: pressures are absolute (psia)",
         "pressure-not-positive", "stage_1_pressure"},
        {"a temperature below absolute zero", workedWith(kFirstStagePressure + 1, "-500"),
         "stage 1 is at -500 deg F, at or below absolute zero (-459.67 deg F)",
         "below-absolute-zero", "stage_1_temperature"},
        {"percentages, in the gas", percent,
         "the separator gas gravity, 93.8759, is above 7.52697, that of heptanes plus alone, the "
         "heaviest component of the case: no gas of its components has it, since the mole "
         "fractions add up to 100, not 1",
         "gas-gravity-beyond-components", "separator_gas_gravity"},
        {"percentages, in the heating value", percent,
         "the separator gas heating value, 150109 BTU/SCF, is above 6248.9, that of heptanes "
         "plus alone",
         "heating-value-beyond-components", "separator_gas_heating_value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes("case", row.answers);
        const Outcome warned = run({"case"});
        // Read before the quiet run, which writes a report of the same name.
        const std::string warnedResults = readBytes("Results");
        const Outcome quiet = run({"-q", "case"});
        EXPECT_EQ(warned.status, quiet.status);
        EXPECT_EQ(warned.out, quiet.out);
        EXPECT_EQ(readBytes("Results"), warnedResults);
        EXPECT_EQ(quiet.err, "");
        // The newline put before the text lets a warning on the first line match too, while one in
        // the middle of a line does not. Other warnings may stand before or after it.
        EXPECT_NE(("\n" + warned.err).find("\nsepflash: warning: " + std::string(row.warning)),
                  std::string::npos)
            << warned.err;
        // The same warning, as the library records it for the front ends that group by code.
        const Evaluation evaluation = evaluateAnswers(row.answers);
        // The first record whose text begins as the row's does. The code and subject then have to
        // be that record's own, not those of another warning from the same answers.
        const auto record =
            std::find_if(evaluation.warnings.begin(), evaluation.warnings.end(),
                         [&](const Warning& w) { return w.text.starts_with(row.warning); });
        // An assertion that ends the test, because the next lines read through the iterator.
        ASSERT_NE(record, evaluation.warnings.end());
        EXPECT_EQ(record->code, row.code);
        EXPECT_EQ(record->subject, row.subject);
    }
}

// The density correlation's edge: a density just above 0 is a density like any other, and one of
// exactly 0 goes on to the division it makes (2100), with the note of where.
TEST_F(Program, ALiquidDensityJustAbove0IsADensityAndExactly0DividesByZero) {
    // Only methane's fraction is raised, from 0.3647 to 3.23. The fractions then no longer add up
    // to 1, and -q keeps the warnings out of the run.
    writeBytes("above.case", workedWith(kMethane, "3.23"));
    EXPECT_EQ(run({"-q", "above.case"}).status, 0);
    std::string heavy = readBytes(kExamples / "heavy_oil.case");
    // Where the fifth line, ethane's, starts: four newlines are passed, one for each answer before
    // it.
    const std::size_t ethane = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            at = heavy.find('\n', at) + 1;
        }
        return at;
    }();
    // The length runs up to the newline and leaves it in place, so the later answers keep their
    // lines. The figure is fitted to this case and this arithmetic to make the density exactly 0.
    // An edit of heavy_oil.case, or a change in the order of the calculation, can move the zero
    // elsewhere.
    heavy.replace(ethane, heavy.find('\n', ethane) - ethane, "4591.4146");
    writeBytes("zero.case", heavy);
    const Outcome zero = run({"zero.case"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_TRUE(zero.out.ends_with("? Error: REAL divide by zero \r\n  Error Code 2100\r\n"))
        << zero.out;
    // Only the start is compared, as the warnings that such a fraction brings may follow the note.
    EXPECT_TRUE(zero.err.starts_with(
        "sepflash: note: in the results: the liquid density at reservoir conditions is 0\n"))
        << zero.err;
}

// The counterpart of the tests of suspicious input: run without -q, none of the four cases may
// give a warning or a note. A new or tighter check that speaks up on a sound case fails here.
TEST_F(Program, TheExamplesAreSilent) {
    for (const char* name : {"worked", "heavy_oil", "volatile_oil", "ten_stage"}) {
        SCOPED_TRACE(name);
        // The path is a temporary that lasts until the end of this statement, which is long enough
        // for the view that run takes of it.
        const Outcome outcome = run({(kExamples / (std::string(name) + ".case")).string()});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(Program, AFaultOfTheArithmeticIsFollowedByANoteOfWhereItArose) {
    // A null standard pressure stays 0: the standard molar volume divides by it, as the
    // method has it. A null heptanes-plus gravity makes the density divide by zero.
    struct Row {
        // The line whose answer is made null.
        std::size_t line;
        std::string_view note;
    };
    const Row rows[] = {
        {kStandardPressure, "in the standard molar volume: the standard pressure is 0"},
        {kPlusGravity,
         "in the liquid density at reservoir conditions: the liquid holds nothing heavier "
         "than ethane, or the heptanes-plus gravity is 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // A lone comma is an answer with no value before the separator. It is no error to the
        // reader, so the run goes on to the arithmetic and fails there.
        writeBytes("case", workedWith(row.line, ","));
        const Outcome outcome = run({"case"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(
            outcome.out.ends_with("? Error: REAL divide by zero \r\n"
                                  "  Error Code 2100\r\n"))
            << outcome.out;
        EXPECT_TRUE(outcome.err.starts_with("sepflash: note: " + std::string(row.note) + "\n"))
            << outcome.err;
        // No report is left when the arithmetic stops the run, not even one partly written.
        EXPECT_EQ(entriesOf("."), std::set<std::string>{"case"});
    }
}

// --summary and --explain as a person reads them on standard error and standard output.
using Summary = testing::ScratchDirectory;

// The five answers, then a row for each stage under its heads, in the report's editing.
TEST_F(Summary, GivesTheAnswersAndARowPerStage) {
    // The summary goes to standard error even under -q, which silences notes and warnings but not
    // what was asked for. The stages' gas-oil ratios, 488.8 and 308.0, add up to the 796.8 given
    // above them.
    const std::string worked = (kExamples / "worked.case").string();
    const Outcome outcome = run({"-q", "--summary", worked});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              "Oil formation volume factor            1.4662  bbl/STB\n"
              "Stock tank oil gravity                  40.36  deg API\n"
              "Gas-oil ratio                           796.8  SCF/STB\n"
              "Separator gas gravity                   .9388  air = 1\n"
              "Separator gas gross heating value      1501.1  BTU/SCF\n"
              "\n"
              "stage  pressure  temperature  vapour fraction  gas-oil ratio  gas gravity  "
              "heating value\n"
              "           psia        deg F          mol/mol        SCF/STB      air = 1        "
              "BTU/SCF\n"
              "    1     500.0         75.0           .34970          488.8        .6794         "
              "1152.8\n"
              "    2      14.7         60.0           .33891          308.0       1.3503         "
              "2053.7\n");
    // Asking for the summary changes nothing in the report file.
    EXPECT_EQ(readBytes("Results"), readBytes(kExamples / "worked.results"));
}

// Quiet, --explain still shows where the case stops, on standard output, but writes no note
// of it to standard error.
TEST_F(Summary, ExplainQuietlyHasNoNoteLine) {
    // Replaces the first "0.3647", methane's on the fourth line. The 6 is that text's length, so
    // the newline after it stays.
    std::string answers = readBytes(kExamples / "worked.case");
    answers.replace(answers.find("0.3647"), 6, "abc");
    writeBytes("case", answers);
    const std::string context = "line 4, \"Input mole fraction methane:\": \"abc\" is not a number";
    const Outcome loud = run({"--explain", "case"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_EQ(loud.err, "sepflash: note: " + context + "\n");
    const Outcome quiet = run({"-q", "--explain", "case"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "");
    // -q takes away the note alone: the explanation, with the line that stops it, is the same
    // either way.
    EXPECT_EQ(quiet.out, loud.out);
    // The newline on either side shows that the text stands on a line of its own, directly before
    // the error report.
    EXPECT_NE(quiet.out.find("\n" + context + "\n\r\n? Error: Data format error"),
              std::string::npos)
        << quiet.out;
}

}  // namespace
}  // namespace sepflash
