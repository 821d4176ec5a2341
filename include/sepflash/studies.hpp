#pragma once

// The studies of a case: a sweep of one stage's pressure or temperature, a grid of two, the
// optimiser, and the fit of the heptanes-plus to laboratory separator tests. Each point starts from
// a fresh copy of the case, so a point's results are those the program gives for the case with
// those stage values, bit for bit, on any number of threads.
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
// infeasible and counts as worst, as a fault does. A limit on the vapour pressure at V/L = 4
// is met the same way, that figure falling with the temperature too.
//
// A case of more stages than kMaxStages, or a stage number outside 1 to kMaxStages given to a
// call that takes one (caseValueOf, setStageValue, evaluatePoint, SweepGrid, optimizeStages and
// optimizeUnderLimit), is a FatalError (1274) before any stage slot is read: a case built by hand
// or unpickled may hold any count. The resolve functions refuse such a stage of a request in
// their error line, as they refuse every other problem of a request.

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

// What a front end calls the parts of a study's request, in which the library words a problem
// with one: the tool's options, Python's keywords, the page's labels. The library's own are
// the study's words.
struct StudyWords {
    std::string_view stage = "stage ";    // before a stage's number: "--stage 2", "stage=2"
    std::string_view lowest = "minimum";  // the optimiser's lowest value: "--min"
    std::string_view highest = "maximum";
    std::string_view from = "start";  // the first value of a sweep's range: "--from"
    std::string_view to = "stop";
    std::string_view maxTemperature = "maximum temperature";  // "--max-temperature"
    std::string_view optimizer = "the optimiser";             // "--optimize"
};
// The tool's: its options.
inline constexpr StudyWords kToolWords{"--stage ",          "--min",     "--max", "--from", "--to",
                                       "--max-temperature", "--optimize"};

// A sweep (one stage) or a grid (two, the first the outer), as asked for.
struct SweepRequest {
    SweptQuantity vary = SweptQuantity::pressure;
    std::vector<StageSweep> stages;
    // Where a range of temperatures ends by default; unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
    // Each point also works out these figures (the stage figures play no part in a sweep).
    Wanted figures;
    // Those of a problem with the request.
    StudyWords words;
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
                                                bool nameTheStage = false,
                                                const StudyWords& words = {});
SEPFLASH_API ResolvedRange resolveTemperatureRange(const FluidCase& fluidCase,
                                                   const StageSweep& stage, float maxTemperature,
                                                   bool nameTheStage = false,
                                                   const StudyWords& words = {});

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
// also the stock tank oil's true vapour pressure; with wanted, the figures it asks for.
SEPFLASH_API SweepPoint evaluateTrain(const FluidCase& fluidCase, bool vaporPressure = false);
SEPFLASH_API SweepPoint evaluateTrain(const FluidCase& fluidCase, const Wanted& wanted);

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

    // The figures each point works out beside the train; a point never has the case's own
    // warnings, which belong to the sweep.
    void want(const Wanted& figures) {
        wanted_ = figures;
        wanted_.inputWarnings = false;
    }
    const Wanted& wanted() const { return wanted_; }
    // Each point also works out the stock tank oil's true vapour pressure.
    void addVaporPressure() { wanted_.ask("tvp"); }
    bool vaporPressure() const { return wanted_.asked("tvp"); }

    // Runs the train on a copy of the case with the swept stages at point index's values.
    SweepPoint evaluate(const FluidCase& fluidCase, std::int32_t index) const;

private:
    std::vector<PressureRange> ranges_;
    std::vector<std::vector<float>> pressures_;  // of each range, worked out once
    std::int32_t pointCount_ = 0;
    Wanted wanted_ = [] {
        Wanted wanted;
        wanted.inputWarnings = false;
        return wanted;
    }();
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
    // What makes the optima doubtful, as warnings of the study (see sweepDoubts); runSweep
    // fills them in once every point is counted.
    std::vector<Warning> warnings;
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

// The doubts of a sweep or a grid whose points are counted in summary, each a warning of the
// study: a swept last stage (last-stage-swept), an optimum at an end of a range
// (optimum-at-range-end), an optimum whose result has a warning (optimum-doubtful). runSweep
// gives them in its summary.
SEPFLASH_API std::vector<Warning> sweepDoubts(const FluidCase& fluidCase, const SweepGrid& grid,
                                              const SweepSummary& summary);
