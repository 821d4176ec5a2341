// What a run leaves: the table on standard output, the CSV that parses back to the same values,
// the SVG plot, well-formed with one marker per optimum, files replaced only by complete ones,
// and the case file's error reports exactly as sepflash writes them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>
#include "flash/separator_train.hpp"
#include "report/data_text.hpp"
#include "support/same_float.hpp"
#include "support/xml_check.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_options.hpp"
#include "sweep/sweep_table.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"

namespace sepflash {
namespace {

using testing::crLfRecords;
using testing::csvFields;
using testing::entriesOf;
using testing::occurrences;
using testing::parsedFloat;
using testing::readBytes;
using testing::runTool;
using testing::SameFloat;
using testing::workedCaseText;
using testing::writeBytes;

using SweepFiles = testing::ScratchDirectory;

const std::vector<std::string> kWorkedSweep = {"--stage", "1",    "--from",   "20",
                                               "--to",    "1000", "--points", "50"};

TEST_F(SweepFiles, TheCsvParsesBackToThePrintedValues) {
    // Point 0 meets a fault; the others do not.
    const testing::ToolRun run = runTool(
        {"--from", "0.0001", "--to", "100", "--points", "12", "--csv", "t.csv"}, workedCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_TRUE(
        run.out.ends_with("\nPoints with an arithmetic fault, left out of the optimum: 1 of 12\n"));
    const std::vector<std::string> records = crLfRecords(readBytes("t.csv"));
    ASSERT_EQ(records.size(), 13u);
    EXPECT_EQ(records[0],
              "stage_1_pressure,status,code,message,oil_formation_volume_factor,"
              "stock_tank_oil_gravity,gas_oil_ratio,separator_gas_gravity,"
              "separator_gas_heating_value,stock_tank_oil_moles,warnings");

    const std::vector<std::string> lines = testing::linesOf(run.out);
    const auto firstRow = static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.find("psia") < 12; })
        - lines.begin() + 1);
    const FluidCase input = testing::workedCase();
    for (std::size_t i = 1; i < records.size(); ++i) {
        SCOPED_TRACE(records[i]);
        const std::vector<std::string> fields = csvFields(records[i]);
        ASSERT_EQ(fields.size(), 11u);
        const float pressure = parsedFloat(fields[0]);
        const SweepPoint point = evaluatePoint(input, 1, pressure);
        const std::string& row = lines[firstRow + i - 1];
        if (!point.computed()) {
            EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 4),
                      (std::vector<std::string>{"error", "2100", "REAL divide by zero"}));
            EXPECT_EQ(std::vector<std::string>(fields.begin() + 4, fields.end()),
                      std::vector<std::string>(7, ""));
            EXPECT_NE(row.find("REAL divide by zero"), std::string::npos);
            continue;
        }
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 4),
                  (std::vector<std::string>{"ok", "", ""}));
        const float values[] = {point.evaluation.result.oilFormationVolumeFactor,
                                point.evaluation.result.stockTankOilGravity,
                                point.evaluation.result.gasOilRatio,
                                point.evaluation.result.separatorGasGravity,
                                point.evaluation.result.separatorGasHeatingValue,
                                point.evaluation.result.stockTankOilMoles};
        // The decimals of "Results", and the oil moles' five.
        const int decimals[] = {4, 2, 1, 4, 1, 5};
        std::string printed = std::string(kTableColumnWidth - fields[0].size(), ' ') + fields[0];
        for (std::size_t k = 0; k < 6; ++k) {
            const float parsed = parsedFloat(fields[k + 4]);
            EXPECT_THAT(parsed, SameFloat(values[k]));
            const std::string cell = tableValue(parsed, decimals[k]);
            printed += std::string(kTableColumnWidth - cell.size(), ' ') + cell;
        }
        EXPECT_EQ(fields[10], "");
        EXPECT_EQ(row, printed);
    }
}

