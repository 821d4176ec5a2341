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
#include <string>
#include <vector>

#include "flash/separator_train.hpp"
#include "report/data_text.hpp"
#include "support/same_float.hpp"
#include "sweep/sweep.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_table.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"
#include "tests/sweep/xml_check.hpp"

namespace sepflash {
namespace {

using testing::entriesOf;
using testing::readBytes;
using testing::runTool;
using testing::SameFloat;
using testing::workedCaseText;
using testing::writeBytes;

using SweepFiles = testing::ScratchDirectory;

const std::vector<std::string> kWorkedSweep = {"--stage", "1",    "--from",   "20",
                                               "--to",    "1000", "--points", "50"};

// Splits one CSV record by the RFC 4180 rules.
std::vector<std::string> csvFields(std::string_view record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted && c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

float parsedFloat(const std::string& text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

std::vector<std::string> crLfRecords(const std::string& bytes) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a record without CR LF";
        if (end == std::string::npos) {
            break;
        }
        EXPECT_EQ(bytes.substr(start, end - start).find('\n'), std::string::npos);
        records.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return records;
}

std::size_t occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) {
        ++count;
    }
    return count;
}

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
        const float values[] = {point.oilFormationVolumeFactor,
                                point.stockTankOilGravity,
                                point.gasOilRatio,
                                point.separatorGasGravity,
                                point.separatorGasHeatingValue,
                                point.stockTankOilMoles};
        const int decimals[] = {kFormationVolumeFactorDecimals, kOilGravityDecimals,
                                kGasOilRatioDecimals,           kGasGravityDecimals,
                                kHeatingValueDecimals,          kOilMolesDecimals};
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
    EXPECT_EQ(readBytes("plot.svg"), readBytes(SEPFLASH_SWEEP_DIR "/worked-sweep.svg"))
        << "regenerate sweep/worked-sweep.svg with the command of sweep/README.md";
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

TEST_F(SweepFiles, ADenseSweepIsDrawnThroughThePixelColumns) {
    const testing::ToolRun run =
        runTool({"--from", "20", "--to", "1000", "--points", "20000", "--svg", "plot.svg"},
                workedCaseText());
    ASSERT_EQ(run.status, kSweepDone);
    const std::string svg = readBytes("plot.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 2u);
    // At most two vertices per pixel column of each of the three curves.
    EXPECT_LT(occurrences(svg, ","), 3u * 2u * 680u + 100u);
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
class FillingDisk : public DiskCalls {
public:
    explicit FillingDisk(std::size_t room) : room_(room) {}
    ssize_t write(int descriptor, const char* data, std::size_t size) override {
        if (room_ == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, room_);
        room_ -= size;
        return DiskCalls::write(descriptor, data, size);
    }

private:
    std::size_t room_;
};

TEST_F(SweepFiles, AFileThatCannotBeWrittenEndsTheRunWithItsErrorReport) {
    writeBytes("t.csv", "earlier");
    std::vector<std::string> arguments = kWorkedSweep;
    arguments.insert(arguments.end(), {"--csv", "t.csv"});

    // Full after 1000 bytes: a block written while the rows go out fails.
    FillingDisk fills(1000);
    const testing::ToolRun full = runTool(arguments, workedCaseText(), fills);
    EXPECT_EQ(full.status, kSweepFailed);
    EXPECT_EQ(
        full.err,
        "\r\n? Error: Device full error in file t.csv\r\n  Error Code 1008, Status  0008\r\n");
    // Room for every whole block: the last, shorter one, written at the end, fails.
    ASSERT_EQ(runTool(arguments, workedCaseText()).status, kSweepDone);
    const std::size_t size = readBytes("t.csv").size();
    ASSERT_NE(size % kFileBlockSize, 0u);
    writeBytes("t.csv", "earlier");
    FillingDisk almost(size - size % kFileBlockSize);
    EXPECT_NE(runTool(arguments, workedCaseText(), almost).err.find("Error Code 1000"),
              std::string::npos);
    EXPECT_EQ(readBytes("t.csv"), "earlier");
    EXPECT_EQ(entriesOf(directory()), std::set<std::string>{"t.csv"});

    // A file that cannot be made fails before any row.
    const testing::ToolRun cannot =
        runTool({"--svg", "no/such/directory/plot.svg"}, workedCaseText());
    EXPECT_EQ(cannot.status, kSweepFailed);
    EXPECT_EQ(cannot.out, "");
    EXPECT_EQ(cannot.err,
              "\r\n? Error: Device full error in file no/such/directory/plot.svg\r\n"
              "  Error Code 1003, Status  0008\r\n");
}

TEST_F(SweepFiles, ACaseThatCannotBeReadGivesTheErrorReportOfSepflash) {
    struct Case {
        std::string answers;
        std::string report;
    };
    std::string worked = workedCaseText();
    const Case cases[] = {
        {"0.0091\n0.0\nabc\n",
         "? Error: Data format error in file USER\r\n"
         "  Error Code 1236, Status  000E\r\n"},
        {worked.substr(0, worked.find("\n500\n")) + "\n",
         "? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n"},
        {worked.replace(worked.find("\n2\n500\n"), 3, "\n11\n"),
         "? Error: Number of separators above limit of 10\r\n  Error Code 1274, Status  000E\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const testing::ToolRun run = runTool({"--csv", "t.csv", "--svg", "p.svg"}, c.answers);
        EXPECT_EQ(run.status, kSweepFailed);
        EXPECT_EQ(run.err, "\r\n" + c.report);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(entriesOf(directory()).empty());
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