// A grid's point may have stages that do not fall as a train's do, or one above the reservoir,
// where the case as entered has not: its result, good as it is, is no separator train's. Adds
// those warnings of the case to the optima's results, so that they are said to be doubtful as
// one whose result has a warning is. runSweep does it for a grid.
SEPFLASH_API void addGridPointDoubts(const FluidCase& fluidCase, const SweepGrid& grid,
                                     SweepSummary& summary);

// ---------------------------------------------------------------------------------------------
// The optimiser

enum class Objective : std::uint8_t {
    highestGravity,               // the highest stock tank oil gravity
    lowestFormationVolumeFactor,  // the lowest oil formation volume factor
};

// Which vapour pressure of the stock tank oil a limit is on.
enum class VaporPressureKind : std::uint8_t {
    trueVaporPressure,  // the figure true_vapor_pressure, the bubble point at 100 deg F
    vl4,                // the figure vapor_pressure_vl4, at a vapour-liquid ratio of 4
};

// The row of the figure a limit is on; its option is the word that asks for it ("tvp").
SEPFLASH_API const CaseFigure& limitFigure(VaporPressureKind kind);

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
    // The highest true vapour pressure of the stock tank oil allowed, psia; with
    // vaporPressureKind vl4, the highest vapour pressure at V/L = 4.
    std::optional<float> maxTrueVaporPressure;
    VaporPressureKind vaporPressureKind = VaporPressureKind::trueVaporPressure;
    // How far the last stage may be heated to meet the limit, deg F; and, varying
    // temperatures, the default highest. Unset: kDefaultMaxTemperature.
    std::optional<float> maxTemperature;
    // Those of a problem with the request.
    StudyWords words;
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

// The limit on the stock tank oil's vapour pressure, and the heating that may meet it.
struct VaporPressureLimit {
    float limit = 0;    // psia
    float coolest = 0;  // deg F: the last stage's own temperature in the case
    float hottest = 0;  // deg F: the maximum temperature, not below coolest
    VaporPressureKind kind = VaporPressureKind::trueVaporPressure;  // the figure it is on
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
    // The search's faults (searchFaultDoubts), then what makes the optimum doubtful, as warnings
    // of the study (optimumDoubts).
    std::vector<Warning> warnings;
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
    // The doubts of the whole (see limitedOptimumDoubts).
    std::vector<Warning> warnings;

    // The trains of both searches, every heating step counted.
    std::int32_t trains() const { return unlimited.trains + limited.trains; }
    // Those that met a fault: where the limit is not active the limited optimum is the unlimited
    // one, its faults counted once.
    std::int32_t faults() const { return unlimited.faults + (active ? limited.faults : 0); }
};

// Without plan.vaporPressure, the limited optimum is the unlimited one, not active.
SEPFLASH_API LimitedOptimum optimizeUnderLimit(const FluidCase& fluidCase, const OptimizePlan& plan,
                                               unsigned jobs = 1);

// The doubts of an optimum, each a warning of the study: a varied stage at a bound given to the
// search (optimum-at-bound), a stage as close above the next as the search lets it come
// (stages-too-close), an optimum whose result has a warning (optimum-doubtful).
SEPFLASH_API std::vector<Warning> optimumDoubts(const FluidCase& fluidCase,
                                                const OptimizePlan& plan,
                                                const OptimumFound& found);
// The trains of the search that met a fault, counted as worst, and where they lay
// (search-faults); none without a fault.
SEPFLASH_API std::vector<Warning> searchFaultDoubts(const OptimizePlan& plan,
                                                    const OptimumFound& found);
// Those of a search under a limit: the faults of both searches, a limit no train met with the
// lowest value reached (limit-infeasible), the limited optimum's doubts, and a last stage heated
// as far as it may be (last-stage-at-hottest).
SEPFLASH_API std::vector<Warning> limitedOptimumDoubts(const FluidCase& fluidCase,
                                                       const OptimizePlan& plan,
                                                       const LimitedOptimum& found);

