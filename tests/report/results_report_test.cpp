/*
 * Checks the report formatter in three ways: against a stored report byte for byte, against single
 * lines written out by hand, and against a second formatter that reads the format texts. The
 * inputs and results are fixed figures, so the separator train never runs and a failure points at
 * formatting or at writing the file. Most tests copy the worked case, change a few fields and
 * compare lines. Only the byte-for-byte test writes to disk, and it does so in a scratch
 * directory.
 */
#include "report/results_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/worked_case.hpp"
#include "tests/report/scratch_directory.hpp"

namespace sepflash {
namespace {

using testing::entriesOf;
using testing::readBytes;

// Has to be an absolute path: the scratch directory fixture changes the working directory before
// its test reads from here.
const std::string kFixtures = SEPFLASH_REPORT_FIXTURES;

// Results of the worked case that print as the separator train's do.
TrainResult workedResult() {
    // These figures belong to worked.results; changing one means changing that file too.
    TrainResult r;
    r.oilComposition = {0.00019f, 0.0f,     0.0f,     0.00147f, 0.00919f, 0.03204f,
                        0.01358f, 0.04491f, 0.02357f, 0.02484f, 0.09063f, 0.75960f};
    r.gasComposition = {0.01582f, 0.0f,     0.00281f, 0.63861f, 0.16270f, 0.09775f,
                        0.01502f, 0.03507f, 0.00748f, 0.00600f, 0.00761f, 0.01113f};
    r.oilFormationVolumeFactor = 1.4662f;
    r.stockTankOilGravity = 40.36f;
    r.gasOilRatio = 796.8f;
    r.separatorGasGravity = 0.9388f;
    r.separatorGasHeatingValue = 1501.1f;
    return r;
}

std::string workedReport() {
    // A file that cannot be opened reads as an empty string, not as an error.
    return readBytes(kFixtures + "/worked.results");
}

// The lines of a report without their CR LF; the end-of-file mark is checked and dropped.
std::vector<std::string> linesOf(std::string bytes) {
    // The size test keeps the unsigned subtraction from wrapping on a text shorter than three
    // bytes.
    EXPECT_EQ(bytes.substr(bytes.size() >= 3 ? bytes.size() - 3 : 0), "\r\n\x1A");
    bytes.pop_back();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are kept, so indexes match the printed lines: "A\r\n\r\n" gives "A" and "", and
    // start ends at 5, the size.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
    return lines;
}

using ResultsReport = testing::ScratchDirectory;

TEST_F(ResultsReport, WorkedCaseGivesTheWorkedReportByteForByte) {
    // Without this, a missing fixture would show up only as a confusing mismatch of the whole
    // text.
    ASSERT_FALSE(workedReport().empty());
    const std::string report = formatResultsReport(testing::workedCaseInputs(), workedResult());
    EXPECT_EQ(report, workedReport());
    // Formatting alone leaves the disk alone.
    EXPECT_TRUE(entriesOf(".").empty());
    writeReportFile(std::string(kReportFileName), report);
    EXPECT_EQ(readBytes("Results"), workedReport());
    // Hidden names count too, so a temporary file left by the writer would fail here.
    EXPECT_EQ(entriesOf("."), std::set<std::string>{"Results"});
}

// A suite name of its own, because GoogleTest does not let TEST and TEST_F share one.
TEST(ResultsReportLayout, FieldsTooNarrowShowAsterisksAndTheLineGoesOn) {
    FluidCase c = testing::workedCaseInputs();
    c.reservoirTemperature = -100.0f;
    c.plusMolecularWeight = 100000.0f;
    TrainResult r = workedResult();
    r.stockTankOilGravity = 100.0f;

    std::vector<std::string> expected = linesOf(workedReport());
    // -100.00 takes seven characters and the field has six; likewise 100000.00 needs nine of
    // eight, and 100.00 six of five.
    expected[4] = "Reservoir Conditions              4000.00             ******";
    expected[25] = "Molecular Weight Heptanes Plus      ********  Lbs/(Lb*Mole)";
    expected[28] = "Stock Tank Oil Gravity                *****   Deg. API";
    EXPECT_EQ(linesOf(formatResultsReport(c, r)), expected);
}

TEST(ResultsReportLayout, OneLinePerStageUpToTheTenSlots) {
    struct StageCase {
        std::int32_t stageCount;
        std::size_t lines;
        std::string_view lastStageLine;  // empty: no stage line
    };
    // The line count is 30 plus the stage count held between 0 and 10.
    constexpr StageCase kCases[] = {
        {1, 31, "Stage 1                            100.00              -9.50"},
        {10, 40, "Stage10                           1000.00             -95.00"},
        // Counts outside 1 to 10 pass the dialogue unchecked.
        {0, 30, ""},
        {-3, 30, ""},
        {11, 40, "Stage10                           1000.00             -95.00"},
    };
    const std::vector<std::string> worked = linesOf(workedReport());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stageCount);
        FluidCase fluidCase = testing::workedCaseInputs();
        fluidCase.stageCount = c.stageCount;
        // Every slot is filled whatever the count, so a line too many or too few shows. At slot 9
        // the temperature is -95.00, which just fills its six characters.
        for (std::size_t slot = 0; slot < fluidCase.stagePressure.size(); ++slot) {
            fluidCase.stagePressure[slot] = 100.0f * static_cast<float>(slot + 1);
            fluidCase.stageTemperature[slot] = -9.5f * static_cast<float>(slot + 1);
        }
        const std::vector<std::string> lines =
            linesOf(formatResultsReport(fluidCase, workedResult()));
        // Must stop the test on a mismatch, since the indexing and std::equal below rely on this
        // size.
        ASSERT_EQ(lines.size(), c.lines);
        const std::size_t stages = c.lines - 30;
        EXPECT_EQ(lines[4].substr(0, 20), "Reservoir Conditions");
        EXPECT_EQ(lines[5 + stages].substr(0, 19), "Standard Conditions");
        if (stages > 0) {
            EXPECT_EQ(lines[4 + stages], c.lastStageLine);
        }
        // The lines after the stage block are the worked report's, shifted.
        EXPECT_TRUE(std::equal(worked.begin() + 7, worked.end(),
                               lines.begin() + 5 + static_cast<long>(stages)));
    }
}

