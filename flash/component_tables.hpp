#pragma once

// The method's constant tables, one value per component in ComponentIndex order. The
// heptanes-plus entries are 0 here: the routine that uses a table sets that entry at every call,
// from the case or from the stage's conditions. The plain-float baseline of the benchmarks reads
// the same tables, so that it cannot drift from the program.

#include <array>

#include "core/limits.hpp"

namespace sepflash {

using ComponentTable = std::array<float, kComponentCount>;

// Standing's b [deg R] and boiling points [deg R], for the equilibrium ratios.
inline constexpr ComponentTable kStandingB = {652.0f,  1136.0f, 470.0f,  300.0f,  1145.0f, 1799.0f,
                                              2037.0f, 2153.0f, 2368.0f, 2480.0f, 2780.0f, 0.0f};
inline constexpr ComponentTable kBoilingPointRankine = {
    194.0f, 331.0f, 109.0f, 94.0f, 303.0f, 416.0f, 471.0f, 491.0f, 542.0f, 557.0f, 616.0f, 0.0f};

// [lb/lb-mole] and gross heating values [BTU/SCF], for the separator train.
inline constexpr ComponentTable kMolecularWeight = {44.01f,  34.076f, 28.013f, 16.043f,
                                                    30.07f,  44.097f, 58.124f, 58.124f,
                                                    72.151f, 72.151f, 86.178f, 0.0f};
inline constexpr ComponentTable kGrossHeatingValue = {0.0f,    0.0f,    0.0f,    1010.0f,
                                                      1769.6f, 2516.1f, 3251.9f, 3262.3f,
                                                      4000.9f, 4008.9f, 4655.9f, 6248.9f};

// [lb/lb-mole], the density method's own weights: the butanes, pentanes and hexanes differ in
// the last digit from those of the separator train. Entries 1 to 3 take no part.
inline constexpr ComponentTable kDensityMolecularWeight = {
    0.0f, 0.0f, 0.0f, 16.043f, 30.07f, 44.097f, 58.123f, 58.123f, 72.15f, 72.15f, 86.177f, 0.0f};
// [lb/ft3], propane and heavier only.
inline constexpr ComponentTable kComponentLiquidDensity = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 31.618f, 35.103f, 36.422f, 38.959f, 39.36f, 41.4f, 0.0f};

}  // namespace sepflash
