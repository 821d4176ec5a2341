#pragma once

// Figures beyond the five answers, worked out only when asked for: the train itself never
// computes them, so they cost a run nothing unless a caller wants them. None of them ever ends a
// run: a figure whose arithmetic meets a fault is left NaN, and a line saying which figure and
// why is added to the caller's warnings.

#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/fluid_case.hpp"
#include "core/train_result.hpp"

namespace sepflash {

// The temperature of the true vapour pressure [deg F], the pressures [psia] between which its
// root is sought, and the width of the bracket [psia] at which the search ends.
inline constexpr float kVaporPressureTemperature = 100.0f;
inline constexpr float kLowestVaporPressure = 0.1f;
inline constexpr float kHighestVaporPressure = 1000.0f;
inline constexpr double kVaporPressureTolerance = 0.01;

// addStageFigures, trueVaporPressure and bubblePointResidual are declared with their contracts
// in the public header.

}  // namespace sepflash
