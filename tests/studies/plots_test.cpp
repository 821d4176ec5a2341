// The plots of the studies from the library's plain data: each a well-formed document with its
// marks, no external reference and every text escaped; each value axis ticked at multiples of
// 1, 2 or 5 times a power of ten, no label twice on an axis, even where the values barely
// differ; and the data made all at once from the points is the data the tool's collectors make.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>
#include "report/data_text.hpp"
#include "support/worked_case.hpp"
#include "support/xml_check.hpp"

namespace sepflash {
namespace {

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The value of attribute name in the element that starts at `at`.
std::string attributeOf(std::string_view svg, std::size_t at, std::string_view name) {
    const std::size_t end = svg.find('>', at);
    const std::string key = std::string(" ") + std::string(name) + "=\"";
    const std::size_t start = svg.find(key, at);
    if (start == std::string_view::npos || start > end) {
        return "";
    }
    const std::size_t from = start + key.size();
    return std::string(svg.substr(from, svg.find('"', from) - from));
}

struct Label {
    std::string x;
    std::string y;
    std::string anchor;
    std::string text;
};

// Every text element without markup inside, in document order.
std::vector<Label> labelsOf(std::string_view svg) {
    std::vector<Label> labels;
    for (std::size_t at = svg.find("<text "); at != std::string_view::npos;
         at = svg.find("<text ", at + 1)) {
        const std::size_t open = svg.find('>', at) + 1;
        labels.push_back({attributeOf(svg, at, "x"), attributeOf(svg, at, "y"),
                          attributeOf(svg, at, "text-anchor"),
                          std::string(svg.substr(open, svg.find("</text>", open) - open))});
    }
    return labels;
}

// The labels of one axis: those standing at x with the anchor (a vertical axis), or at y (a
// horizontal one), and, on a vertical axis, with y between low and high.
std::vector<std::string> axisLabels(const std::vector<Label>& labels, std::string_view x,
                                    std::string_view y, std::string_view anchor, double low = 0,
                                    double high = 1e9) {
    std::vector<std::string> texts;
    for (const Label& label : labels) {
        const bool here = x.empty() ? label.y == y : label.x == x;
        const double at = std::strtod(label.y.c_str(), nullptr);
        if (here && label.anchor == anchor && at >= low && at <= high) {
            texts.push_back(label.text);
        }
    }
    return texts;
}

// The step of 1, 2 or 5 times a power of ten that difference is, to a rounding; 0 if none.
double oneTwoFiveStep(double difference) {
    const double power = std::pow(10.0, std::floor(std::log10(difference) + 1e-9));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (std::fabs((difference / power) - m) < 1e-6) {
            return m * power;
        }
    }
    return 0.0;
}

// An axis's labels, two or more, read as numbers: each once, in even steps of 1, 2 or 5 times a
// power of ten, each a multiple of the step.
void expectTicks(const std::vector<std::string>& texts, std::string_view axis) {
    SCOPED_TRACE(axis);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size())
        << ::testing::PrintToString(texts);
    std::vector<double> values;
    for (const std::string& text : texts) {
        char* end = nullptr;
        values.push_back(std::strtod(text.c_str(), &end));
        EXPECT_EQ(*end, '\0') << text;
    }
    std::sort(values.begin(), values.end());
    const double step = oneTwoFiveStep(values[1] - values[0]);
    ASSERT_GT(step, 0.0) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            EXPECT_NEAR(values[i] - values[i - 1], step, step * 1e-6)
                << ::testing::PrintToString(texts);
        }
        EXPECT_NEAR(std::round(values[i] / step), values[i] / step, 1e-6) << texts[i];
    }
}

void expectSelfContained(std::string_view svg) {
    EXPECT_EQ(testing::xmlProblem(svg), "");
    EXPECT_EQ(svg.find("href"), std::string_view::npos);
    EXPECT_EQ(occurrences(svg, "http"), 1u);  // the namespace name
    EXPECT_EQ(occurrences(svg, "url("), occurrences(svg, "url(#"));
}

// A sweep of the worked case's first stage, as every front end runs it.
struct WorkedSweep {
    PressureRange range{.stage = 1, .from = 20.0f, .to = 1000.0f, .points = 50};
    std::vector<SweepPoint> points;
    SweepSummary summary;