// The case with the optimum's stage values: the answers of the train the search found.
SEPFLASH_API FluidCase caseOfOptimum(const FluidCase& fluidCase, const OptimumFound& optimum);

// ---------------------------------------------------------------------------------------------
// Fitting the heptanes plus to separator tests
//
// A laboratory's separator tests of the fluid, each a train of its own with the figures measured
// on it, are matched by the heptanes-plus molecular weight, and when asked its specific gravity,
// that bring the method's figures nearest to them: the least weighted sum, over every measured
// figure of every test, of the squared relative residual ((computed - measured) / measured)^2.
// Each test's train is the case with the test's stages: the composition and the reservoir and
// standard conditions are the case's. A candidate at which some test's train meets a fault, or a
// measured figure comes out NaN, is worst.
//
// The search is the optimiser's, on whole tenths of a lb/lb-mole and whole thousandths of the
// gravity (each the single nearest to its decimal, which is what the reader makes of that
// answer), so that the tuned answers print short and a case with them is the very train the
// search ran: a coarse grid, molecular weights spread evenly in their logarithm and gravities
// evenly, the case's own values tried first, then coordinate-wise golden-section search until no
// single step of a tenth (a thousandth) improves the objective.

inline constexpr float kDefaultLowestPlusSpecificGravity = 0.60f;
inline constexpr float kDefaultHighestPlusSpecificGravity = 1.20f;
// A fit that moves the molecular weight further than this share of the case's says so.
inline constexpr double kLargeMolecularWeightMove = 0.10;

// Every stage's weight 1.
inline constexpr StageValues kUnitStageWeights = [] {
    StageValues weights{};
    weights.fill(1.0f);
    return weights;
}();

// One separator test: its stages and what was measured on it. A figure not measured is unset.
// Each weight multiplies its figure's squared residual; a weight of 0 leaves the figure out.
struct SeparatorTest {
    std::int32_t stageCount = 0;  // 1 .. kMaxStages
    StageValues pressure{};       // psia, stage 1 first; slots past stageCount unused
    StageValues temperature{};    // deg F
    std::optional<float> oilFormationVolumeFactor;  // bbl/STB
    std::optional<float> stockTankOilGravity;       // deg API
    std::optional<float> gasOilRatio;               // SCF/STB, of the whole train
    std::optional<float> separatorGasGravity;       // air = 1
    // SCF/STB: each stage's gas over the stock tank oil, stage 1 first.
    std::array<std::optional<float>, kMaxStages> stageGasOilRatio{};
    float oilFormationVolumeFactorWeight = 1.0f;
    float stockTankOilGravityWeight = 1.0f;
    float gasOilRatioWeight = 1.0f;
    float separatorGasGravityWeight = 1.0f;
    StageValues stageGasOilRatioWeight = kUnitStageWeights;
    // The line of the tests file it was read from, for the messages; 0 when it was made otherwise.
    std::int32_t line = 0;
};

// A file of tests read: the tests, or the first problem.
struct ParsedTests {
    std::vector<SeparatorTest> tests;
    // Empty when the file is good; else one line naming the problem and where it lies:
    // "line 3, column 2 (stage_1_temperature): '7O' is not a number".
    std::string error;
    std::int32_t errorLine = 0;    // counted from 1
    std::int32_t errorColumn = 0;  // counted from 1; 0 when the problem is the whole line's
};

// Reads a file of tests: CSV (RFC 4180; lines may end in CR LF or LF) with a header naming the
// columns and one row per test. stage_N_pressure and stage_N_temperature, N from 1 to
// kMaxStages, give the test's stages, as many as the highest N with a value, without a gap; the
// measured figures go under the batch's names: oil_formation_volume_factor,
// stock_tank_oil_gravity, gas_oil_ratio, separator_gas_gravity and stage_N_gas_oil_ratio; an
// empty cell was not measured. weight_NAME gives a figure's weight (empty: 1). Every value reads
// as the case reader reads an answer, so a figure the programs printed reads back as its very
// single. Blanks around a value and a byte order mark before the header are passed over.
SEPFLASH_API ParsedTests parseSeparatorTests(std::string_view csv);

