#pragma once

#include "flash/real.hpp"
#include "run/fluid_case.hpp"

namespace sepflash {

// Carries one mole of reservoir fluid through the stages 1 .. stageCount, flashing the liquid
// of each stage again at the next, and fills the result half of the case: the stock tank oil
// (the liquid leaving the last stage, as the flash returned it), the separator gas (the gas of
// all stages over the total gas moles), the formation volume factor, the oil gravity, the
// gas-oil ratio and the gas gravity and gross heating value. No flash takes place at standard
// conditions: they convert gas moles to SCF and fix the conditions of the stock tank density.
//
// Checks nothing itself: an arithmetic fault ends the run (a standard pressure of 0, no gas at
// any stage, a stage that leaves no liquid, ...). Never reads past the kMaxStages slots.
//
// The result fields are written as they are computed: the gas composition, gravity and heating
// value before the two densities, the formation volume factor, oil gravity and gas-oil ratio
// last.
void runSeparatorTrain(FluidCase& fluidCase);
// The same train, which also gives L, the moles of stock tank oil per mole of reservoir fluid
// (the liquid left after the last stage). It is set only when the train returns.
void runSeparatorTrain(FluidCase& fluidCase, float& stockTankOilMoles);

// Molar volume of an ideal gas at standard conditions [SCF/lb-mole], from the standard pressure
// [psia] and temperature [deg F]; 10.73 is the gas constant in psia ft3/(lb-mole deg R).
Real standardMolarVolume(Real standardPressure, Real standardTemperature);

}  // namespace sepflash
