#pragma once

// The studies as pictures: a sweep, a grid of two stages and an optimum, each a self-contained
// SVG document made from plain values, so that every front end draws the same bytes of the same
// study. The values are those a study gives (the points, the summary, the case's own), kept as a
// plot needs them: the tool keeps 16 bytes a point of a sweep and 4 of a grid while the points
// are computed, and a program that kept every point makes the same data from them at once.
//
// Every document is UTF-8 with an XML declaration, its text XML-escaped, and no external
// reference (no link, no image, no style sheet). A value axis is ticked at the multiples of 1, 2
// or 5 times a power of ten, each tick labelled once and no label shown twice on one axis.
// Coordinates are written to a tenth of a user unit, which is a pixel at the document's size.
//
// Part of <sepflash/sepflash.hpp>, which includes it after the studies; include that.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sepflash {

// The size of the plots of a sweep and of a grid, in pixels.
inline constexpr int kPlotWidth = 800;
inline constexpr int kPlotHeight = 600;
// The plot of an optimum's, smaller: a few bars.
inline constexpr int kOptimumPlotHeight = 420;

// An optimum of a sweep or a grid, as the plot marks it: where it lies and its figure there.
struct PlotMark {
    // psia, or deg F where temperatures are swept: the swept stages' values in the order given,
    // the second 0 in a sweep of one stage.
    std::array<float, kMaxSweptStages> values{};
    float figure =
        0;  // deg API at the highest gravity, bbl/STB at the lowest formation volume factor
};

struct PlotOptima {
    std::optional<PlotMark> highestGravity;               // figure: stock tank oil gravity
    std::optional<PlotMark> lowestFormationVolumeFactor;  // figure: oil formation volume factor
};

// The optima of a summary; each unset where the summary has none (every point met a fault).
SEPFLASH_API PlotOptima plotOptima(const SweepSummary& summary);

// ---------------------------------------------------------------------------------------------
// A sweep: 800 by 600, three panels over one axis of the swept value, stock tank oil gravity on
// top, oil formation volume factor in the middle, gas-oil ratio at the bottom. The highest oil
// gravity and the lowest formation volume factor are each marked by one circle of class
// "optimum" (ids "optimum-gravity" and "optimum-fvf"), named at the right of its panel's title,
// with a dashed line through the three panels; the case's own value has a dotted line. Points
// with a fault break the curves, and their values are shaded (class "fault") in every panel. A
// curve of more points than its panel has pixel columns is drawn through the lowest and the
// highest point of each column: the same picture with far fewer vertices.

// What the plot keeps of one point, 16 bytes: the figures are NaN where the train met a fault.
struct SweepPlotPoint {
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    float value = 0;                         // psia, or deg F
    float stockTankOilGravity = kNone;       // deg API
    float oilFormationVolumeFactor = kNone;  // bbl/STB
    float gasOilRatio = kNone;               // SCF/STB

    bool computed() const { return !std::isnan(stockTankOilGravity); }
};

// The point at value whose train gave result.
SEPFLASH_API SweepPlotPoint sweepPlotPoint(float value, const TrainResult& result);
// A point of a sweep: its train's figures, or none where it met a fault.
SEPFLASH_API SweepPlotPoint sweepPlotPoint(const SweepPoint& point);

struct SweepPlotData {
    PressureRange range;  // the swept stage, its quantity and its range (from below to)
    // The swept stage's own value in the case, marked where it lies in the range.
    float caseValue = 0;
    std::vector<SweepPlotPoint> points;  // in sweep order
    PlotOptima optima;
};

// The data of a sweep whose every point is at hand: the points in sweep order, the range swept,
// the stage's own value in the case (caseValueOf) and the sweep's summary.
SEPFLASH_API SweepPlotData sweepPlotData(std::span<const SweepPoint> points,
                                         const PressureRange& range, float caseValue,
                                         const SweepSummary& summary);

// Returns the SVG document. Throws std::invalid_argument for a range that does not run from a
// finite value up to a higher one, which no axis can show.
SEPFLASH_API std::string sweepPlotSvg(const SweepPlotData& data);

// ---------------------------------------------------------------------------------------------
// A grid of two stages: 800 by 600, a heat map of the stock tank oil gravity over the plane, the
// first swept stage's value across and the second's up, with labelled contour lines (one path of
// class "contour" per level, its level in data-level), a colour bar with its unit, and both axes
// with ticks and units. Points with a fault are left blank and listed in the legend; the highest
// gravity is marked by the element of id "optimum-gravity", the lowest formation volume factor
// by "optimum-fvf" (both of class "optimum") and the case's own values, when they lie in the
// grid's ranges, by class "case". With a limit on the true vapour pressure, the points above it
// are hatched (class "tvp-above").

// A point with a fault, as the legend lists it.
struct GridPlotFault {
    std::array<float, kMaxSweptStages> values{};  // psia, or deg F
    std::uint16_t code = 0;                       // the fault's error code
};

// The legend lists the first few faults; the rest are counted.
inline constexpr std::size_t kListedGridFaults = 3;

