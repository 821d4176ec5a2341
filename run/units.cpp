// Field figures in metric units. The factors are formed here, in double, from the definitions
// the public header gives; the arithmetic is compiled in the library so that a caller's flags
// cannot change a last digit.

#include <sepflash/sepflash.hpp>

namespace sepflash::metric {

namespace {

constexpr double kPascalsPerBar = 100000.0;
constexpr double kJoulesPerMegajoule = 1.0e6;
constexpr double kBaraPerPsia = kPascalsPerPsi / kPascalsPerBar;
// BTU/SCF to MJ/sm3: joules per BTU over cubic metres per cubic foot, in megajoules.
constexpr double kMegajoulesPerSm3PerBtuPerScf =
    (kJoulesPerBtu / kCubicMetresPerCubicFoot) / kJoulesPerMegajoule;

}  // namespace

double formationVolumeFactor(float barrelsPerStockTankBarrel) {
    // A ratio of volumes: reservoir barrels per stock tank barrel are rm3 per sm3.
    return static_cast<double>(barrelsPerStockTankBarrel);
}

double gasOilRatio(float scfPerStockTankBarrel) {
    // A ratio of volumes too, but cubic feet over barrels.
    return static_cast<double>(scfPerStockTankBarrel) / kCubicFeetPerBarrel;
}

double density(float poundsPerCubicFoot) {
    return static_cast<double>(poundsPerCubicFoot) * kKilogramsPerCubicMetrePerPoundPerCubicFoot;
}

double heatingValue(float btuPerScf) {
    return static_cast<double>(btuPerScf) * kMegajoulesPerSm3PerBtuPerScf;
}

double pressure(float psia) {
    return static_cast<double>(psia) * kBaraPerPsia;
}

double temperature(float degreesFahrenheit) {
    return (static_cast<double>(degreesFahrenheit) - 32.0) / 1.8;
}

}  // namespace sepflash::metric
