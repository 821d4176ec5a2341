#pragma once

// The studies of a case: a sweep of one stage's pressure or temperature, a grid of two, and the
// optimiser. Each point starts from a fresh copy of the case, so a point's results are those the
// program gives for the case with those stage values, bit for bit, on any number of threads.
//
// Part of <sepflash/sepflash.hpp>, which includes it after the types it uses; include that.
//
// The optimiser: the search for the best separator pressures, the pressures of the varied stages
// that give the highest stock tank oil gravity or the lowest oil formation volume factor, the
// stages falling in pressure from one to the next and each within the bounds. The search works on
// whole tenths of a psia, each pressure the single nearest to its tenth, so that the pressures
// found print short and a case with those answers is the very train the search ran.
//
// First a coarse grid: each varied stage on up to 64 pressures evenly spaced in their logarithm
// between its bounds (separator pressures are commonly spread so), every combination that falls
// from stage to stage, at most about 400 trains; the case's own pressures, to the nearest
// tenth, are tried first. Then, from the best of those, coordinate-wise golden-section search:
// each varied stage in turn over a bracket about its present pressure, the others held, the move
// taken only if it does strictly better. A bracket widens while its stage keeps running to its
// edge and narrows as its moves shrink, down to 0.1 psia on either side. The search ends when a
// round over every stage with brackets of 0.1 psia finds nothing better: no single stage moved by
// 0.1 psia improves the result. The train's results are piecewise smooth in single precision
// (a flash's step count, the rounding of each operation), which a derivative-free search takes
// in its stride; a point with an arithmetic fault counts as worst. Of equal results, the first
// met stays. Every train is run once: the results of each set of pressures are kept.
//
// Varying temperatures, the same search moves the varied stages' temperatures instead, on
// whole tenths of a deg F, with no order between the stages and a coarse grid evenly spaced in
// the temperature itself.
//
// Under a limit on the stock tank oil's true vapour pressure, each set of pressures is judged by
// its train with the last stage at the lowest temperature, from the case's own up to the
// hottest allowed, at which the true vapour pressure is at most the limit: the stock tank is
// heated only as far as it must be, since heating costs gravity and oil. That temperature is
// found by bisection on whole hundredths of a deg F, the true vapour pressure falling as the
// temperature rises; a set of pressures whose oil breaks the limit even at the hottest is
// infeasible and counts as worst, as a fault does.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sepflash {

inline constexpr std::int32_t kDefaultSweepPoints = 41;
// A sweep runs from one end of its range to the other, so it needs two points; one pressure
// alone is what a plain run computes.
inline constexpr std::int32_t kMinSweepPoints = 2;
inline constexpr std::int32_t kMaxSweepPoints = 100000;
// A sweep varies one stage and a grid two; so does the optimiser when its stages are named.
inline constexpr std::size_t kMaxSweptStages = 2;
// About five seconds of trains on one core, and a plot of a few megabytes.
inline constexpr std::int64_t kMaxGridPoints = 1000000;
inline constexpr unsigned kMaxJobs = 1024;
// The hottest a heated stock tank or stabiliser is taken to run, deg F, unless told.
inline constexpr float kDefaultMaxTemperature = 200.0f;
// Absolute zero, deg F: no temperature of a stage lies at or below it.
inline constexpr float kAbsoluteZeroFahrenheit = -459.67f;
// The highest pressure the optimiser takes, psia: far above any separator.
inline constexpr float kHighestSearchPressure = 1.0e6f;

// What a swept or searched stage moves.
enum class SweptQuantity : std::uint8_t {
    pressure,     // psia
    temperature,  // deg F
};

// "pressure" or "temperature", as columns and headings name it; "psia" or "deg F".
SEPFLASH_API std::string_view quantityName(SweptQuantity quantity);
SEPFLASH_API std::string_view quantityUnit(SweptQuantity quantity);

// The swept stage's own value in the case: its pressure or its temperature; and setting it.
SEPFLASH_API float caseValueOf(const FluidCase& fluidCase, std::int32_t stage,
                               SweptQuantity quantity);
SEPFLASH_API void setStageValue(FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity,
                                float value);

// ---------------------------------------------------------------------------------------------
// Sweeps and grids

