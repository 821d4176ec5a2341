// A grid of two stages is the program's own calculation at every point: the point at the
// case's pressures is what sepflash writes to "Results", every row of the CSV is a single run
// of the train at its two pressures, and the rows come with the first stage outer. The matrix
// and the plot show them as they are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>
#include "flash/separator_train.hpp"
#include "report/results_report.hpp"
#include "support/same_float.hpp"
#include "support/xml_check.hpp"
#include "tests/report/scratch_directory.hpp"
#include "tests/sweep/sweep_fixture.hpp"
#include "toolkit/text.hpp"

namespace sepflash {
namespace {

using testing::crLfRecords;
using testing::csvFields;
using testing::occurrences;
using testing::parsedFloat;
using testing::readBytes;
using testing::runTool;
using testing::SameFloat;

using GridFiles = testing::ScratchDirectory;

// The README's grid: 25 x 28 points about the volatile oil's own 900 and 150 psia.
const std::vector<std::string> kVolatileGrid = {
    "--stage", "1", "--from", "300", "--to", "1500", "--points", "25",
    "--stage", "2", "--from", "30",  "--to", "300",  "--points", "28"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              std::initializer_list<std::string> more) {
    arguments.insert(arguments.end(), more);
    return arguments;
}

// The figure that "Results" shows on the line starting with label, e.g. "2.3937".
std::string resultsValue(const std::string& results, std::string_view label) {
    for (const std::string& line : testing::linesOf(results)) {
        if (line.starts_with(label)) {
            const std::size_t start = line.find_first_not_of(' ', label.size());
            return line.substr(start, line.find_first_of(" \r", start) - start);
        }
    }
    ADD_FAILURE() << "no line " << label;
    return {};
}

std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; in >> cell;) {
        cells.push_back(cell);
    }
    return cells;
}

TEST_F(GridFiles, TheCasePointIsTheCaseAndEveryRowASingleRunInOrder) {
    const testing::ToolRun run =
        runTool(with(kVolatileGrid, {"--csv", "grid.csv"}), testing::volatileCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> records = crLfRecords(readBytes("grid.csv"));
    ASSERT_EQ(records.size(), 1u + 25u * 28u);
    EXPECT_EQ(records[0],
              "stage_1_pressure,stage_2_pressure,status,code,message,oil_formation_volume_factor,"
              "stock_tank_oil_gravity,gas_oil_ratio,separator_gas_gravity,"
              "separator_gas_heating_value,stock_tank_oil_moles,warnings");

    // The case's own 900 and 150 psia are row 12 and column 12 of the grid.
    const FluidCase input = testing::caseFrom(testing::volatileCaseText());
    const TrainResult own = runSeparatorTrain(input);
    const std::vector<std::string> fields = csvFields(records[1 + (12 * 28) + 12]);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 3),
              (std::vector<std::string>{"900", "150", "ok"}));
    const float ownFigures[] = {
        own.oilFormationVolumeFactor, own.stockTankOilGravity,      own.gasOilRatio,
        own.separatorGasGravity,      own.separatorGasHeatingValue, own.stockTankOilMoles};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_THAT(parsedFloat(fields[5 + k]), SameFloat(ownFigures[k])) << k;
    }
    // And the table's line for the case shows what "Results" shows.
    const std::vector<std::string> lines = testing::linesOf(run.out);
    const auto caseLine = std::find(lines.begin(), lines.end(), "The case, 900 and 150 psia:");
    ASSERT_NE(caseLine, lines.end()) << run.out;
    const std::string results = formatResultsReport(input, own);
    EXPECT_EQ(
        cellsOf(*(caseLine + 1)),
        (std::vector<std::string>{
            "900", "150", resultsValue(results, "Oil Formation Volume Factor"),
            resultsValue(results, "Stock Tank Oil Gravity"), resultsValue(results, "Gas-Oil Ratio"),
            resultsValue(results, "Separator Gas Gravity"),
            resultsValue(results, "Separator Gas Gross Heating Value"), ".24644", "case"}));

    // Every row in order, the first stage outer, and a sample of them run alone.
    const PressureRange first{.stage = 1, .from = 300.0f, .to = 1500.0f, .points = 25};
    const PressureRange second{.stage = 2, .from = 30.0f, .to = 300.0f, .points = 28};
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string> row = csvFields(records[r]);
        const auto i = static_cast<std::int32_t>((r - 1) / 28);
        const auto j = static_cast<std::int32_t>((r - 1) % 28);
        ASSERT_THAT(parsedFloat(row[0]), SameFloat(first.pressureAt(i))) << r;
        ASSERT_THAT(parsedFloat(row[1]), SameFloat(second.pressureAt(j))) << r;
        if (r % 37 != 0) {
            continue;
        }
        SCOPED_TRACE(records[r]);
        FluidCase changed = input;
        changed.stagePressure[0] = first.pressureAt(i);
        changed.stagePressure[1] = second.pressureAt(j);
        const TrainResult alone = runSeparatorTrain(changed);
        const float figures[] = {alone.oilFormationVolumeFactor,
                                 alone.stockTankOilGravity,
                                 alone.gasOilRatio,
                                 alone.separatorGasGravity,
                                 alone.separatorGasHeatingValue,
                                 alone.stockTankOilMoles};
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_THAT(parsedFloat(row[5 + k]), SameFloat(figures[k])) << k;
        }
    }
}