// A point's warnings go into its last field, joined, and quoted since they hold commas.
TEST_F(SweepFiles, ThePointsWarningsAreItsLastField) {
    // A volatile fluid whose formation volume factor, above 9 bbl/STB, is no black oil's.
    const std::string fluid =
        "0\n0.00083\n0\n0.6425\n0.07916\n0.06049\n0.01564\n0.02872\n0.01233\n0.01702\n"
        "0.01403\n0.12928\n0.8389\n126\n2\n90.46\n54\n84.4\n100.35\n6028\n273\n14.73\n60\n";
    ASSERT_EQ(
        runTool({"--from", "85", "--to", "400", "--points", "3", "--csv", "t.csv", "-q"}, fluid)
            .status,
        kSweepDone);
    const std::vector<std::string> records = crLfRecords(readBytes("t.csv"));
    ASSERT_EQ(records.size(), 4u);
    const FluidCase input = testing::caseFrom(fluid);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string> fields = csvFields(records[i]);
        ASSERT_EQ(fields.size(), 11u) << records[i];
        const SweepPoint point = evaluatePoint(input, 1, parsedFloat(fields[0]));
        const std::vector<Warning> result = point.evaluation.warningsAbout(WarningAbout::result);
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(result[0].code, warning_code::kVolumeFactorRange);
        EXPECT_EQ(result[0].subject, "oil_formation_volume_factor");
        std::string joined = result[0].text;
        for (std::size_t k = 1; k < result.size(); ++k) {
            joined += "; " + result[k].text;
        }
        EXPECT_EQ(fields[10], joined);
        EXPECT_TRUE(records[i].ends_with(",\"" + joined + "\"")) << records[i];
    }
}

TEST(SweepCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(csvField("REAL divide by zero"), "REAL divide by zero");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"so\""), "\"say \"\"so\"\"\"");
    EXPECT_EQ(csvField("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(XmlCheck, FindsWhatIsWrong) {
    const std::string_view head = "<?xml version=\"1.0\"?>";
    EXPECT_EQ(
        testing::xmlProblem(std::string(head) + "<svg a=\"1\"><g/><text>x &amp; y</text></svg>\n"),
        "");
    for (std::string_view body : {"<svg><g></svg>", "<svg a=1/>", "<svg a=\"1\" a=\"2\"/>",
                                  "<svg>a & b</svg>", "<svg/><svg/>", "<svg a=\"<\"/>", "<svg>"}) {
        EXPECT_NE(testing::xmlProblem(std::string(head) + std::string(body)), "") << body;
    }
}

TEST_F(SweepFiles, ThePlotIsWellFormedWithOneMarkerPerOptimum) {
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--svg", "plot.svg"});
    const testing::ToolRun run = runTool(arguments, workedCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    const std::string svg = readBytes("plot.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_NE(svg.find("width=\"800\" height=\"600\""), std::string::npos);
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 2u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-gravity\""), 1u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-fvf\""), 1u);
    EXPECT_NE(svg.find("highest 41.27 \u00B0API at 140 psia"), std::string::npos);
    EXPECT_NE(svg.find("lowest 1.4272 bbl/STB at 140 psia"), std::string::npos);
    // The axes say what they measure, in which unit.
    for (std::string_view title :
         {"Stage 1 pressure, psia", "Stock tank oil gravity, \u00B0API",
          "Oil formation volume factor, bbl/STB", "Gas-oil ratio, SCF/STB"}) {
        EXPECT_NE(svg.find(title), std::string::npos) << title;
    }
    // Self-contained: nothing is fetched from anywhere.
    EXPECT_EQ(svg.find("href"), std::string::npos);
    EXPECT_EQ(occurrences(svg, "http"), 1u);  // the namespace name
}

// The README shows this plot; it must stay what the tool draws.
TEST_F(SweepFiles, TheReadmePlotIsTheWorkedSweep) {
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--svg", "plot.svg"});
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    EXPECT_TRUE(readBytes("plot.svg") == readBytes(SEPFLASH_SWEEP_DIR "/worked-sweep.svg"))
        << "regenerate sweep/worked-sweep.svg with the command of sweep/README.md";
}

