#pragma once

#include "core/export.hpp"
#include "core/fluid_case.hpp"
#include "core/real.hpp"
#include "core/train_result.hpp"

namespace sepflash {

// Carries one mole of reservoir fluid through the stages 1 .. stageCount, flashing the liquid
// of each stage again at the next, and returns the stock tank oil (the liquid leaving the last
// stage, as the flash returned it), the separator gas (the gas of all stages over the total gas
// moles), the formation volume factor, the oil gravity, the gas-oil ratio, the gas gravity and
// gross heating value, and each stage's flash and gas. No flash takes place at standard
// conditions: they convert gas moles to SCF and fix the conditions of the stock tank density.
//
// Checks nothing itself: an arithmetic fault throws FatalError (a standard pressure of 0, no
// gas at any stage, a stage that leaves no liquid, ...), the first met in the order of the
// method. Never reads past the kMaxStages slots. Keeps no state: safe to call from many threads
// at once.
SEPFLASH_API TrainResult runSeparatorTrain(const FluidCase& fluidCase);

// Molar volume of an ideal gas at standard conditions [SCF/lb-mole], from the standard pressure
// [psia] and temperature [deg F]; 10.73 is the gas constant in psia ft3/(lb-mole deg R).
Real standardMolarVolume(Real standardPressure, Real standardTemperature);

}  // namespace sepflash
