#pragma once

#include "flash/component_values.hpp"

namespace sepflash {

// Standing's equilibrium ratios K_i = y_i / x_i of the twelve components at pressure p [psia]
// and temperature T [deg F]. The heptanes-plus b and boiling point follow from p and T alone
// (through a pseudo carbon number), so nothing of the case's heptanes-plus properties enters.
//
// A pressure of 0 or a temperature of -459.67 deg F ends the run with a division by zero; an
// exponent above about 38.5 (thousands of psia) ends it with an overflow.
ComponentValues computeEquilibriumRatios(Real pressure, Real temperature);

}  // namespace sepflash
