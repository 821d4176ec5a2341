// Field figures in other units. The factors are formed here, in double, from the definitions
// the public header gives; the arithmetic is compiled in the library so that a caller's flags
// cannot change a last digit. A new unit system is a row of kUnitSystems.

#include <sepflash/sepflash.hpp>

namespace sepflash {

namespace {

using metric::kCubicFeetPerBarrel;
using metric::kCubicMetresPerCubicFoot;
using metric::kJoulesPerBtu;
using metric::kKilogramsPerCubicMetrePerPoundPerCubicFoot;
using metric::kPascalsPerPsi;

constexpr double kPascalsPerBar = 100000.0;
constexpr double kJoulesPerMegajoule = 1.0e6;
constexpr double kBaraPerPsia = kPascalsPerPsi / kPascalsPerBar;
// BTU/SCF to MJ/sm3: joules per BTU over cubic metres per cubic foot, in megajoules.
constexpr double kMegajoulesPerSm3PerBtuPerScf =
    (kJoulesPerBtu / kCubicMetresPerCubicFoot) / kJoulesPerMegajoule;

// A quantity no system converts: its unit's text alone.
constexpr UnitConversion unitText(std::string_view unit) {
    return {0.0, 1.0, 1.0, "", unit};
}

// Field units convert nothing. In the order of Quantity.
constexpr std::array<UnitConversion, kQuantityCount> kFieldUnits = {{
    unitText("psia"),
    unitText("deg F"),
    unitText("bbl/STB"),
    unitText("SCF/STB"),
    unitText("lb/ft3"),
    unitText("BTU/SCF"),
    unitText("deg API"),
    unitText("air = 1"),
    unitText("water = 1"),
    unitText("lb/lb-mole"),
    unitText("mol/mol"),
    unitText(""),
    unitText(""),
}};

constexpr UnitConversion same(Quantity quantity) {
    return kFieldUnits[static_cast<std::size_t>(quantity)];
}

constexpr std::array<UnitSystem, 2> kUnitSystems = {{
    {"field", kFieldUnits},
    {"metric",
     {{
         {0.0, kBaraPerPsia, 1.0, "_bara", "bara"},  // pressure
         {-32.0, 1.0, 1.8, "_degc", "deg C"},        // temperature
         // A ratio of volumes: reservoir barrels per stock tank barrel are rm3 per sm3.
         {0.0, 1.0, 1.0, "_rm3_sm3", "rm3/sm3"},
         // A ratio of volumes too, but cubic feet over barrels.
         {0.0, 1.0, kCubicFeetPerBarrel, "_sm3_sm3", "sm3/sm3"},
         {0.0, kKilogramsPerCubicMetrePerPoundPerCubicFoot, 1.0, "_kg_m3", "kg/m3"},
         {0.0, kMegajoulesPerSm3PerBtuPerScf, 1.0, "_mj_sm3", "MJ/sm3"},
         same(Quantity::oilGravity),
         same(Quantity::gasGravity),
         same(Quantity::specificGravity),
         unitText("g/mol"),
         same(Quantity::moleFraction),
         same(Quantity::count),
         same(Quantity::none),
     }}},
}};

const UnitSystem& metricUnits() {
    return kUnitSystems[1];
}

}  // namespace

const UnitSystem& fieldUnits() {
    return kUnitSystems[0];
}

std::span<const UnitSystem> unitSystems() {
    return kUnitSystems;
}

const UnitSystem* findUnitSystem(std::string_view name) {
    for (const UnitSystem& units : kUnitSystems) {
        if (units.name == name) {
            return &units;
        }
    }
    return nullptr;
}

double convert(float fieldValue, Quantity quantity, const UnitSystem& units) {
    const UnitConversion& c = units.of(quantity);
    return (static_cast<double>(fieldValue) + c.offset) * c.factor / c.divisor;
}

namespace metric {

double formationVolumeFactor(float barrelsPerStockTankBarrel) {
    return convert(barrelsPerStockTankBarrel, Quantity::volumeRatio, metricUnits());
}

double gasOilRatio(float scfPerStockTankBarrel) {
    return convert(scfPerStockTankBarrel, Quantity::gasOilRatio, metricUnits());
}

double density(float poundsPerCubicFoot) {
    return convert(poundsPerCubicFoot, Quantity::density, metricUnits());
}

double heatingValue(float btuPerScf) {
    return convert(btuPerScf, Quantity::heatingValue, metricUnits());
}

double pressure(float psia) {
    return convert(psia, Quantity::pressure, metricUnits());
}

double temperature(float degreesFahrenheit) {
    return convert(degreesFahrenheit, Quantity::temperature, metricUnits());
}

}  // namespace metric

}  // namespace sepflash
