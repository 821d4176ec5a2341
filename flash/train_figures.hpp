#pragma once

// Figures beyond the five answers, worked out only when asked for: the train itself never
// computes them, so they cost a run nothing unless a caller wants them. None of them ever ends a
// run: a figure whose arithmetic meets a fault is left NaN, and a line saying which figure and
// why is added to the caller's warnings.

#include <string>
#include <vector>

#include "core/export.hpp"
#include "core/fluid_case.hpp"
#include "core/train_result.hpp"

namespace sepflash {

// The temperature of the true vapour pressure [deg F], the pressures [psia] between which its
// root is sought, and the width of the bracket [psia] at which the search ends.
inline constexpr float kVaporPressureTemperature = 100.0f;
inline constexpr float kLowestVaporPressure = 0.1f;
inline constexpr float kHighestVaporPressure = 1000.0f;
inline constexpr double kVaporPressureTolerance = 0.01;

// Fills in each stage's cumulativeGasOilRatio, liquidDensity and shrinkageFactor of a result
// runSeparatorTrain gave for this case, with the same checked arithmetic as the train.
SEPFLASH_API void addStageFigures(const FluidCase& fluidCase, TrainResult& result,
                                  std::vector<std::string>& warnings);

// The stock tank oil's true vapour pressure [psia]: the pressure at which it is at its bubble
// point at 100 deg F by the method's own equilibrium ratios, sum of x_i K_i(p, 100 deg F) = 1,
// bracketed in (0.1, 1000) psia and found to within 0.01 psia. NaN, with a warning, where the
// sum does not cross 1 in that range or its arithmetic meets a fault.
SEPFLASH_API float trueVaporPressure(const TrainResult& result, std::vector<std::string>& warnings);

// x_i K_i(p, T) summed over the components, minus 1: 0 at the bubble point, falling with p.
// Throws FatalError as the equilibrium ratios do.
SEPFLASH_API double bubblePointResidual(const Composition& liquid, float pressure,
                                        float temperature);

}  // namespace sepflash