// One swept stage as asked for: the stage and, where given, its range.
struct StageSweep {
    std::int32_t stage = 1;     // counted from 1, as the dialogue counts stages
    std::optional<float> from;  // psia, or deg F when temperatures are swept; unset: from the case
    std::optional<float> to;    // the same
    std::int32_t points = kDefaultSweepPoints;
};

// A sweep (one stage) or a grid (two, the first the outer), as asked for.
struct SweepRequest {
    SweptQuantity vary = SweptQuantity::pressure;
    std::vector<StageSweep> stages;
    // Where a range of temperatures ends by default; unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
    bool trueVaporPressure = false;  // each point also works out the oil's true vapour pressure
};

// The values of one swept stage: with temperatures swept, from and to are deg F.
struct PressureRange {
    std::int32_t stage = 1;  // counted from 1
    float from = 0;          // psia, above 0 (deg F, above absolute zero)
    float to = 0;            // psia (deg F), above from
    std::int32_t points = kDefaultSweepPoints;
    SweptQuantity quantity = SweptQuantity::pressure;

    // Returns value number index (0 .. points - 1): evenly spaced from `from` to exactly `to`,
    // each the single nearest to its place on the line. A case pressure that lies on the grid
    // is met exactly: 41 points over the default range hold the stage's own pressure as number
    // 8, and from 20 to 1000 in 50 points holds every multiple of 20.
    SEPFLASH_API float pressureAt(std::int32_t index) const;
};

// Defaults of a pressure range: from = 0.25 and to = 4 times the case's own pressure P of the
// stage. When the next stage's pressure Pn is below P (the stages fall in pressure, as in a
// working train) but not below 0.25 P, the default from is kept above Pn: it is (Pn + P) / 2,
// halfway between the two, so that the swept stage stays above the next one. A stage that is the
// last, or whose next stage is not below it, takes 0.25 P as it is. A range of temperatures runs
// by default from the stage's own temperature up to the maximum temperature: the question it
// answers is what heating the stage does.
struct ResolvedRange {
    PressureRange range;
    std::string error;  // empty when the range is good; else one line naming the problem
};

// Judges the stage against the case and the range, with its defaults filled in. With
// nameTheStage, a message names the stage it is about (a grid has two).
SEPFLASH_API ResolvedRange resolvePressureRange(const FluidCase& fluidCase, const StageSweep& stage,
                                                bool nameTheStage = false);
SEPFLASH_API ResolvedRange resolveTemperatureRange(const FluidCase& fluidCase,
                                                   const StageSweep& stage, float maxTemperature,
                                                   bool nameTheStage = false);

// The ranges of every swept stage, in the order given: one for a sweep, two for a grid.
struct ResolvedRanges {
    std::vector<PressureRange> ranges;
    std::string error;  // the first problem, if any
};
SEPFLASH_API ResolvedRanges resolvePressureRanges(const FluidCase& fluidCase,
                                                  const SweepRequest& request);

// One point of a sweep or a grid.
struct SweepPoint {
    std::int32_t index = 0;  // in sweep order: in a grid, row * columns + column
    // psia (deg F when the sweep moves temperatures), of the swept stages in the order given;
    // the second is 0 in a sweep of one stage.
    std::array<float, kMaxSweptStages> pressure{};
    // The train there, with the true vapour pressure when asked for, the result's and the
    // figures' warnings (the case's own are the sweep's, said once) and its fault, if any.
    Evaluation evaluation;
    bool atCasePressure = false;  // every swept stage is at the case's own value

    bool computed() const { return evaluation.ok(); }
    const TrainResult& result() const { return evaluation.result; }
    const std::optional<FatalError>& fault() const { return evaluation.error; }
};

// Runs the train on the case as it stands, without the case's own warnings, and returns it as
// a point; the index, the values and atCasePressure are left to the caller. With vaporPressure,
// also the stock tank oil's true vapour pressure.
SEPFLASH_API SweepPoint evaluateTrain(const FluidCase& fluidCase, bool vaporPressure = false);

// Runs the train on a copy of the case with the stage's pressure (stage counted from 1) set.
SEPFLASH_API SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage,
                                      float pressure);

// The points of a sweep: the values of one range, or of two whose product is a grid with the
// first range outer and the second inner.
class SEPFLASH_API SweepGrid {
public:
    // A sweep of one stage, so that a range stands for its sweep.
    SweepGrid(const PressureRange& range);
    // One or two ranges of different stages.
    explicit SweepGrid(std::vector<PressureRange> ranges);