// The compiled layout against the format texts read as written: ordinary figures, fields too
// narrow, values no field can show, and the stage counts that decide the number of lines.
TEST(ResultsReportLayout, CompiledFormatsGiveWhatTheFormatTextsGive) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Figures {
        std::int32_t stageCount;
        float value;  // put in every field; 0: the worked figures
    };
    constexpr Figures kCases[] = {
        {2, 0.0f},     {0, 0.0f},       {10, 0.0f},
        {11, -0.0f},   {-1, 1e30f},     {3, -123456.7f},
        {2, 0.125f},   {10, kInfinity}, {1, std::numeric_limits<float>::quiet_NaN()},
        {4, 1.4e-45f},
    };
    for (const auto& figures : kCases) {
        SCOPED_TRACE(figures.stageCount);
        SCOPED_TRACE(figures.value);
        FluidCase c = testing::workedCaseInputs();
        TrainResult r = workedResult();
        c.stageCount = figures.stageCount;
        // -0.0f equals 0.0f, so only the sign bit tells it from the marker for the worked figures.
        if (figures.value != 0.0f || std::signbit(figures.value)) {
            const float v = figures.value;
            // Some fields take v and others -v, so each case meets both signs.
            c.feedComposition.fill(v);
            c.stagePressure.fill(v);
            c.stageTemperature.fill(-v);
            c.plusSpecificGravity = c.plusMolecularWeight = v;
            c.reservoirPressure = c.standardTemperature = v;
            c.reservoirTemperature = c.standardPressure = -v;
            r.oilComposition.fill(v);
            r.gasComposition.fill(-v);
            r.oilFormationVolumeFactor = r.stockTankOilGravity = r.gasOilRatio = v;
            r.separatorGasGravity = r.separatorGasHeatingValue = -v;
        }
        // Shows only that the two agree; the stored report is what ties the layout to known text.
        EXPECT_EQ(formatResultsReport(c, r), formatResultsReportFromFormatTexts(c, r));
    }
}

}  // namespace
}  // namespace sepflash
