#pragma once

// The pressures of a sweep: the range of the swept stage, from the options and the case.

#include <cstdint>
#include <string>
#include <vector>

#include "core/fluid_case.hpp"
#include "sweep/sweep_options.hpp"

namespace sepflash {

// The name is the sweep's first use; with --vary temperature the range is one of temperatures,
// deg F, and from and to are those.
struct PressureRange {
    std::int32_t stage = 1;  // counted from 1
    float from = 0;          // psia, above 0 (deg F, above absolute zero)
    float to = 0;            // psia (deg F), above from
    std::int32_t points = kDefaultSweepPoints;
    SweptQuantity quantity = SweptQuantity::pressure;

    // Returns pressure number index (0 .. points - 1): evenly spaced from `from` to exactly
    // `to`, each the single nearest to its place on the line. A case pressure that lies on the
    // grid is met exactly: 41 points over the default range hold the stage's own pressure as
    // number 8, and --from 20 --to 1000 --points 50 holds every multiple of 20.
    float pressureAt(std::int32_t index) const;
};

// Defaults: from = 0.25 and to = 4 times the case's own pressure P of the stage. When the next
// stage's pressure Pn is below P (the stages fall in pressure, as in a working train) but not
// below 0.25 P, the default from is kept above Pn: it is (Pn + P) / 2, halfway between the two,
// so that the swept stage stays above the next one. A stage that is the last, or whose next
// stage is not below it, takes 0.25 P as it is. A range of temperatures runs by default from
// the stage's own temperature up to --max-temperature: the question it answers is what heating
// the stage does.
struct ResolvedRange {
    PressureRange range;
    std::string error;  // empty when the range is good; else one line naming the problem
};

// Judges what the options could not judge alone: whether the stage is one of the case's, and
// whether the range, with its defaults filled in, is positive and not empty. With nameTheStage,
// a message names the stage it is about (a grid has two).
ResolvedRange resolvePressureRange(const FluidCase& fluidCase, const StageSweep& stage,
                                   bool nameTheStage = false);
ResolvedRange resolveTemperatureRange(const FluidCase& fluidCase, const StageSweep& stage,
                                      float maxTemperature, bool nameTheStage = false);

// The swept stage's own value in the case: its pressure or its temperature.
float caseValueOf(const FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity);
// Sets the stage's pressure or temperature in the case.
void setStageValue(FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity, float value);

// The ranges of every swept stage, in the order given: one for a sweep, two for a grid.
struct ResolvedRanges {
    std::vector<PressureRange> ranges;
    std::string error;  // the first stage's problem, if any
};
ResolvedRanges resolvePressureRanges(const FluidCase& fluidCase, const SweepOptions& options);

}  // namespace sepflash
