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

#include <cstdint>
#include <string>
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

struct OptimizePlan {
    Objective objective = Objective::highestGravity;
    float lowest = 0;   // psia, --min or the standard pressure
    float highest = 0;  // psia, --max or the reservoir pressure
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

struct OptimumFound {
    // Every stage's pressure: the varied ones as found, the others as the case has them.
    StageValues pressure{};
    // The train's results at those pressures; unset when every train met a fault.
    std::optional<SweepPoint> point;
    std::int32_t trains = 0;  // distinct trains the search ran
};

// Searches as the header says; the trains run on this thread.
OptimumFound optimizeStages(const FluidCase& fluidCase, const OptimizePlan& plan);

}  // namespace sepflash