// The tool keeps 16 bytes a point while the sweep runs; a program that kept every point draws
// the same bytes from them with the library's plot: a sweep of pressures with faults and one of
// temperatures.
TEST_F(SweepFiles, TheToolsPlotIsTheLibrarysPlotOfThePoints) {
    const FluidCase fluid = testing::caseFrom(workedCaseText());
    const std::vector<std::pair<std::vector<std::string>, StageSweep>> sweeps = {
        {kWorkedSweep, {.stage = 1, .from = 20.0f, .to = 1000.0f, .points = 50}},
        {{"--from", "0.0001", "--to", "4000", "--points", "40"},
         {.stage = 1, .from = 0.0001f, .to = 4000.0f, .points = 40}},
        {{"--vary", "temperature", "--stage", "2", "--from", "40", "--to", "160"},
         {.stage = 2, .from = 40.0f, .to = 160.0f}},
    };
    for (const auto& [options, stage] : sweeps) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--svg", "plot.svg", "-q"});
        ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
        SweepRequest request;
        request.vary =
            options[0] == "--vary" ? SweptQuantity::temperature : SweptQuantity::pressure;
        request.stages = {stage};
        const ResolvedSweep resolved = resolveSweep(fluid, request);
        ASSERT_TRUE(resolved.grid) << resolved.error;
        const std::vector<SweepPoint> points = sweepPoints(fluid, *resolved.grid, 3);
        SweepSummary summary;
        for (const SweepPoint& point : points) {
            countPoint(summary, point);
        }
        const PressureRange& range = resolved.grid->ranges()[0];
        EXPECT_TRUE(readBytes("plot.svg")
                    == sweepPlotSvg(sweepPlotData(
                        points, range, caseValueOf(fluid, range.stage, range.quantity), summary)));
    }
}

// --optimize --svg draws the library's plot of the optimum against the case, with and without
// a limit that heats the last stage.
TEST_F(SweepFiles, TheOptimumsPlotIsTheLibrarysPlotOfTheOptimum) {
    const FluidCase fluid = testing::caseFrom(workedCaseText());
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "--max-tvp 12" : "no limit");
        std::vector<std::string> arguments = {"--optimize", "--svg", "optimum.svg", "-q"};
        OptimizeRequest request;
        if (limited) {
            arguments.insert(arguments.end(), {"--max-tvp", "12"});
            request.maxTrueVaporPressure = 12.0f;
        }
        ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
        const ResolvedPlan resolved = resolveOptimizePlan(fluid, request);
        ASSERT_TRUE(resolved.error.empty()) << resolved.error;
        const LimitedOptimum found = optimizeUnderLimit(fluid, resolved.plan, 1);
        const std::string drawn = readBytes("optimum.svg");
        EXPECT_TRUE(drawn
                    == optimumPlotSvg(optimumPlotData(fluid, resolved.plan, found,
                                                      evaluateTrain(fluid, limited))));
        EXPECT_EQ(occurrences(drawn, "class=\"heated\""), limited ? 1 : 0);
    }
}

TEST_F(SweepFiles, XmllintAcceptsThePlot) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed (Debian's libxml2-utils); the plot is checked "
                        "by the test's own well-formedness check alone";
    }
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--svg", "plot.svg"});
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    EXPECT_EQ(std::system("xmllint --noout plot.svg"), 0);
}

// Two plots whose paths only a picture shows right: a sweep denser than the pixel columns,
// drawn through the lowest and highest point of each; and one with two separate runs of faults,
// each its own band in every panel, and the case's own pressure outside the range, so no line
// for it. Both were looked at rendered when they were made; they must stay what the tool draws.
struct ExpectedPlot {
    const char* file;
    std::vector<std::string> arguments;
    std::string input;
};

