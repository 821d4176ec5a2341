#pragma once

// Warnings: what a run computes without complaint but a person should look at before trusting
// the figures, as records of core/warning.hpp. A warning never changes a result, the report or
// the exit status.

#include <string>
#include <vector>

#include "console/list_io.hpp"
#include "core/fluid_case.hpp"
#include "core/train_result.hpp"
#include "core/warning.hpp"

namespace sepflash {

// Bounds beyond which a value is suspicious; the README's limits section gives the reasons.
inline constexpr double kMoleFractionSumTolerance = 0.01;
inline constexpr double kLowestFormationVolumeFactor = 1.0;   // bbl/STB
inline constexpr double kHighestFormationVolumeFactor = 5.0;  // bbl/STB
inline constexpr double kLowestOilGravity = 5.0;              // deg API
inline constexpr double kHighestOilGravity = 80.0;            // deg API
inline constexpr double kLowestPlusSpecificGravity = 0.6;
inline constexpr double kHighestPlusSpecificGravity = 1.2;
// A last stage above this many times the standard pressure is far from a stock tank.
inline constexpr double kLastStageOverStandardPressure = 2.0;
// Absolute zero [deg F]: no temperature lies at or below it.
inline constexpr double kAbsoluteZero = -459.67;

// Answer lines that held more than one value: the rest was ignored ("4,000" read as 4).
std::vector<Warning> answerWarnings(const std::vector<AnswerRecord>& answers);

// The case as entered: the mole fractions, the heptanes-plus gravity, the stage pressures, a
// pressure at or below 0 psia or a temperature at or below absolute zero.
std::vector<Warning> inputWarnings(const FluidCase& fluidCase);

// The result of the case: a flash stopped at its step limit, figures outside what the method
// describes, figures no fluid of the case's components can have, a reservoir pressure well below
// the bubble point estimate of a fluid within the data of its correlation.
std::vector<Warning> resultWarnings(const FluidCase& fluidCase, const TrainResult& result);

}  // namespace sepflash