    std::span<const PressureRange> ranges() const { return ranges_; }
    std::int32_t pointCount() const { return pointCount_; }
    // The points of the inner range: a row of a grid, or the whole of a sweep.
    std::int32_t columns() const { return ranges_.back().points; }
    // The row and the column of a grid's point; a sweep's points are all in row 0.
    std::int32_t rowOf(std::int32_t index) const { return index / columns(); }
    std::int32_t columnOf(std::int32_t index) const { return index % columns(); }
    // The values of the swept stages at point index, in the order of the ranges.
    std::array<float, kMaxSweptStages> pressuresAt(std::int32_t index) const;
    // What the ranges move: one quantity for every range.
    SweptQuantity quantity() const { return ranges_.front().quantity; }

    // Each point also works out the stock tank oil's true vapour pressure.
    void addVaporPressure() { vaporPressure_ = true; }
    bool vaporPressure() const { return vaporPressure_; }

    // Runs the train on a copy of the case with the swept stages at point index's values.
    SweepPoint evaluate(const FluidCase& fluidCase, std::int32_t index) const;

private:
    std::vector<PressureRange> ranges_;
    std::vector<std::vector<float>> pressures_;  // of each range, worked out once
    std::int32_t pointCount_ = 0;
    bool vaporPressure_ = false;
};

// A sweep or a grid judged against the case: its grid, or one line naming the problem.
struct ResolvedSweep {
    std::optional<SweepGrid> grid;
    std::string error;
};
// Also judges what a command line judges before the case is read (a pressure above 0, from
// below to, the points), so that a request from a program is judged whole.
SEPFLASH_API ResolvedSweep resolveSweep(const FluidCase& fluidCase, const SweepRequest& request);

// Told of every point in sweep order, on the thread that called runSweep.
class SweepObserver {
public:
    virtual ~SweepObserver() = default;
    virtual void takePoint(const SweepPoint& point) = 0;
};

struct SweepSummary {
    std::int32_t points = 0;
    std::int32_t faults = 0;
    // The points of the highest stock tank oil gravity and of the lowest formation volume
    // factor among the points without a fault; of equal values, the first in sweep order.
    // Unset when every point met a fault.
    std::optional<SweepPoint> highestGravity;
    std::optional<SweepPoint> lowestFormationVolumeFactor;
    // The first point at the case's own values, if the sweep has one.
    std::optional<SweepPoint> casePoint;
};

// Counts a point into the summary: a fault, or a candidate for either optimum. Of equal values
// the point counted first stays.
SEPFLASH_API void countPoint(SweepSummary& summary, const SweepPoint& point);

// Evaluates the grid's points and hands each to every observer in sweep order, and returns the
// optima. With jobs above 1 (0: one per core), that many threads compute points ahead in chunks
// of consecutive points, a bounded number of chunks at a time, while this thread hands them on
// in order: the observers see the very points, in the very order, of a run on one thread. An
// exception from an observer stops the threads and passes on. Holds no more than the chunks in
// flight: what a point leaves behind is the observers' business.
SEPFLASH_API SweepSummary runSweep(const FluidCase& fluidCase, const SweepGrid& grid,
                                   std::span<SweepObserver* const> observers, unsigned jobs = 1);

// Every point of the grid, in sweep order: runSweep keeping them all.
SEPFLASH_API std::vector<SweepPoint> sweepPoints(const FluidCase& fluidCase, const SweepGrid& grid,
                                                 unsigned jobs = 1);

// ---------------------------------------------------------------------------------------------
// The optimiser

enum class Objective : std::uint8_t {
    highestGravity,               // the highest stock tank oil gravity
    lowestFormationVolumeFactor,  // the lowest oil formation volume factor
};

// A search as asked for.
struct OptimizeRequest {
    Objective objective = Objective::highestGravity;
    SweptQuantity vary = SweptQuantity::pressure;
    // The stages to vary, counted from 1; none: every stage but the last (varying temperatures
    // of a one-stage case: that stage).
    std::vector<std::int32_t> stages;
    // psia, or deg F varying temperatures; unset: the standard and the reservoir pressure (the
    // standard temperature and maxTemperature).
    std::optional<float> lowest;
    std::optional<float> highest;
    // The highest true vapour pressure of the stock tank oil allowed, psia.
    std::optional<float> maxTrueVaporPressure;
    // How far the last stage may be heated to meet the limit, deg F; and, varying
    // temperatures, the default highest. Unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
};