TEST_F(SweepFiles, DenseCurvesAndFaultBandsAreDrawnAsExpected) {
    // The one-stage fluid with its stage at 5000 psia: faults below about 100 psia and above
    // about 2700, the case itself beyond the range.
    std::string beyond = testing::oneStageCaseText();
    beyond.replace(beyond.find("\n500\n"), 5, "\n5000\n");
    const ExpectedPlot plots[] = {
        {"dense-sweep.svg",
         {"--from", "20", "--to", "1000", "--points", "20000"},
         workedCaseText()},
        {"two-fault-runs.svg", {"--from", "0.0001", "--to", "4000", "--points", "40"}, beyond},
    };
    for (const ExpectedPlot& plot : plots) {
        SCOPED_TRACE(plot.file);
        std::vector<std::string> arguments = plot.arguments;
        arguments.insert(arguments.end(), {"--svg", "plot.svg", "-q"});
        ASSERT_EQ(runTool(arguments, plot.input).status, kSweepDone);
        const std::string svg = readBytes("plot.svg");
        EXPECT_EQ(testing::xmlProblem(svg), "");
        EXPECT_TRUE(svg == readBytes(std::string(SEPFLASH_SWEEP_TESTS_DIR "/plots/") + plot.file))
            << "regenerate tests/sweep/plots/" << plot.file << " with sepflash-sweep "
            << ::testing::PrintToString(plot.arguments) << " --svg, and look at it rendered";
    }
    // What the pictures hold, in numbers: at most two vertices per pixel column of each of the
    // three dense curves; two bands of faults in each panel and no line for the case.
    const std::string dense = readBytes(SEPFLASH_SWEEP_TESTS_DIR "/plots/dense-sweep.svg");
    EXPECT_LT(occurrences(dense, ","), 3u * 2u * 680u + 100u);
    const std::string faults = readBytes(SEPFLASH_SWEEP_TESTS_DIR "/plots/two-fault-runs.svg");
    EXPECT_EQ(occurrences(faults, "class=\"fault\""), 6u);
    EXPECT_EQ(occurrences(faults, "stroke-dasharray=\"2,3\""), 0u);
    EXPECT_NE(faults.find("Shaded: 14 of 40 points met an arithmetic fault."), std::string::npos);
}

TEST_F(SweepFiles, FaultsAreShadedAndAPlotWithoutResultsHasNoMarker) {
    ASSERT_EQ(runTool({"--from", "100", "--to", "20000", "--points", "12", "--svg", "plot.svg"},
                      testing::oneStageCaseText())
                  .status,
              kSweepDone);
    std::string svg = readBytes("plot.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_EQ(occurrences(svg, "class=\"fault\""), 3u);  // one band in each panel
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 2u);

    // Nothing to mark: exit status 1, and still a table, a CSV and a plot of the faults.
    const testing::ToolRun none = runTool({"--from", "10000", "--to", "20000", "--points", "3",
                                           "--svg", "plot.svg", "--csv", "t.csv"},
                                          testing::oneStageCaseText());
    EXPECT_EQ(none.status, kSweepFailed);
    EXPECT_NE(none.out.find("No point of the sweep could be computed"), std::string::npos);
    svg = readBytes("plot.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 0u);
    EXPECT_EQ(crLfRecords(readBytes("t.csv")).size(), 4u);
}

mode_t permissionsOf(const char* path) {
    struct stat status {};
    EXPECT_EQ(::stat(path, &status), 0);
    return status.st_mode & 0777;
}

TEST_F(SweepFiles, EarlierFilesAreReplacedWholeAndKeepTheirPermissions) {
    writeBytes("t.csv", "earlier");
    ASSERT_EQ(::chmod("t.csv", 0640), 0);
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--csv", "t.csv", "--svg", "plot.svg"});
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    EXPECT_TRUE(readBytes("t.csv").starts_with("stage_1_pressure,status,"));
    EXPECT_EQ(permissionsOf("t.csv"), 0640u);
    EXPECT_EQ(entriesOf(directory()), (std::set<std::string>{"plot.svg", "t.csv"}));
}

// Lets a given number of bytes through to disk, then fails every write as a full disk does.
class FillingDisk : public FileCalls {
public:
    explicit FillingDisk(std::size_t room) : room_(room) {}
    ssize_t write(int descriptor, const char* data, std::size_t size) override {
        if (room_ == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, room_);
        room_ -= size;
        return FileCalls::write(descriptor, data, size);
    }

private:
    std::size_t room_;
};