// The whole of a small grid's table: a row of faults, the case marked, both optima named by
// both pressures, the case's own line and the count of faults.
TEST(GridTable, TheMatrixTheOptimaAndTheCase) {
    const testing::ToolRun run =
        runTool({"--stage", "1", "--from", "0.0001", "--to", "500", "--points", "3", "--stage", "2",
                 "--from", "14.7", "--to", "44.1", "--points", "2", "-q"},
                testing::workedCaseText());
    EXPECT_EQ(run.status, kSweepDone);
    EXPECT_EQ(run.out,
              "Stage 1 and stage 2 pressure grid: 3 x 2 points (the case: 500 and 14.7 psia)\n"
              "Rows: stage 1 from 0.0001 to 500 psia; columns: stage 2 from 14.7 to 44.1 psia\n"
              "\n"
              "Stock tank oil gravity, deg API (\"*\" the case, \"[code]\" an arithmetic fault)\n"
              "      psia   14.7    44.1\n"
              "    0.0001 [2100]  [2100]\n"
              " 250.00005  41.02   43.62\n"
              "       500  40.36*  43.28\n"
              "\n"
              "    Stage 1    Stage 2        FVF    Gravity        GOR   Gas grav    Heating  "
              "Oil moles\n"
              "       psia       psia    bbl/STB    deg API    SCF/STB    air = 1    BTU/SCF    "
              "mol/mol\n"
              "Highest stock tank oil gravity, 43.62 deg API, at 250.00005 and 44.1 psia:\n"
              "  250.00005       44.1     1.3636      43.62      648.3      .7739     1288.4     "
              ".50125\n"
              "  (not to be trusted: the last stage, at 44.1 psia, is far above the standard "
              "pressure, 14.7 psia: its liquid is taken as stock tank oil without a flash to "
              "standard conditions, and still holds gas a stock tank would release)\n"
              "Lowest oil formation volume factor, 1.3636 bbl/STB, at 250.00005 and 44.1 psia:\n"
              "  250.00005       44.1     1.3636      43.62      648.3      .7739     1288.4     "
              ".50125\n"
              "  (not to be trusted: the last stage, at 44.1 psia, is far above the standard "
              "pressure, 14.7 psia: its liquid is taken as stock tank oil without a flash to "
              "standard conditions, and still holds gas a stock tank would release)\n"
              "The case, 500 and 14.7 psia:\n"
              "        500       14.7     1.4662      40.36      796.8      .9388     1501.1     "
              ".42991  case\n"
              "Points with an arithmetic fault, left out of the optimum: 2 of 6\n");
}

// The first stage swept, in rows, above its second: where the grid's second stage is not below
// its first, the train is no separator train's, and an optimum there says so.
TEST(GridWarnings, AnOptimumWhereTheStagesDoNotFallIsNotToBeTrusted) {
    const std::vector<std::string> arguments = {"--stage",  "2",  "--from",   "5", "--to",   "100",
                                                "--points", "3",  "--stage",  "1", "--from", "20",
                                                "--to",     "60", "--points", "3"};
    const testing::ToolRun run = runTool(arguments, testing::workedCaseText());
    EXPECT_EQ(run.status, kSweepDone);
    EXPECT_NE(run.out.find("Highest stock tank oil gravity, 41.60 deg API, at 100 and 60 psia:\n"
                           "        100         60     1.4284      41.60"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  (not to be trusted: stage 2 at 100 psia is not below stage 1 at 60 "
                           "psia: separator pressures fall from stage to stage)\n"),
              std::string::npos);
    for (std::string_view warning :
         {"stage 2 is the last stage: its liquid is taken as the stock tank oil as it stands",
          "the highest stock tank oil gravity lies at the end of the stage 2 range, 100 psia: "
          "widen the range",
          "the highest stock tank oil gravity lies at the end of the stage 1 range, 60 psia: "
          "widen the range",
          "the lowest oil formation volume factor, at 100 and 60 psia, is not to be trusted: "
          "stage 2 at 100 psia is not below stage 1 at 60 psia"}) {
        EXPECT_NE(run.err.find(joinText("sepflash-sweep: warning: ", warning)), std::string::npos)
            << warning << "\n"
            << run.err;
    }
    std::vector<std::string> quiet = arguments;
    quiet.emplace_back("-q");
    const testing::ToolRun silent = runTool(quiet, testing::workedCaseText());
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.out, run.out);
}