// A varied stage and the tenths it may take.
struct VariedStage {
    std::int32_t stage = 0;    // counted from 1
    std::int64_t lowest = 0;   // tenths of a psia
    std::int64_t highest = 0;  // tenths of a psia
    bool lowestIsMin = false;  // the lowest is the request's, not one tenth above the next stage
    bool highestIsMax =
        false;  // the highest is the request's, not one tenth below the stage before
};

// The limit on the stock tank oil's true vapour pressure, and the heating that may meet it.
struct VaporPressureLimit {
    float limit = 0;    // psia
    float coolest = 0;  // deg F: the last stage's own temperature in the case
    float hottest = 0;  // deg F: the maximum temperature, not below coolest
};

// A search judged against the case.
struct OptimizePlan {
    Objective objective = Objective::highestGravity;
    SweptQuantity quantity = SweptQuantity::pressure;  // what the search moves
    float lowest = 0;   // psia, the request's or the standard pressure (deg F: temperature)
    float highest = 0;  // psia, the request's or the reservoir pressure (deg F: the maximum)
    std::optional<VaporPressureLimit> vaporPressure;
    // In stage order. A varied stage next to another varied stage must lie above it; next to
    // a kept stage, its own tenths already keep it on the right side.
    std::vector<VariedStage> varied;
};

struct ResolvedPlan {
    OptimizePlan plan;
    std::string error;  // empty when the plan is good; else one line naming the problem
};

// The stages to vary and the bounds with their defaults, judged against the case.
SEPFLASH_API ResolvedPlan resolveOptimizePlan(const FluidCase& fluidCase,
                                              const OptimizeRequest& request);

// The pressure of a tenth of a psia: the single nearest to tenths / 10.
SEPFLASH_API float pressureOfTenths(std::int64_t tenths);
// The temperature of a hundredth of a deg F: the single nearest to hundredths / 100.
SEPFLASH_API float temperatureOfHundredths(std::int64_t hundredths);

struct OptimumFound {
    // Every stage's pressure and temperature: the varied ones as found (the last stage's
    // temperature as heated), the others as the case has them.
    StageValues pressure{};
    StageValues temperature{};
    // The train's results there, with the true vapour pressure under a limit; unset when no
    // train of the search could be computed (or, under a limit, none met it).
    std::optional<SweepPoint> point;
    std::int32_t trains = 0;  // trains the search ran, every heating step counted
    // Trains, or true vapour pressures, that met a fault, each counted once it was met.
    std::int32_t faults = 0;
    std::string firstFault;  // what the first of them was
    // For each varied stage, in the plan's order, the lowest and the highest of its values
    // among the trains that met a fault: where the search left the method's range.
    std::vector<std::pair<float, float>> faultRanges;
    // Under a limit: the sets of pressures whose oil broke it even at the hottest, and the
    // lowest true vapour pressure any of them reached there (NaN when none).
    std::int32_t infeasible = 0;
    float lowestVaporPressure = std::numeric_limits<float>::quiet_NaN();
};

// Searches as the header says. With jobs above 1 (0: one per core), the trains of the coarse
// grid run on that many threads; the search and its counts are those of one thread.
SEPFLASH_API OptimumFound optimizeStages(const FluidCase& fluidCase, const OptimizePlan& plan,
                                         unsigned jobs = 1);

// A search under a limit on the true vapour pressure, beside the search without it.
struct LimitedOptimum {
    OptimumFound unlimited;  // its point holds its true vapour pressure, unheated
    OptimumFound limited;    // the unlimited optimum itself when that meets the limit
    // The unlimited optimum breaks the limit: the limit decides the optimum.
    bool active = false;
};

// plan.vaporPressure must be set.
SEPFLASH_API LimitedOptimum optimizeUnderLimit(const FluidCase& fluidCase, const OptimizePlan& plan,
                                               unsigned jobs = 1);

// The case with the optimum's stage values: the answers of the train the search found.
SEPFLASH_API FluidCase caseOfOptimum(const FluidCase& fluidCase, const OptimumFound& optimum);

}  // namespace sepflash