TEST_F(SweepFiles, AFileThatCannotBeWrittenEndsTheRunWithItsErrorReport) {
    writeBytes("t.csv", "earlier");
    // Rows enough for a few of the CSV's blocks.
    const std::vector<std::string> arguments = {"--stage", "1",        "--from", "20",    "--to",
                                                "1000",    "--points", "2000",   "--csv", "t.csv"};

    // Full after 1000 bytes: a block written while the rows go out fails.
    FillingDisk fills(1000);
    const testing::ToolRun full = runTool(arguments, workedCaseText(), fills);
    EXPECT_EQ(full.status, kSweepFailed);
    EXPECT_EQ(full.err,
              "\r\n? Error: Device full error in file t.csv\r\n  Error Code 1008, Status  0008\r\n"
              "sepflash-sweep: note: No space left on device\n");
    // Room for every whole block: the last, shorter one, written at the end, fails.
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    const std::size_t size = readBytes("t.csv").size();
    ASSERT_GT(size, 2 * kRowBlock);
    ASSERT_NE(size % kRowBlock, 0u);
    writeBytes("t.csv", "earlier");
    FillingDisk almost(size - size % kRowBlock);
    EXPECT_NE(runTool(arguments, workedCaseText(), almost).err.find("Error Code 1000"),
              std::string::npos);
    EXPECT_EQ(readBytes("t.csv"), "earlier");
    EXPECT_EQ(entriesOf(directory()), std::set<std::string>{"t.csv"});

    // A file that cannot be made is refused before the case is read.
    const testing::ToolRun cannot =
        runTool({"--svg", "no/such/directory/plot.svg"}, workedCaseText());
    EXPECT_EQ(cannot.status, kSweepUsage);
    EXPECT_EQ(cannot.out, "");
    EXPECT_EQ(cannot.err,
              "sepflash-sweep: --svg 'no/such/directory/plot.svg': No such file or directory "
              "(see --help)\n");
}

