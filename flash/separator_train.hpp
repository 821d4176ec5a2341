#pragma once

// The separator train: runSeparatorTrain, declared with its contract in the public header.

#include <sepflash/sepflash.hpp>

#include "core/fluid_case.hpp"
#include "core/real.hpp"
#include "core/train_result.hpp"

namespace sepflash {

// Molar volume of an ideal gas at standard conditions [SCF/lb-mole], from the standard pressure
// [psia] and temperature [deg F]; 10.73 is the gas constant in psia ft3/(lb-mole deg R).
Real standardMolarVolume(Real standardPressure, Real standardTemperature);

}  // namespace sepflash
