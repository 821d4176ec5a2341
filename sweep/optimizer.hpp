#pragma once

// The search for the best separator pressures: the pressures of the varied stages that give the
// highest stock tank oil gravity or the lowest oil formation volume factor, the stages falling
// in pressure from one to the next and each within the bounds. The search works on whole tenths
// of a psia, each pressure the single nearest to its tenth, so that the pressures found print
// short and a case with those answers is the very train the search ran.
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
// With --vary temperature the same search moves the varied stages' temperatures instead, on
// whole tenths of a deg F, with no order between the stages and a coarse grid evenly spaced in
// the temperature itself.
//
// With a limit on the stock tank oil's true vapour pressure, each set of pressures is judged by
// its train with the last stage at the lowest temperature, from the case's own up to the
// hottest allowed, at which the true vapour pressure is at most the limit: the stock tank is
// heated only as far as it must be, since heating costs gravity and oil. That temperature is
// found by bisection on whole hundredths of a deg F, the true vapour pressure falling as the
// temperature rises; a set of pressures whose oil breaks the limit even at the hottest is
// infeasible and counts as worst, as a fault does.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fluid_case.hpp"
#include "sweep/sweep.hpp"
#include "sweep/sweep_options.hpp"

namespace sepflash {

// The highest pressure the search takes, psia: far above any separator.
inline constexpr float kHighestSearchPressure = 1.0e6f;

// A varied stage and the tenths of a psia it may take.
struct VariedStage {
    std::int32_t stage = 0;     // counted from 1
    std::int64_t lowest = 0;    // tenths of a psia
    std::int64_t highest = 0;   // tenths of a psia
    bool lowestIsMin = false;   // the lowest is --min's, not one tenth above the next stage
    bool highestIsMax = false;  // the highest is --max's, not one tenth below the stage before
};

// The limit on the stock tank oil's true vapour pressure, and the heating that may meet it.
struct VaporPressureLimit {
    float limit = 0;    // psia
    float coolest = 0;  // deg F: the last stage's own temperature in the case
    float hottest = 0;  // deg F: --max-temperature, not below coolest
};

struct OptimizePlan {
    Objective objective = Objective::highestGravity;
    SweptQuantity quantity = SweptQuantity::pressure;  // what the search moves
    float lowest = 0;   // psia, --min or the standard pressure (deg F: the standard temperature)
    float highest = 0;  // psia, --max or the reservoir pressure (deg F: --max-temperature)
    std::optional<VaporPressureLimit> vaporPressure;
    // In stage order. A varied stage next to another varied stage must lie above it; next to
    // a kept stage, its own tenths already keep it on the right side.
    std::vector<VariedStage> varied;
};

struct ResolvedPlan {
    OptimizePlan plan;
    std::string error;  // empty when the plan is good; else one line naming the problem
};

// The stages to vary (those given with --stage, else every stage but the last), and the bounds
// with their defaults, judged against the case.
ResolvedPlan resolveOptimizePlan(const FluidCase& fluidCase, const SweepOptions& options);

// The pressure of a tenth of a psia: the single nearest to tenths / 10.
float pressureOfTenths(std::int64_t tenths);
// The temperature of a hundredth of a deg F: the single nearest to hundredths / 100.
float temperatureOfHundredths(std::int64_t hundredths);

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

// Searches as the header says; the trains run on this thread.
OptimumFound optimizeStages(const FluidCase& fluidCase, const OptimizePlan& plan);

// A search under a limit on the true vapour pressure, beside the search without it.
struct LimitedOptimum {
    OptimumFound unlimited;  // its point holds its true vapour pressure, unheated
    OptimumFound limited;    // the unlimited optimum itself when that meets the limit
    // The unlimited optimum breaks the limit: the limit decides the optimum.
    bool active = false;
};

// plan.vaporPressure must be set.
LimitedOptimum optimizeUnderLimit(const FluidCase& fluidCase, const OptimizePlan& plan);

}  // namespace sepflash
