#pragma once

// The method's constant tables, one value per component in ComponentIndex order: the columns
// of the component table (core/components.hpp), as the routines index them. The plain-float
// baseline of the benchmarks reads the same tables, so that it cannot drift from the program.

#include <array>

#include "core/components.hpp"
#include "core/limits.hpp"

namespace sepflash {

using ComponentTable = std::array<float, kComponentCount>;

// Standing's b [deg R] and boiling points [deg R], for the equilibrium ratios.
inline constexpr ComponentTable kStandingB = componentColumn(&Component::standingB);
inline constexpr ComponentTable kBoilingPointRankine =
    componentColumn(&Component::boilingPointRankine);

// [lb/lb-mole] and gross heating values [BTU/SCF], for the separator train.
inline constexpr ComponentTable kMolecularWeight = componentColumn(&Component::molecularWeight);
inline constexpr ComponentTable kGrossHeatingValue = componentColumn(&Component::grossHeatingValue);

// [lb/lb-mole], the density method's own weights. Entries 1 to 3 take no part.
inline constexpr ComponentTable kDensityMolecularWeight =
    componentColumn(&Component::densityMolecularWeight);
// [lb/ft3], propane and heavier only.
inline constexpr ComponentTable kComponentLiquidDensity =
    componentColumn(&Component::liquidDensity);

}  // namespace sepflash