    WorkedSweep() {
        const SweepGrid grid(range);
        for (std::int32_t i = 0; i < grid.pointCount(); ++i) {
            points.push_back(grid.evaluate(testing::workedCaseInputs(), i));
            countPoint(summary, points.back());
        }
    }
};

// The sweep's three panels, from the top: the y between which their labels stand.
constexpr std::array<std::pair<double, double>, 3> kSweepPanels = {
    {{58.0, 192.0}, {218.0, 352.0}, {378.0, 512.0}}};

void expectSweepTicks(const std::string& svg) {
    const std::vector<Label> labels = labelsOf(svg);
    expectTicks(axisLabels(labels, "", "526.0", "middle"), "the swept values");
    for (const auto& [low, high] : kSweepPanels) {
        expectTicks(axisLabels(labels, "82.0", "", "end", low, high), "a panel's values");
    }
}

TEST(SweepPlot, TheWorkedSweepMarksBothOptimaAndTheCase) {
    const WorkedSweep sweep;
    const std::string svg =
        sweepPlotSvg(sweepPlotData(sweep.points, sweep.range, 500.0f, sweep.summary));
    expectSelfContained(svg);
    EXPECT_NE(svg.find("width=\"800\" height=\"600\""), std::string::npos);
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 2u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-gravity\""), 1u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-fvf\""), 1u);
    EXPECT_NE(svg.find(">highest 41.27 \u00B0API at 140 psia</text>"), std::string::npos);
    EXPECT_NE(svg.find("Dotted: the case, 500 psia."), std::string::npos);
    expectSweepTicks(svg);
}

TEST(SweepPlot, TheDataOfThePointsIsTheDataOfTheirPlotPoints) {
    const WorkedSweep sweep;
    SweepPlotData collected{.range = sweep.range,
                            .caseValue = 500.0f,
                            .points = {},
                            .optima = plotOptima(sweep.summary)};
    for (const SweepPoint& point : sweep.points) {
        collected.points.push_back(sweepPlotPoint(point));
    }
    EXPECT_EQ(sweepPlotSvg(collected),
              sweepPlotSvg(sweepPlotData(sweep.points, sweep.range, 500.0f, sweep.summary)));
    EXPECT_EQ(sizeof(SweepPlotPoint), 16u);
}

// Axes over values that differ in their last digits only: a range of 8 psia at 1e13 psia, one
// of 2e-5 psia at 1 psia, and a curve flat but for one unit in the last place of a single. The
// exponent form with six digits gave "1e+13" at every tick of the first and "1" at each of the
// second's.
TEST(SweepPlot, NoAxisLabelsTwoTicksAlike) {
    const auto plotOver = [](float from, float to, float gravity) {
        SweepPlotData data{.range = {.stage = 2, .from = from, .to = to, .points = 9},
                           .caseValue = from,
                           .points = {},
                           .optima = {}};
        for (std::int32_t i = 0; i < 9; ++i) {
            const float value = data.range.pressureAt(i);
            // Every other point one unit in the last place higher.
            const float g = i % 2 == 0 ? gravity : std::nextafter(gravity, 100.0f);
            data.points.push_back(
                {.value = value,
                 .stockTankOilGravity = g,
                 .oilFormationVolumeFactor = 1.0f + (0.125f * static_cast<float>(i)),
                 .gasOilRatio = 1.0e13f + (1.0e6f * static_cast<float>(i))});
        }
        return sweepPlotSvg(data);
    };
    for (const auto& [from, to] :
         {std::pair(1.0e13f, std::nextafter(1.0e13f, 2.0e13f) + 8.0e6f), std::pair(1.0f, 1.00002f),
          std::pair(20.0f, 1000.0f), std::pair(1.0e-6f, 3.0e-6f), std::pair(1.0e6f, 9.0e6f)}) {
        SCOPED_TRACE(::testing::PrintToString(std::pair(from, to)));
        const std::string svg = plotOver(from, to, 40.0f);
        expectSelfContained(svg);
        expectSweepTicks(svg);
    }
}