struct GridPlotData {
    // The first swept stage (across, the outer of the grid), then the second (up, the inner).
    std::array<PressureRange, kMaxSweptStages> ranges{};
    std::array<float, kMaxSweptStages> caseValues{};  // the swept stages' own, in the case
    // By point index (see SweepGrid), one a point: deg API, NaN where there is none.
    std::vector<float> gravities;
    std::int32_t faults = 0;                 // the points whose train met a fault
    std::vector<GridPlotFault> firstFaults;  // the first kListedGridFaults of them, in sweep order
    // With a limit of the true vapour pressure (psia), by point index: 1 where it lies above.
    std::optional<float> vaporPressureLimit;
    std::vector<std::uint8_t> aboveLimit;
    PlotOptima optima;
    // The train of the case as entered, which the legend quotes whether or not the grid holds
    // its values: its gravity, deg API, or, unset, the message of the fault it met.
    std::optional<float> caseGravity;
    std::string caseFault;

    // Counts point index (0 .. points - 1) in: its gravity, and whether its true vapour pressure
    // lies above the limit.
    SEPFLASH_API void addComputed(std::int32_t index, float gravity, bool aboveTheLimit = false);
    // Counts a point whose train met a fault, at these values, in.
    SEPFLASH_API void addFault(const std::array<float, kMaxSweptStages>& values,
                               std::uint16_t code);
};

// The data of the grid before any point is counted: the ranges, every gravity NaN, and with a
// limit of the true vapour pressure (psia) no point above it.
SEPFLASH_API GridPlotData gridPlotData(const SweepGrid& grid,
                                       std::optional<float> vaporPressureLimit = std::nullopt);
// Counts a point of the grid in, as its plot shows it: with a limit, its true vapour pressure
// must have been worked out (SweepGrid::addVaporPressure).
SEPFLASH_API void addGridPlotPoint(GridPlotData& data, const SweepPoint& point);
// Sets what the grid's summary and the case give once every point is counted: the optima, the
// case's own values (caseValueOf) and its own train, as evaluateTrain gives it.
SEPFLASH_API void setGridPlotCase(GridPlotData& data,
                                  const std::array<float, kMaxSweptStages>& caseValues,
                                  const SweepPoint& caseOwn, const SweepSummary& summary);
// All of it at once, from every point of the grid.
SEPFLASH_API GridPlotData gridPlotData(std::span<const SweepPoint> points, const SweepGrid& grid,
                                       const std::array<float, kMaxSweptStages>& caseValues,
                                       const SweepPoint& caseOwn, const SweepSummary& summary,
                                       std::optional<float> vaporPressureLimit = std::nullopt);

// Returns the SVG document. Throws std::invalid_argument for data no grid gives: a range of
// fewer than two points or not running up, gravities (or, with a limit, marks) not one a point.
SEPFLASH_API std::string gridPlotSvg(const GridPlotData& data);

// ---------------------------------------------------------------------------------------------
// An optimum: 800 by kOptimumPlotHeight, grouped bars. On the left each stage's value (its
// pressure, or its temperature where the search moved temperatures) in the case and at the
// optimum, each bar labelled with its value, the stages the search varied on a shaded band (of
// class "varied", the stage in data-stage) and numbered in bold; under a limit on the vapour
// pressure, the last stage's temperature in the case and at the optimum beside them where it was
// heated (in an element of class "heated"); on the right the objective's figure in the case and
// at the optimum. The case's bars are of class "case", the optimum's of class "optimum", the
// optimum's figure also of id "optimum-gravity" or "optimum-fvf" after the objective; each
// stage's bars are grouped in an element of class "stage" with its number in data-stage and
// data-varied "true" or "false". A note under the legend says what the limit did, and that there
// is no optimum or that the case's own train met a fault where so.

struct OptimumPlotStage {
    std::int32_t stage = 1;  // counted from 1
    bool varied = false;     // the search moved its value
    float caseValue = 0;     // psia, or deg F where the search moved temperatures
    float optimumValue = 0;  // the same, at the optimum
    // Its temperature was raised to meet a limit of the vapour pressure (the last stage's, in a
    // search of pressures): deg F in the case and at the optimum.
    bool heated = false;
    float caseTemperature = 0;
    float optimumTemperature = 0;
};

struct OptimumPlotData {
    Objective objective = Objective::highestGravity;
    SweptQuantity quantity = SweptQuantity::pressure;  // what the search moved
    std::vector<OptimumPlotStage> stages;              // every stage of the case, stage 1 first
    // The objective's figure (deg API, or bbl/STB) of the case's own train; unset where that
    // train met a fault, whose message caseFault then holds.
    std::optional<float> caseObjective;
    std::string caseFault;
    // The objective's figure at the optimum; unset where the search found none, and then the
    // stages' optimum values are their values in the case.
    std::optional<float> optimumObjective;
    std::optional<VaporPressureLimit> limit;  // the search's, if any
    bool limitActive = false;                 // the limit decided the optimum
};

// The data of an optimum found for the case under the plan; casePoint is the train of the case
// as entered (evaluateTrain).
SEPFLASH_API OptimumPlotData optimumPlotData(const FluidCase& fluidCase, const OptimizePlan& plan,
                                             const OptimumFound& found,
                                             const SweepPoint& casePoint);
// The same of a search under a limit: its limited optimum, and whether the limit is active.
SEPFLASH_API OptimumPlotData optimumPlotData(const FluidCase& fluidCase, const OptimizePlan& plan,
                                             const LimitedOptimum& found,
                                             const SweepPoint& casePoint);

// Returns the SVG document. Throws std::invalid_argument for data of no stage or of more than
// kMaxStages.
SEPFLASH_API std::string optimumPlotSvg(const OptimumPlotData& data);

}  // namespace sepflash