// The pixel boxes of the map's cells: the rectangles of the first group drawn with crisp edges.
struct Box {
    double x, y, width, height;
    bool holds(double px, double py) const {
        return px > x && px < x + width && py > y && py < y + height;
    }
};

double attribute(const std::string& element, std::string_view name) {
    const std::string key = joinText(" ", name, "=\"");
    const std::size_t at = element.find(key);
    EXPECT_NE(at, std::string::npos) << name << " in " << element;
    return std::stod(element.substr(at + key.size()));
}

std::vector<Box> mapCells(const std::string& svg) {
    std::vector<Box> boxes;
    const std::size_t start = svg.find("<g shape-rendering=\"crispEdges\">");
    const std::size_t end = svg.find("</g>", start);
    for (std::size_t at = svg.find("<rect", start); at < end; at = svg.find("<rect", at + 1)) {
        const std::string element = svg.substr(at, svg.find("/>", at) - at);
        boxes.push_back({attribute(element, "x"), attribute(element, "y"),
                         attribute(element, "width"), attribute(element, "height")});
    }
    return boxes;
}

// The values of an attribute over every element that has it, in order.
std::vector<std::string> attributeValues(const std::string& svg, std::string_view name) {
    std::vector<std::string> values;
    const std::string key = joinText(" ", name, "=\"");
    for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        values.push_back(svg.substr(start, svg.find('"', start) - start));
    }
    return values;
}