// A curve goes through every point up to two points a pixel column, 1360 over the panel's 680
// columns, and is thinned only beyond: to the lowest and the highest of each column, here all
// in one.
TEST(SweepPlot, ACurveIsThinnedOnlyBeyondTwoPointsAColumn) {
    const auto verticesOfEachCurve = [](std::int32_t count) {
        SweepPlotData data{.range = {.stage = 1, .from = 100.0f, .to = 1000.0f, .points = count},
                           .caseValue = 500.0f,
                           .points = {},
                           .optima = {}};
        for (std::int32_t i = 0; i < count; ++i) {
            data.points.push_back({.value = 500.0f,
                                   .stockTankOilGravity = static_cast<float>(40 + (i % 7)),
                                   .oilFormationVolumeFactor = static_cast<float>(1 + (i % 5)),
                                   .gasOilRatio = static_cast<float>(700 + (i % 3))});
        }
        const std::string svg = sweepPlotSvg(data);
        std::vector<std::size_t> vertices;
        for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
             at = svg.find("<polyline", at + 1)) {
            const std::size_t start = svg.find("points=\"", at) + 8;
            const std::size_t end = svg.find('"', start);
            vertices.push_back(static_cast<std::size_t>(
                std::count(svg.begin() + static_cast<std::ptrdiff_t>(start),
                           svg.begin() + static_cast<std::ptrdiff_t>(end), ',')));
        }
        return vertices;
    };
    EXPECT_EQ(verticesOfEachCurve(1360), std::vector<std::size_t>(3, 1360));
    EXPECT_EQ(verticesOfEachCurve(1361), std::vector<std::size_t>(3, 2));
}

TEST(SweepPlot, ARangeNoAxisShowsIsRefused) {
    for (const auto& [from, to] : {std::pair(500.0f, 500.0f), std::pair(500.0f, 20.0f),
                                   std::pair(0.0f, std::numeric_limits<float>::infinity())}) {
        SweepPlotData data{.range = {.stage = 1, .from = from, .to = to, .points = 2},
                           .caseValue = 0,
                           .points = {},
                           .optima = {}};
        EXPECT_THROW(sweepPlotSvg(data), std::invalid_argument);
    }
}

GridPlotData flatGrid(float gravity) {
    const SweepGrid grid({{.stage = 1, .from = 300.0f, .to = 900.0f, .points = 3},
                          {.stage = 2, .from = 30.0f, .to = 150.0f, .points = 3}});
    GridPlotData data = gridPlotData(grid);
    for (std::int32_t index = 0; index < grid.pointCount(); ++index) {
        data.addComputed(index, gravity);
    }
    data.caseValues = {900.0f, 150.0f};
    data.caseGravity = gravity;
    data.optima.highestGravity = PlotMark{{300.0f, 30.0f}, gravity};
    data.optima.lowestFormationVolumeFactor = PlotMark{{300.0f, 30.0f}, 1.5f};
    return data;
}

// A field of one gravity has no contour: its colour bar has one tick, at its middle, with that
// gravity beside it.
TEST(GridPlot, TheColourBarOfAFlatFieldIsTickedOnceAtItsMiddle) {
    const std::string svg = gridPlotSvg(flatGrid(41.5f));
    expectSelfContained(svg);
    EXPECT_EQ(occurrences(svg, "class=\"contour\""), 0u);
    // The bar's labels stand at one x; the middle of the bar is 246.
    EXPECT_EQ(occurrences(svg, "<text x=\"692.0\""), 1u);
    EXPECT_NE(
        svg.find("<line x1=\"664.0\" y1=\"246.0\" x2=\"689.0\" y2=\"246.0\" stroke=\"#333\"/>\n"
                 "<text x=\"692.0\" y=\"250.0\" text-anchor=\"start\">41.50</text>\n"),
        std::string::npos)
        << svg;
}

void expectGridTicks(const std::string& svg) {
    const std::vector<Label> labels = labelsOf(svg);
    expectTicks(axisLabels(labels, "", "462.0", "middle"), "across");
    expectTicks(axisLabels(labels, "76.0", "", "end"), "up");
    // The colour bar's, at the contour levels.
    expectTicks(axisLabels(labels, "692.0", "", "start"), "the colour bar");
}