// A fit as asked for. The bounds are lb/lb-mole and water = 1; unset: half and twice the case's
// molecular weight, and kDefaultLowestPlusSpecificGravity to kDefaultHighestPlusSpecificGravity.
// Without fitSpecificGravity the case's gravity is kept and its bounds may not be given.
struct FitRequest {
    bool fitSpecificGravity = false;
    std::optional<float> mwMin;
    std::optional<float> mwMax;
    std::optional<float> sgMin;
    std::optional<float> sgMax;
};

// One measured figure of one test, with the method's before and after the fit.
struct FittedFigure {
    std::int32_t test = 0;  // the test's place among those given, counted from 1
    std::int32_t line = 0;  // the test's line in its file, or 0
    std::string name;       // its column: "gas_oil_ratio", "stage_1_gas_oil_ratio"
    float measured = 0;
    float weight = 1;
    // The method's figure with the case's own heptanes plus, and with the fitted; NaN where the
    // test's train met a fault (or, after, when nothing could be fitted).
    float before = std::numeric_limits<float>::quiet_NaN();
    float after = std::numeric_limits<float>::quiet_NaN();
    // (computed - measured) / measured, in double from the singles; NaN with the figure.
    double residualBefore = std::numeric_limits<double>::quiet_NaN();
    double residualAfter = std::numeric_limits<double>::quiet_NaN();
};

struct FitResult {
    // Empty when the request could be searched; else one line naming the problem, and nothing
    // else of the result holds anything.
    std::string error;
    // Some candidate's trains could all be computed: fitted holds the best of them.
    bool found = false;
    // The case with the fitted heptanes plus (the case as given when nothing was found).
    FluidCase fitted;
    // The bounds searched, on the lattice: lb/lb-mole, and water = 1 (the case's gravity twice
    // when it is not fitted).
    float lowestMolecularWeight = 0;
    float highestMolecularWeight = 0;
    float lowestSpecificGravity = 0;
    float highestSpecificGravity = 0;
    // The fitted value lies at a bound of its search, where the best may lie beyond.
    bool molecularWeightAtBound = false;
    bool specificGravityAtBound = false;
    // The objective with the case's own heptanes plus and with the fitted; infinity where some
    // test's train met a fault, NaN after when nothing was found.
    double objectiveBefore = std::numeric_limits<double>::quiet_NaN();
    double objectiveAfter = std::numeric_limits<double>::quiet_NaN();
    // Every measured figure of weight above 0, test by test in the order given, each test's in
    // the order of the batch's columns and then its stages'.
    std::vector<FittedFigure> figures;
    std::int32_t candidates = 0;  // heptanes plus the search tried
    std::int32_t trains = 0;      // trains run, one per test for each candidate and the case's own
    std::int32_t faults = 0;      // of the search's trains, those that met a fault
    std::string firstFault;       // what the first of them was, and where
    // What makes the fit doubtful: a value at a bound, a molecular weight moved by more than
    // kLargeMolecularWeightMove, a test whose train met a fault before the fit or has a warning
    // after it. One line each, without a program's prefix.
    std::vector<std::string> warnings;
};

// The case with the test's stages: the train of the test.
SEPFLASH_API FluidCase caseOfTest(const FluidCase& fluidCase, const SeparatorTest& test);

// Fits as this part of the header says. With jobs above 1 (0: one per core), the trains of the
// coarse grid run on that many threads; the search and its counts are those of one thread.
SEPFLASH_API FitResult fitHeptanesPlus(const FluidCase& fluidCase,
                                       std::span<const SeparatorTest> tests,
                                       const FitRequest& request, unsigned jobs = 1);

// The case as the answers of the dialogue, one a line in the order of its questions, each line
// ending in "\n": what readCase reads back as this case, every bit of every field. Each real is
// its shortest decimal, or for the very few singles whose shortest the reader (rounding to
// double first) would take for a neighbour, the shortest of its double. Only the stages of
// stageCount have questions, so the slots past it read back as 0; a value the reader never gives
// (a NaN, an infinity, a subnormal) does not read back.
SEPFLASH_API std::string answersOfCase(const FluidCase& fluidCase);

}  // namespace sepflash