TEST_F(GridFiles, ThePlotHasOneLabelledContourPerLevelAndMarksTheOptimumAndTheCase) {
    const testing::ToolRun run = runTool(
        with(kVolatileGrid, {"--svg", "grid.svg", "--csv", "g.csv"}), testing::volatileCaseText());
    ASSERT_EQ(run.status, kSweepDone);
    const std::string svg = readBytes("grid.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_NE(svg.find("width=\"800\" height=\"600\""), std::string::npos);

    // The levels: evenly spaced, strictly between the lowest and highest gravity of the grid,
    // each drawn once and labelled on the map and on the colour bar.
    float lowest = 1e9f;
    float highest = -1e9f;
    const std::vector<std::string> records = crLfRecords(readBytes("g.csv"));
    for (std::size_t r = 1; r < records.size(); ++r) {
        const float gravity = parsedFloat(csvFields(records[r])[6]);
        lowest = std::min(lowest, gravity);
        highest = std::max(highest, gravity);
    }
    const std::vector<std::string> levels = attributeValues(svg, "data-level");
    ASSERT_GE(levels.size(), 4u);
    EXPECT_EQ(occurrences(svg, "class=\"contour\""), levels.size());
    const double step = std::stod(levels[1]) - std::stod(levels[0]);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i]);
        const double level = std::stod(levels[i]);
        EXPECT_GT(level, static_cast<double>(lowest));
        EXPECT_LT(level, static_cast<double>(highest));
        EXPECT_NEAR(level, std::stod(levels[0]) + (static_cast<double>(i) * step), 1e-9);
        EXPECT_NE(svg.find(joinText(">", levels[i], "</text>")), std::string::npos);
    }
    EXPECT_GT(std::stod(levels[0]) - step, static_cast<double>(lowest) - 1e-9 - step);
    EXPECT_LT(std::stod(levels.back()) + step, static_cast<double>(highest) + step);
    EXPECT_EQ(occurrences(svg, "class=\"contour-label\""), levels.size());

    EXPECT_EQ(occurrences(svg, "id=\"optimum-gravity\""), 1u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-fvf\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"case\""), 1u);
    for (std::string_view text :
         {"highest 48.03 \u00B0API at 550 and 70 psia", "lowest 2.3760 bbl/STB at 550 and 70 psia",
          "the case, 900 and 150 psia: 47.74 \u00B0API", "Stage 1 pressure, psia",
          "Stage 2 pressure, psia", "Stock tank oil gravity, \u00B0API", "contours every 0.2"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // 25 x 28 cells in 64 colours: merged along the rows, far fewer rectangles than points.
    const std::vector<Box> cells = mapCells(svg);
    EXPECT_GT(cells.size(), 28u);
    EXPECT_LT(cells.size(), 25u * 28u);
    EXPECT_EQ(svg.find("href"), std::string::npos);
}

TEST_F(GridFiles, FaultsAreLeftBlankAndListedAndACaseOutsideIsSaidToBe) {
    // Below about 9 psia the first stage meets a division by zero: the grid's first column
    // of stage 1 pressures, 0.0001 psia, fails at each of stage 2's pressures.
    const testing::ToolRun run =
        runTool({"--stage", "1", "--from", "0.0001", "--to", "100", "--points", "5", "--stage", "2",
                 "--from", "2", "--to", "10", "--points", "4", "--svg", "grid.svg"},
                testing::workedCaseText());
    ASSERT_EQ(run.status, kSweepDone) << run.err;
    const std::string svg = readBytes("grid.svg");
    EXPECT_EQ(testing::xmlProblem(svg), "");
    // As many as fit on the line.
    EXPECT_NE(svg.find(">blank: 4 of 20 points met an arithmetic fault: code 2100 at 0.0001 and 2 "
                       "psia; and 3 more</text>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("the case, 500 and 14.7 psia: 40.36 \u00B0API, outside the grid"),
              std::string::npos);
    EXPECT_EQ(occurrences(svg, "class=\"case\""), 0u);
    // The failed points are at the left edge, x = 84; their cells reach a quarter of the way
    // to the next column. No cell of the map covers them, and every other point is covered.
    const std::vector<Box> cells = mapCells(svg);
    for (int j = 0; j < 4; ++j) {
        const double y = 444.0 - (396.0 * j / 3.0);
        for (int i = 0; i < 5; ++i) {
            // At the edges of the map, a little inside it.
            const double x = 84.0 + (540.0 * i / 4.0) + (i == 0 ? 2.0 : i == 4 ? -2.0 : 0.0);
            const double inside = y + (j == 0 ? -2.0 : j == 3 ? 2.0 : 0.0);
            const bool covered = std::any_of(cells.begin(), cells.end(),
                                             [&](const Box& b) { return b.holds(x, inside); });
            EXPECT_EQ(covered, i > 0) << i << ", " << j;
        }
    }
}

// The tool keeps 4 bytes a point of a grid (5 under a limit) while it runs; a program that kept
// every point draws the same bytes from them with the library's plot.
TEST_F(GridFiles, TheToolsPlotIsTheLibrarysPlotOfThePoints) {
    const FluidCase fluid = testing::caseFrom(testing::volatileCaseText());
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "under a limit" : "without a limit");
        std::vector<std::string> arguments = with(kVolatileGrid, {"--svg", "grid.svg", "-q"});
        if (limited) {
            arguments.insert(arguments.end(), {"--max-tvp", "22.4"});
        }
        ASSERT_EQ(runTool(arguments, testing::volatileCaseText()).status, kSweepDone);
        SweepGrid grid({{.stage = 1, .from = 300.0f, .to = 1500.0f, .points = 25},
                        {.stage = 2, .from = 30.0f, .to = 300.0f, .points = 28}});
        if (limited) {
            grid.addVaporPressure();
        }
        const std::vector<SweepPoint> points = sweepPoints(fluid, grid, 3);
        SweepSummary summary;
        for (const SweepPoint& point : points) {
            countPoint(summary, point);
        }
        const GridPlotData data =
            gridPlotData(points, grid, {900.0f, 150.0f}, evaluateTrain(fluid), summary,
                         limited ? std::optional<float>(22.4f) : std::nullopt);
        EXPECT_TRUE(readBytes("grid.svg") == gridPlotSvg(data));
    }
}

// The README shows this plot; it must stay what the tool draws.
TEST_F(GridFiles, TheReadmeContourPlotIsTheVolatileGrid) {
    ASSERT_EQ(
        runTool(with(kVolatileGrid, {"--svg", "grid.svg"}), testing::volatileCaseText()).status,
        kSweepDone);
    EXPECT_TRUE(readBytes("grid.svg") == readBytes(SEPFLASH_SWEEP_DIR "/volatile-grid.svg"))
        << "regenerate sweep/volatile-grid.svg with the grid command of sweep/README.md";
}

}  // namespace
}  // namespace sepflash