TEST(GridPlot, TheVolatileGridMarksTheOptimaAndTheCaseAndTicksEachAxisOnce) {
    const FluidCase volatileOil = readCaseFile(SEPFLASH_EXAMPLES_DIR "/volatile_oil.case");
    const SweepGrid grid({{.stage = 1, .from = 300.0f, .to = 1500.0f, .points = 25},
                          {.stage = 2, .from = 30.0f, .to = 300.0f, .points = 28}});
    const std::vector<SweepPoint> points = sweepPoints(volatileOil, grid);
    SweepSummary summary;
    for (const SweepPoint& point : points) {
        countPoint(summary, point);
    }
    const GridPlotData data =
        gridPlotData(points, grid, {900.0f, 150.0f}, evaluateTrain(volatileOil), summary);
    const std::string svg = gridPlotSvg(data);
    expectSelfContained(svg);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-gravity\""), 1u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-fvf\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"case\""), 1u);
    EXPECT_GT(occurrences(svg, "class=\"contour\""), 3u);
    EXPECT_NE(svg.find("the case, 900 and 150 psia: 47.74 \u00B0API"), std::string::npos);
    expectGridTicks(svg);

    // A grid over gravities one unit in the last place apart, and ranges at 1e13 psia.
    GridPlotData narrow = flatGrid(40.0f);
    narrow.ranges[0].from = 1.0e13f;
    narrow.ranges[0].to = std::nextafter(1.0e13f, 2.0e13f) + 8.0e6f;
    narrow.addComputed(4, std::nextafter(40.0f, 41.0f));
    narrow.addComputed(8, std::nextafter(std::nextafter(40.0f, 41.0f), 41.0f));
    const std::string narrowSvg = gridPlotSvg(narrow);
    expectSelfContained(narrowSvg);
    expectGridTicks(narrowSvg);
}

TEST(GridPlot, TextIsEscapedAndDataNoGridGivesIsRefused) {
    GridPlotData data = flatGrid(41.5f);
    data.caseGravity.reset();
    data.caseFault = "a <fault> & \"its\" words";
    const std::string svg = gridPlotSvg(data);
    expectSelfContained(svg);
    EXPECT_NE(svg.find("a &lt;fault&gt; &amp; &quot;its&quot; words"), std::string::npos);

    GridPlotData short_ = flatGrid(41.5f);
    short_.gravities.pop_back();
    EXPECT_THROW(gridPlotSvg(short_), std::invalid_argument);
    GridPlotData onePoint = flatGrid(41.5f);
    onePoint.ranges[1].points = 1;
    EXPECT_THROW(gridPlotSvg(onePoint), std::invalid_argument);
    EXPECT_THROW(data.addComputed(9, 40.0f), std::invalid_argument);
}

// The optimum of the worked case's first stage, with its plan.
struct WorkedOptimum {
    FluidCase fluid = testing::workedCaseInputs();
    OptimizePlan plan;
    SweepPoint casePoint = evaluateTrain(fluid);

    explicit WorkedOptimum(std::optional<float> maxTvp = std::nullopt) {
        OptimizeRequest request;
        request.maxTrueVaporPressure = maxTvp;
        const ResolvedPlan resolved = resolveOptimizePlan(fluid, request);
        EXPECT_EQ(resolved.error, "");
        plan = resolved.plan;
    }
};

void expectOptimumTicks(const std::string& svg, bool heated) {
    const std::vector<Label> labels = labelsOf(svg);
    expectTicks(axisLabels(labels, "72.0", "", "end"), "the stages' values");
    expectTicks(axisLabels(labels, "582.0", "", "end"), "the objective");
    if (heated) {
        expectTicks(axisLabels(labels, "442.0", "", "end"), "the heated temperature");
    }
}