TEST_F(SweepFiles, ACaseThatCannotBeReadGivesTheErrorReportOfSepflash) {
    struct Case {
        std::string answers;
        std::string report;
        std::string note;  // where the answer failed
    };
    std::string worked = workedCaseText();
    const Case cases[] = {
        {"0.0091\n0.0\nabc\n",
         "? Error: Data format error in file USER\r\n"
         "  Error Code 1236, Status  000E\r\n",
         "line 3, \"Input mole fraction nitrogen:\": \"abc\" is not a number"},
        {worked.substr(0, worked.find("\n500\n")) + "\n",
         "? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n",
         "line 16, \"Input stage            1 separator pressure        (psia):\": the input ends "
         "before this answer"},
        {worked.replace(worked.find("\n2\n500\n"), 3, "\n11\n"),
         "? Error: Number of separators above limit of 10\r\n  Error Code 1274, Status  000E\r\n",
         "line 15, \"Input number of separators (limit 10):\": \"11\" is above the limit of 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const testing::ToolRun run = runTool({"--csv", "t.csv", "--svg", "p.svg"}, c.answers);
        EXPECT_EQ(run.status, kSweepFailed);
        EXPECT_EQ(run.err, "\r\n" + c.report + "sepflash-sweep: note: " + c.note + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(entriesOf(directory()).empty());
    }
}

TEST_F(SweepFiles, AFileInAFolderIsWrittenThereAndNowhereElse) {
    std::filesystem::create_directory("out");
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--csv", "out/t.csv", "--svg", "out/plot.svg"});
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    EXPECT_EQ(entriesOf(directory()), std::set<std::string>{"out"});
    EXPECT_EQ(entriesOf(directory() / "out"), (std::set<std::string>{"plot.svg", "t.csv"}));
    EXPECT_EQ(crLfRecords(readBytes("out/t.csv")).size(), 51u);
    EXPECT_EQ(readBytes("out/plot.svg"), readBytes(SEPFLASH_SWEEP_DIR "/worked-sweep.svg"));
}

// The largest values the options take are taken: the tenth stage, and a hundred thousand
// points, each of them a row of the table and of the CSV.
TEST_F(SweepFiles, TheTopOptionValuesRun) {
    const testing::ToolRun tenth =
        runTool({"--stage", "10", "--points", "3"},
                testing::fileText(SEPFLASH_EXAMPLES_DIR "/ten_stage.case"));
    EXPECT_EQ(tenth.status, kSweepDone);
    EXPECT_TRUE(tenth.out.starts_with(
        "Stage 10 pressure sweep: 3 points from 3.675 to 58.8 psia (the case: 14.7 psia)\n"))
        << tenth.out;
    EXPECT_NE(tenth.err.find("warning: stage 10 is the last stage"), std::string::npos);

    const testing::ToolRun many = runTool(
        {"--from", "20", "--to", "1000", "--points", "100000", "--csv", "t.csv"}, workedCaseText());
    EXPECT_EQ(many.status, kSweepDone);
    EXPECT_EQ(testing::linesOf(many.out).size(), 4u + 100000u + 5u);
    const std::vector<std::string> records = crLfRecords(readBytes("t.csv"));
    ASSERT_EQ(records.size(), 100001u);
    EXPECT_TRUE(records[100000].starts_with("1000,ok,,,")) << records[100000];
}

// --help ends the reading wherever it stands: what came before it is not acted on either.
TEST_F(SweepFiles, HelpAmongOtherOptionsWritesNothingElse) {
    const testing::ToolRun run =
        runTool({"--stage", "2", "--csv", "t.csv", "--svg", "p.svg", "--help", "--bogus"},
                workedCaseText());
    EXPECT_EQ(run.status, kSweepDone);
    EXPECT_EQ(run.out, sweepUsage());
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(entriesOf(directory()).empty());
}

// Records where each flush of the stream fell: after how many bytes.
class FlushRecorder : public std::stringbuf {
public:
    std::vector<std::size_t> flushes;

protected:
    int sync() override {
        flushes.push_back(str().size());
        return 0;
    }
};

TEST(SweepTable, AtATerminalEveryRowIsFlushedAsItIsWritten) {
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--points", "5", "-j", "3"},
              std::vector<std::string>{"--stage", "1", "--points", "4", "--stage", "2", "--points",
                                       "3", "-j", "3"}}) {
            std::istringstream in(workedCaseText());
            FlushRecorder recorder;
            std::ostream out(&recorder);
            std::ostringstream err;
            const std::vector<std::string_view> views(arguments.begin(), arguments.end());
            ASSERT_EQ(
                runSweepTool(views, {.in = in, .out = out, .err = err, .flushEachRow = terminal}),
                kSweepDone);
            // The byte counts at which a line of points ends.
            const std::string text = recorder.str();
            const std::vector<std::string> lines = testing::linesOf(text);
            const std::size_t heading = arguments.size() > 4 ? 5 : 4;
            const std::size_t rows = arguments.size() > 4 ? 4 : 5;
            std::vector<std::size_t> rowEnds;
            std::size_t end = 0;
            for (std::size_t i = 0; i < heading + rows; ++i) {
                end += lines[i].size() + 1;
                if (i + 1 >= heading) {
                    rowEnds.push_back(end);
                }
            }
            for (std::size_t rowEnd : rowEnds) {
                const bool flushed =
                    std::find(recorder.flushes.begin(), recorder.flushes.end(), rowEnd)
                    != recorder.flushes.end();
                EXPECT_EQ(flushed, terminal) << rowEnd;
            }
            // Either way everything is out at the end.
            ASSERT_FALSE(recorder.flushes.empty());
            EXPECT_EQ(recorder.flushes.back(), text.size());
        }
    }
}

TEST_F(SweepFiles, TheCaseFromAFileReadsAsFromStandardInput) {
    writeBytes("worked.case", workedCaseText());
    const testing::ToolRun fromFile = runTool({"--case", "worked.case"}, "");
    const testing::ToolRun fromInput = runTool({}, workedCaseText());
    EXPECT_EQ(fromFile.status, kSweepDone);
    EXPECT_EQ(fromFile.out, fromInput.out);
    // The default sweep: 41 points from 125 to 2000 psia, the case's 500 psia as the ninth.
    const std::vector<std::string> lines = testing::linesOf(fromFile.out);
    EXPECT_EQ(lines[0],
              "Stage 1 pressure sweep: 41 points from 125 to 2000 psia (the case: 500 psia)");
    EXPECT_TRUE(lines[4 + 8].ends_with("  case")) << lines[4 + 8];
}

}  // namespace
}  // namespace sepflash
