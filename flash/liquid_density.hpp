#pragma once

#include "flash/component_values.hpp"

namespace sepflash {

// Standing-Katz density [lb/ft3] of a hydrocarbon liquid of composition x at pressure p [psia]
// and temperature T [deg F]: the propane-plus density from component liquid densities, corrected
// for the ethane and then the methane it holds, then for pressure and for temperature. Carbon
// dioxide, hydrogen sulfide and nitrogen take no part.
//
// Ends the run with a division by zero when the liquid has no hydrocarbon, only methane, or
// nothing heavier than ethane, or when plusSpecificGravity is 0; and with a power error when the
// density after the pressure correction is 0 or below (a liquid very rich in methane).
Real liquidDensity(const ComponentValues& x, Real p, Real temperature, Real plusMolecularWeight,
                   Real plusSpecificGravity);

}  // namespace sepflash