TEST(OptimumPlot, MarksTheOptimumTheCaseAndTheVariedStage) {
    const WorkedOptimum worked;
    const OptimumFound found = optimizeStages(worked.fluid, worked.plan);
    ASSERT_TRUE(found.point);
    const OptimumPlotData data =
        optimumPlotData(worked.fluid, worked.plan, found, worked.casePoint);
    ASSERT_EQ(data.stages.size(), 2u);
    EXPECT_TRUE(data.stages[0].varied);
    EXPECT_FALSE(data.stages[1].varied);
    EXPECT_EQ(data.stages[0].optimumValue, found.pressure[0]);
    EXPECT_EQ(data.stages[1].optimumValue, 14.7f);
    EXPECT_EQ(data.caseObjective, worked.casePoint.result().stockTankOilGravity);
    EXPECT_EQ(data.optimumObjective, found.point->result().stockTankOilGravity);

    const std::string svg = optimumPlotSvg(data);
    expectSelfContained(svg);
    EXPECT_NE(svg.find("width=\"800\" height=\"420\""), std::string::npos);
    EXPECT_NE(svg.find(">Stage 1 for the highest stock tank oil gravity</text>"),
              std::string::npos);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-gravity\""), 1u);
    EXPECT_EQ(occurrences(svg, "id=\"optimum-fvf\""), 0u);
    // Each stage's two bars and the objective's two.
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 3u);
    EXPECT_EQ(occurrences(svg, "class=\"case\""), 3u);
    EXPECT_EQ(occurrences(svg, "<g class=\"stage\" data-stage=\"1\" data-varied=\"true\">"), 1u);
    EXPECT_EQ(occurrences(svg, "<g class=\"stage\" data-stage=\"2\" data-varied=\"false\">"), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"varied\" data-stage=\"1\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"varied\""), 1u);
    EXPECT_NE(svg.find(">" + shortestDecimal(found.pressure[0]) + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">41.28</text>"), std::string::npos);  // the optimum's gravity
    EXPECT_NE(svg.find(">40.36</text>"), std::string::npos);  // the case's
    EXPECT_EQ(svg.find("class=\"heated\""), std::string::npos);
    expectOptimumTicks(svg, false);
}

TEST(OptimumPlot, UnderAnActiveLimitTheHeatedTemperatureIsShown) {
    const WorkedOptimum worked(10.0f);
    const LimitedOptimum found = optimizeUnderLimit(worked.fluid, worked.plan);
    ASSERT_TRUE(found.active && found.limited.point);
    const OptimumPlotData data =
        optimumPlotData(worked.fluid, worked.plan, found, worked.casePoint);
    EXPECT_TRUE(data.limitActive);
    EXPECT_TRUE(data.stages[1].heated);
    EXPECT_EQ(data.stages[1].optimumTemperature, found.limited.temperature[1]);
    const std::string svg = optimumPlotSvg(data);
    expectSelfContained(svg);
    EXPECT_EQ(occurrences(svg, "<g class=\"heated\" data-stage=\"2\">"), 1u);
    EXPECT_NE(svg.find("The true vapour pressure at most 10 psia: the limit is active, the last "
                       "stage heated from 60 to "),
              std::string::npos);
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 4u);
    expectOptimumTicks(svg, true);
}

TEST(OptimumPlot, WithoutAnOptimumOnlyTheCaseIsDrawnAndBadDataIsRefused) {
    const WorkedOptimum worked;
    OptimizePlan plan = worked.plan;
    plan.objective = Objective::lowestFormationVolumeFactor;
    OptimumPlotData data = optimumPlotData(worked.fluid, plan, OptimumFound{}, worked.casePoint);
    EXPECT_FALSE(data.optimumObjective);
    const std::string svg = optimumPlotSvg(data);
    expectSelfContained(svg);
    EXPECT_EQ(occurrences(svg, "class=\"optimum\""), 0u);
    EXPECT_EQ(occurrences(svg, "class=\"case\""), 3u);
    EXPECT_NE(svg.find("No train of the search could be computed: there is no optimum."),
              std::string::npos);
    EXPECT_NE(svg.find(">Stage 1 for the lowest oil formation volume factor</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">Oil FVF, bbl/STB</text>"), std::string::npos);

    data.caseObjective.reset();
    data.caseFault = "REAL divide by zero & more";
    EXPECT_NE(optimumPlotSvg(data).find("met a fault: REAL divide by zero &amp; more."),
              std::string::npos);
    data.stages.clear();
    EXPECT_THROW(optimumPlotSvg(data), std::invalid_argument);
}

}  // namespace
}  // namespace sepflash
