// The table of output figures. A new figure is a row here, its member in Evaluation or
// StageResult, and its computation; every writer takes the rest from the table.

#include <array>

#include <sepflash/sepflash.hpp>

#include "flash/train_figures.hpp"

namespace sepflash {

namespace {

// The figures worked out after the train, each when asked for.
void computeStageFigures(const FluidCase& fluidCase, Evaluation& evaluation,
                         std::vector<std::string>& warnings) {
    // The three stage figures asked for by Wanted::stageFigures are read back from StageResult, so
    // the train's result is updated in place and no member of Evaluation is assigned. Three rows
    // of kStageFigures name this one function; addFigures compares the pointers and runs it once,
    // so its warnings are not given three times.
    addStageFigures(fluidCase, evaluation.result, warnings);
}

// The case is left unnamed because the estimate takes the train's result alone. The parameter
// stays because addFigures holds the compute functions of both tables in one vector of a single
// pointer type.
void computeTrueVaporPressure(const FluidCase& /*fluidCase*/, Evaluation& evaluation,
                              std::vector<std::string>& warnings) {
    evaluation.trueVaporPressure = trueVaporPressure(evaluation.result, warnings);
}

// Is handed the case and the train's result but not evaluation.trueVaporPressure, so either vapour
// pressure can be asked for without the other.
void computeVaporPressureVl4(const FluidCase& fluidCase, Evaluation& evaluation,
                             std::vector<std::string>& warnings) {
    evaluation.vaporPressureVl4 = vaporPressureVl4(fluidCase, evaluation.result, warnings);
}

// Works from figures the train has already produced, so it must come after a successful run;
// addFigures returns before calling any compute function when the evaluation is not ok.
void computeBubblePoint(const FluidCase& fluidCase, Evaluation& evaluation,
                        std::vector<std::string>& warnings) {
    evaluation.bubblePointPressure = bubblePointPressure(fluidCase, evaluation.result, warnings);
}

// Row order is column order within each list columnsOf builds, and also the order in which
// addFigures runs the computations and gathers their warnings. A null compute marks a value the
// train itself leaves in the result. stock_tank_oil_density is neither a default column nor tied
// to a member of Wanted, so it appears only beside a unit system that converts something.
constexpr std::array<CaseFigure, 10> kCaseFigures = {{
    {"oil_formation_volume_factor", Quantity::volumeRatio, nullptr, true, FigureKind::real,
     "Oil formation volume factor [bbl/STB].",
     [](const Evaluation& e) { return e.result.oilFormationVolumeFactor; }, "", nullptr},
    {"stock_tank_oil_gravity", Quantity::gravity, nullptr, true, FigureKind::real,
     "Stock tank oil gravity [deg API].",
     [](const Evaluation& e) { return e.result.stockTankOilGravity; }, "", nullptr},
    {"gas_oil_ratio", Quantity::gasOilRatio, nullptr, true, FigureKind::real,
     "Gas-oil ratio [SCF/STB].", [](const Evaluation& e) { return e.result.gasOilRatio; }, "",
     nullptr},
    {"separator_gas_gravity", Quantity::gravity, nullptr, true, FigureKind::real,
     "Separator gas gravity (air = 1).",
     [](const Evaluation& e) { return e.result.separatorGasGravity; }, "", nullptr},
    {"separator_gas_heating_value", Quantity::heatingValue, nullptr, true, FigureKind::real,
     "Separator gas gross heating value [BTU/SCF].",
     [](const Evaluation& e) { return e.result.separatorGasHeatingValue; }, "", nullptr},
    {"stock_tank_oil_moles", Quantity::moleFraction, nullptr, true, FigureKind::real,
     "L: moles of stock tank oil per mole of reservoir fluid.",
     [](const Evaluation& e) { return e.result.stockTankOilMoles; }, "", nullptr},
    {"stock_tank_oil_density", Quantity::density, nullptr, false, FigureKind::real,
     "Stock tank oil density at the case's standard conditions [lb/ft3].",
     [](const Evaluation& e) { return e.result.stockTankOilDensity; }, "", nullptr},
    {"true_vapor_pressure", Quantity::pressure, &Wanted::trueVaporPressure, false, FigureKind::real,
     "The stock tank oil's true vapour pressure at 100 deg F [psia], the method's estimate (not "
     "a laboratory Reid vapour pressure); where it has no root between 0.1 and 1000 psia, none.",
     [](const Evaluation& e) { return e.trueVaporPressure; }, "tvp", computeTrueVaporPressure},
    {"vapor_pressure_vl4", Quantity::pressure, &Wanted::vaporPressureVl4, false, FigureKind::real,
     "The stock tank oil's vapour pressure at a vapour-liquid ratio of 4 at 100 deg F [psia], the "
     "method's estimate of the expansion method's figure, below the true vapour pressure; where "
     "it has no root between 0.1 and 1000 psia, none.",
     [](const Evaluation& e) { return e.vaporPressureVl4; }, "vl4", computeVaporPressureVl4},
    {"bubble_point_pressure", Quantity::pressure, &Wanted::bubblePoint, false, FigureKind::real,
     "The reservoir fluid's bubble point at the reservoir temperature [psia], Standing's "
     "correlation of the train's gas-oil ratio, gas gravity and oil gravity; where the "
     "correlation gives none, none.",
     [](const Evaluation& e) { return e.bubblePointPressure; }, "pb", computeBubblePoint},
}};

// The iteration count and the converged flag are returned as float like the measurements, and
// FigureKind tells a writer which they are. The last three rows share one Wanted member and one
// compute function, so they are asked for and worked out together; a new figure from the same
// computation should name the same function, or the work is done again.
constexpr std::array<StageFigure, 12> kStageFigures = {{
    {"pressure", Quantity::pressure, nullptr, true, FigureKind::real,
     "The stage's pressure [psia].", [](const StageResult& s) { return s.pressure; }, "", nullptr},
    {"temperature", Quantity::temperature, nullptr, true, FigureKind::real,
     "The stage's temperature [deg F].", [](const StageResult& s) { return s.temperature; }, "",
     nullptr},
    {"vapor_fraction", Quantity::moleFraction, nullptr, true, FigureKind::real,
     "V: moles of vapour per mole of this stage's feed.",
     [](const StageResult& s) { return s.vaporFraction; }, "", nullptr},
    {"iteration_count", Quantity::count, nullptr, true, FigureKind::count,
     "The Newton steps the flash took.",
     [](const StageResult& s) { return static_cast<float>(s.iterationCount); }, "", nullptr},
    {"converged", Quantity::none, nullptr, true, FigureKind::flag,
     "False when the flash stopped at its step limit: V is then the last iterate.",
     [](const StageResult& s) { return s.converged ? 1.0f : 0.0f; }, "", nullptr},
    {"gas_moles", Quantity::moleFraction, nullptr, true, FigureKind::real,
     "Moles of gas leaving this stage per mole of reservoir fluid.",
     [](const StageResult& s) { return s.gasMoles; }, "", nullptr},
    {"gas_gravity", Quantity::gravity, nullptr, true, FigureKind::real,
     "This stage's gas gravity (air = 1); NaN where its own arithmetic met a fault.",
     [](const StageResult& s) { return s.gasGravity; }, "", nullptr},
    {"gas_heating_value", Quantity::heatingValue, nullptr, true, FigureKind::real,
     "This stage's gas gross heating value [BTU/SCF]; NaN where its arithmetic met a fault.",
     [](const StageResult& s) { return s.gasHeatingValue; }, "", nullptr},
    {"gas_oil_ratio", Quantity::gasOilRatio, nullptr, true, FigureKind::real,
     "This stage's gas over the stock tank oil [SCF/STB]; NaN where its arithmetic met a fault.",
     [](const StageResult& s) { return s.gasOilRatio; }, "", nullptr},
    {"cumulative_gas_oil_ratio", Quantity::gasOilRatio, &Wanted::stageFigures, false,
     FigureKind::real,
     "The gas of stages 1 to this one over the stock tank oil [SCF/STB]; none where it could not "
     "be worked out.",
     [](const StageResult& s) { return s.cumulativeGasOilRatio; }, "", computeStageFigures},
    {"liquid_density", Quantity::density, &Wanted::stageFigures, false, FigureKind::real,
     "The density of the liquid leaving this stage, at its pressure and temperature [lb/ft3]; "
     "none where it could not be worked out.",
     [](const StageResult& s) { return s.liquidDensity; }, "", computeStageFigures},
    // A ratio of two liquid volumes, the same in every unit system.
    {"shrinkage_factor", Quantity::none, &Wanted::stageFigures, false, FigureKind::real,
     "The stock tank oil's volume per volume of the liquid leaving this stage; none where it "
     "could not be worked out.",
     [](const StageResult& s) { return s.shrinkageFactor; }, "", computeStageFigures},
}};

// A conversion counts only if it has a suffix, since the suffix is what sets a converted column's
// name apart from the plain one.
bool convertsAny(const UnitSystem& units) {
    for (const UnitConversion& conversion : units.conversions) {
        if (!conversion.suffix.empty()) {
            return true;
        }
    }
    return false;
}

// Sorts the rows into default and extra columns, then derives the converted columns from those two
// lists. Columns keep pointers to their rows and to the unit system: the rows are static tables,
// but the caller's units must outlive the returned columns.
template <class Row>
FigureColumns<Row> columnsOf(std::span<const Row> rows, const Wanted& wanted,
                             const UnitSystem* units) {
    // A system that converts nothing is treated as no system at all. Otherwise its mere presence
    // would add the rows without a Wanted member, such as stock_tank_oil_density, to the extras.
    if (units != nullptr && !convertsAny(*units)) {
        units = nullptr;
    }
    FigureColumns<Row> columns;
    for (const Row& row : rows) {
        // A default column is shown whatever wanted says. Of the others, a row with a Wanted
        // member follows that member alone, and a row without one follows the unit system. For the
        // case figures with nothing wanted and no units this gives six defaults and no extras; a
        // converting system adds one extra, the density.
        if (row.defaultColumn) {
            // The null in the second place means the value is shown in the figure's own unit.
            columns.defaults.push_back({&row, nullptr, std::string(row.name)});
        } else if (row.needs != nullptr ? wanted.*row.needs : units != nullptr) {
            columns.extras.push_back({&row, nullptr, std::string(row.name)});
        }
    }
    if (units != nullptr) {
        // Runs only once both lists are complete, and over the lists, not the table, so a figure
        // that is not shown gets no converted column. The converted columns follow the defaults'
        // order, then the extras'.
        for (const auto* shown : {&columns.defaults, &columns.extras}) {
            for (const FigureColumn<Row>& column : *shown) {
                if (units->converts(column.figure->quantity)) {
                    // Adds a column beside the plain one, which stays as it was: with a suffix
                    // "_x", "pressure" is also given as "pressure_x". The push goes to a third
                    // vector, so the references into the two being walked stay valid.
                    columns.converted.push_back(
                        {column.figure, units,
                         std::string(column.name)
                             .append(units->of(column.figure->quantity).suffix)});
                }
            }
        }
    }
    return columns;
}

}  // namespace

// The span views an array with static storage, so row pointers taken from it hold for the whole
// run of the program.
std::span<const CaseFigure> caseFigures() {
    return kCaseFigures;
}

std::span<const StageFigure> stageFigures() {
    return kStageFigures;
}

// Null units are accepted and leave the converted list empty.
FigureColumns<CaseFigure> caseFigureColumns(const Wanted& wanted, const UnitSystem* units) {
    return columnsOf(caseFigures(), wanted, units);
}

FigureColumns<StageFigure> stageFigureColumns(const Wanted& wanted, const UnitSystem* units) {
    return columnsOf(stageFigures(), wanted, units);
}

}  // namespace sepflash
