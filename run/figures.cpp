// The table of output figures. A new figure is a row here (with its slot, and its ask when it
// is asked for on its own) and its computation; every writer takes the rest from the table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <sepflash/sepflash.hpp>

#include "flash/train_figures.hpp"

namespace sepflash {

namespace {

// Where an evaluation holds the figures worked out after the train, by row.
enum CaseSlot : std::uint8_t {
    // Each enumerator is an index into Evaluation::figureValues, and the figure's row in
    // kCaseFigures carries the same enumerator as its slot. Reordering them moves where values are
    // held, so rows and computations must go on using the names rather than bare numbers.
    kTrueVaporPressure,
    kVaporPressureVl4,
    kBubblePoint,
    kOilMolecularWeight,
    // Not a slot but their count, 4 here, because numbering starts at 0. A new slot goes above it,
    // so that holdCaseFigures makes room for it.
    kCaseSlots
};
// Positions within one stage's block of stageFigureValues, where the blocks of all stages lie end
// to end. The value for zero-based stage s is at s * kStageSlots + slot: the shrinkage factor of
// the third stage is at 2 * 3 + 2 = 8.
enum StageSlot : std::uint8_t {
    kCumulativeGasOilRatio,
    kLiquidDensity,
    kShrinkageFactor,
    kStageSlots
};

// The asks of Wanted, one a computation.
enum Ask : std::int8_t {
    // Each value is a bit number in Wanted::asks, not a mask: kBubblePointAsk is 3, so its mask is
    // 1 << 3 = 8. Wanted::ask builds the mask in 32 bits, so a value must stay below 32. The type
    // is signed because a row that nobody can ask for holds -1.
    kStageFiguresAsk,
    kTrueVaporPressureAsk,
    kVl4Ask,
    kBubblePointAsk,
    kOilMolecularWeightAsk
};

// Marks a figure that has no value. NaN is unequal to everything, itself included, so a test for
// it needs std::isnan and not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Makes room for the whole set of case slots at once, so the computations can run in any order and
// any subset. It only grows the vector: values already held are kept, and new slots read as kNone
// until their own computation fills them.
void holdCaseFigures(Evaluation& evaluation) {
    if (evaluation.figureValues.size() < kCaseSlots) {
        evaluation.figureValues.resize(kCaseSlots, kNone);
    }
}

// Shares its name with the function it calls. The overload is chosen by the second argument, an
// Evaluation here and a TrainResult there, so the call below is not a recursion. This one has the
// signature the table's rows need, and spreads the returned structures into the flat vector.
void computeStageFigures(const FluidCase& fluidCase, Evaluation& evaluation,
                         std::vector<Warning>& warnings) {
    const std::vector<StageFigureValues> values =
        computeStageFigures(fluidCase, evaluation.result, warnings);
    // Records how many values each stage takes. It must agree with the layout written below, since
    // setStageFigure compares it with kStageSlots to decide whether the held values can be kept.
    evaluation.stageFigureSlots = kStageSlots;
    // Unlike resize, assign also overwrites what was there, so no value of an earlier computation
    // survives. Two stages give 2 * 3 = 6 values.
    evaluation.stageFigureValues.assign(values.size() * kStageSlots, kNone);
    for (std::size_t s = 0; s < values.size(); ++s) {
        // Points at the first value of this stage's block. It stays valid because the vector does
        // not change size inside the loop, and with no stages the loop never indexes the empty
        // vector.
        float* held = &evaluation.stageFigureValues[s * kStageSlots];
        held[kCumulativeGasOilRatio] = values[s].cumulativeGasOilRatio;
        held[kLiquidDensity] = values[s].liquidDensity;
        held[kShrinkageFactor] = values[s].shrinkageFactor;
    }
}

// The case is not needed here, but the parameter stays: addFigures calls each computation through
// one function pointer type and compares those pointers to run each only once.
void computeTrueVaporPressure(const FluidCase& /*fluidCase*/, Evaluation& evaluation,
                              std::vector<Warning>& warnings) {
    // Has to come before the assignment, because operator[] does not grow a vector.
    holdCaseFigures(evaluation);
    evaluation.figureValues[kTrueVaporPressure] = trueVaporPressure(evaluation.result, warnings);
}

void computeVaporPressureVl4(const FluidCase& fluidCase, Evaluation& evaluation,
                             std::vector<Warning>& warnings) {
    holdCaseFigures(evaluation);
    evaluation.figureValues[kVaporPressureVl4] =
        vaporPressureVl4(fluidCase, evaluation.result, warnings);
}

// Works from the train's result, so it may run only after the train has succeeded; addFigures sees
// to that by returning early when the evaluation is not ok.
void computeBubblePoint(const FluidCase& fluidCase, Evaluation& evaluation,
                        std::vector<Warning>& warnings) {
    holdCaseFigures(evaluation);
    evaluation.figureValues[kBubblePoint] =
        bubblePointPressure(fluidCase, evaluation.result, warnings);
}

void computeOilMolecularWeight(const FluidCase& fluidCase, Evaluation& evaluation,
                               std::vector<Warning>& warnings) {
    holdCaseFigures(evaluation);
    evaluation.figureValues[kOilMolecularWeight] =
        stockTankOilMolecularWeight(fluidCase, evaluation.result, warnings);
}

// The slot is a template parameter, not an argument, so that each instantiation is a plain
// function of an Evaluation. Its address then fits the same member of a row as the captureless
// lambdas do.
template <std::size_t Slot>
float heldFigure(const Evaluation& e) {
    return e.figureAt(Slot);
}

// The counterpart for one stage: the index in EvaluatedStage is zero-based and picks the stage's
// block, and Slot picks the value inside it.
template <std::size_t Slot>
float heldStageFigure(const EvaluatedStage& s) {
    return s.evaluation->stageFigureAt(s.index, Slot);
}

// Row order matters: it is the order of the columns and of the computations, hence of their
// warnings. Fields are given by position. A row either has a slot and a null write function, or
// slot -1 and a function that writes into the train's result; setFigure depends on that pairing.
// The array size must be raised with each new row, since a larger size than the rows given would
// leave an empty row at the end.
constexpr std::array<CaseFigure, 11> kCaseFigures = {{
    {"oil_formation_volume_factor", Quantity::volumeRatio, -1, true, FigureKind::real,
     "Oil formation volume factor [bbl/STB].",
     [](const Evaluation& e) { return e.result.oilFormationVolumeFactor; }, "", nullptr,
     "Oil formation volume factor", 4, "oilFormationVolumeFactor", -1, false, "FVF", true,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.oilFormationVolumeFactor = v; }},
    {"stock_tank_oil_gravity", Quantity::oilGravity, -1, true, FigureKind::real,
     "Stock tank oil gravity [deg API].",
     [](const Evaluation& e) { return e.result.stockTankOilGravity; }, "", nullptr,
     "Stock tank oil gravity", 2, "stockTankOilGravity", -1, false, "Gravity", true,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.stockTankOilGravity = v; }},
    {"gas_oil_ratio", Quantity::gasOilRatio, -1, true, FigureKind::real, "Gas-oil ratio [SCF/STB].",
     [](const Evaluation& e) { return e.result.gasOilRatio; }, "", nullptr, "Gas-oil ratio", 1,
     "gasOilRatio", -1, false, "GOR", true,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.gasOilRatio = v; }},
    {"separator_gas_gravity", Quantity::gasGravity, -1, true, FigureKind::real,
     "Separator gas gravity (air = 1).",
     [](const Evaluation& e) { return e.result.separatorGasGravity; }, "", nullptr,
     "Separator gas gravity", 4, "separatorGasGravity", -1, false, "Gas grav", true,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.separatorGasGravity = v; }},
    {"separator_gas_heating_value", Quantity::heatingValue, -1, true, FigureKind::real,
     "Separator gas gross heating value [BTU/SCF].",
     [](const Evaluation& e) { return e.result.separatorGasHeatingValue; }, "", nullptr,
     "Separator gas gross heating value", 1, "separatorGasHeatingValue", -1, false, "Heating", true,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.separatorGasHeatingValue = v; }},
    {"stock_tank_oil_moles", Quantity::moleFraction, -1, true, FigureKind::real,
     "L: moles of stock tank oil per mole of reservoir fluid.",
     [](const Evaluation& e) { return e.result.stockTankOilMoles; }, "", nullptr,
     "Stock tank oil moles", 5, "stockTankOilMoles", -1, false, "Oil moles", false,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.stockTankOilMoles = v; }},
    {"stock_tank_oil_density", Quantity::density, -1, false, FigureKind::real,
     "Stock tank oil density at the case's standard conditions [lb/ft3].",
     [](const Evaluation& e) { return e.result.stockTankOilDensity; }, "", nullptr,
     "Stock tank oil density", 3, "stockTankOilDensity", -1, false, "Density", false,
     [](Evaluation& e, std::size_t /*stage*/, float v) { e.result.stockTankOilDensity = v; }},
    {"true_vapor_pressure", Quantity::pressure, kTrueVaporPressureAsk, false, FigureKind::real,
     "The stock tank oil's true vapour pressure at 100 deg F [psia], the method's estimate (not "
     "a laboratory Reid vapour pressure); where it has no root between 0.1 and 1000 psia, none.",
     heldFigure<kTrueVaporPressure>, "tvp", computeTrueVaporPressure, "True vapour pressure", 3,
     "trueVaporPressure", kTrueVaporPressure, true, "TVP", false, nullptr},
    {"vapor_pressure_vl4", Quantity::pressure, kVl4Ask, false, FigureKind::real,
     "The stock tank oil's vapour pressure at a vapour-liquid ratio of 4 at 100 deg F [psia], the "
     "method's estimate of the expansion method's figure, below the true vapour pressure; where "
     "it has no root between 0.1 and 1000 psia, none.",
     heldFigure<kVaporPressureVl4>, "vl4", computeVaporPressureVl4, "Vapour pressure at V/L = 4", 3,
     "vaporPressureVl4", kVaporPressureVl4, true, "VP V/L=4", false, nullptr},
    {"bubble_point_pressure", Quantity::pressure, kBubblePointAsk, false, FigureKind::real,
     "The reservoir fluid's bubble point at the reservoir temperature [psia], Standing's "
     "correlation of the train's gas-oil ratio, gas gravity and oil gravity; where the "
     "correlation gives none, none.",
     heldFigure<kBubblePoint>, "pb", computeBubblePoint, "Bubble point pressure", 1,
     "bubblePointPressure", kBubblePoint, true, "Pb", false, nullptr},
    {"stock_tank_oil_molecular_weight", Quantity::molecularWeight, kOilMolecularWeightAsk, false,
     FigureKind::real,
     "The stock tank oil's molecular weight [lb/lb-mole], the sum of its components' molecular "
     "weights times their mole fractions, as laboratories report it.",
     heldFigure<kOilMolecularWeight>, "oil_mw", computeOilMolecularWeight,
     "Stock tank oil molecular weight", 1, "stockTankOilMolecularWeight", kOilMolecularWeight, true,
     "Oil MW", false, nullptr},
}};

// Follows the same rules as kCaseFigures. The last three rows share one ask, one word and one
// computation, so asking by that word gives all three, and addFigures still computes them once.
constexpr std::array<StageFigure, 12> kStageFigures = {{
    {"pressure", Quantity::pressure, -1, true, FigureKind::real, "The stage's pressure [psia].",
     [](const EvaluatedStage& s) { return s.stage().pressure; }, "", nullptr, "Pressure", 1,
     "pressure", -1, false, "Pressure", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].pressure = v; }},
    {"temperature", Quantity::temperature, -1, true, FigureKind::real,
     "The stage's temperature [deg F].",
     [](const EvaluatedStage& s) { return s.stage().temperature; }, "", nullptr, "Temperature", 1,
     "temperature", -1, false, "Temp", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].temperature = v; }},
    {"vapor_fraction", Quantity::moleFraction, -1, true, FigureKind::real,
     "V: moles of vapour per mole of this stage's feed.",
     [](const EvaluatedStage& s) { return s.stage().vaporFraction; }, "", nullptr,
     "Vapour fraction", 5, "vaporFraction", -1, false, "V", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].vaporFraction = v; }},
    {"iteration_count", Quantity::count, -1, true, FigureKind::count,
     "The Newton steps the flash took.",
     [](const EvaluatedStage& s) { return static_cast<float>(s.stage().iterationCount); }, "",
     nullptr, "Newton steps", 0, "iterationCount", -1, false, "Steps", false,
     [](Evaluation& e, std::size_t s, float v) {
         // Every figure passes through the table as a float, so the count is converted back here.
         // The cast drops any fraction: 7.9 is stored as 7.
         e.result.stages[s].iterationCount = static_cast<std::int32_t>(v);
     }},
    {"converged", Quantity::none, -1, true, FigureKind::flag,
     "False when the flash stopped at its step limit: V is then the last iterate.",
     [](const EvaluatedStage& s) { return s.stage().converged ? 1.0f : 0.0f; }, "", nullptr,
     "Converged", 0, "converged", -1, false, "Converged", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].converged = v != 0.0f; }},
    {"gas_moles", Quantity::moleFraction, -1, true, FigureKind::real,
     "Moles of gas leaving this stage per mole of reservoir fluid.",
     [](const EvaluatedStage& s) { return s.stage().gasMoles; }, "", nullptr, "Gas moles", 5,
     "gasMoles", -1, false, "Gas moles", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].gasMoles = v; }},
    {"gas_gravity", Quantity::gasGravity, -1, true, FigureKind::real,
     "This stage's gas gravity (air = 1); NaN where its own arithmetic met a fault.",
     [](const EvaluatedStage& s) { return s.stage().gasGravity; }, "", nullptr, "Gas gravity", 4,
     "gasGravity", -1, true, "Gas grav", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].gasGravity = v; }},
    {"gas_heating_value", Quantity::heatingValue, -1, true, FigureKind::real,
     "This stage's gas gross heating value [BTU/SCF]; NaN where its arithmetic met a fault.",
     [](const EvaluatedStage& s) { return s.stage().gasHeatingValue; }, "", nullptr,
     "Heating value", 1, "gasHeatingValue", -1, true, "Heating", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].gasHeatingValue = v; }},
    {"gas_oil_ratio", Quantity::gasOilRatio, -1, true, FigureKind::real,
     "This stage's gas over the stock tank oil [SCF/STB]; NaN where its arithmetic met a fault.",
     [](const EvaluatedStage& s) { return s.stage().gasOilRatio; }, "", nullptr, "Gas-oil ratio", 1,
     "gasOilRatio", -1, true, "GOR", false,
     [](Evaluation& e, std::size_t s, float v) { e.result.stages[s].gasOilRatio = v; }},
    {"cumulative_gas_oil_ratio", Quantity::gasOilRatio, kStageFiguresAsk, false, FigureKind::real,
     "The gas of stages 1 to this one over the stock tank oil [SCF/STB]; none where it could not "
     "be worked out.",
     heldStageFigure<kCumulativeGasOilRatio>, "stage_figures", computeStageFigures,
     "Cumulative gas-oil ratio", 1, "cumulativeGasOilRatio", kCumulativeGasOilRatio, true,
     "Cum GOR", false, nullptr},
    {"liquid_density", Quantity::density, kStageFiguresAsk, false, FigureKind::real,
     "The density of the liquid leaving this stage, at its pressure and temperature [lb/ft3]; "
     "none where it could not be worked out.",
     heldStageFigure<kLiquidDensity>, "stage_figures", computeStageFigures, "Liquid density", 3,
     "liquidDensity", kLiquidDensity, true, "Liq dens", false, nullptr},
    // A ratio of two liquid volumes, the same in every unit system.
    {"shrinkage_factor", Quantity::none, kStageFiguresAsk, false, FigureKind::real,
     "The stock tank oil's volume per volume of the liquid leaving this stage; none where it "
     "could not be worked out.",
     heldStageFigure<kShrinkageFactor>, "stage_figures", computeStageFigures, "Shrinkage factor", 4,
     "shrinkageFactor", kShrinkageFactor, true, "Shrinkage", false, nullptr},
}};

// Each word's ask, from the rows.
int askOf(std::string_view word) {
    // The first matching row is enough, because rows that share a word also share their ask.
    for (const StageFigure& row : kStageFigures) {
        // A row with no ask holds -1, which must not be returned, since Wanted::ask uses the
        // result as a shift count.
        if (row.ask >= 0 && row.option == word) {
            return row.ask;
        }
    }
    for (const CaseFigure& row : kCaseFigures) {
        if (row.ask >= 0 && row.option == word) {
            return row.ask;
        }
    }
    // An unknown word is an error and not an ask for nothing, so a misspelt one cannot pass
    // unnoticed.
    throw std::invalid_argument("no figure is asked for by \"" + std::string(word) + "\"");
}

// A linear search that gives the first row of that name, or null when there is none. The pointer
// leads into the array behind the span, not to a copy.
template <class Row>
const Row* rowNamed(std::span<const Row> rows, std::string_view name) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [name](const Row& row) { return row.name == name; });
    return found == rows.end() ? nullptr : &*found;
}

// A conversion with an empty suffix counts as none, so a unit system made up only of those
// converts nothing.
bool convertsAny(const UnitSystem& units) {
    for (const UnitConversion& conversion : units.conversions) {
        if (!conversion.suffix.empty()) {
            return true;
        }
    }
    return false;
}

// Sorts the rows into default columns, extras, and converted copies of both, each list in table
// order. The columns hold pointers to the rows and to the unit system, so both must outlive them.
template <class Row>
FigureColumns<Row> columnsOf(std::span<const Row> rows, const Wanted& wanted,
                             const UnitSystem* units) {
    // A system that converts nothing is treated as no system at all. Otherwise its mere presence
    // would add the extras that appear only with units.
    if (units != nullptr && !convertsAny(*units)) {
        units = nullptr;
    }
    FigureColumns<Row> columns;
    for (const Row& row : rows) {
        // A default column is present whatever was asked. Of the others, a row with an ask appears
        // when it is wanted, and a row without one appears only when units are converted.
        if (row.defaultColumn) {
            columns.defaults.push_back({&row, nullptr, std::string(row.name)});
        } else if (row.ask >= 0 ? row.heldFor(wanted) : units != nullptr) {
            columns.extras.push_back({&row, nullptr, std::string(row.name)});
        }
    }
    // Runs after the loop above because it reads the finished lists: converted defaults come
    // first, then converted extras. A figure whose quantity the system does not convert gets no
    // second column.
    if (units != nullptr) {
        // The list holds pointers so that the two vectors are not copied.
        for (const auto* shown : {&columns.defaults, &columns.extras}) {
            for (const FigureColumn<Row>& column : *shown) {
                if (units->converts(column.figure->quantity)) {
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

// The table has static storage, so the span, and pointers to its rows, stay valid for the whole
// run of the program.
std::span<const CaseFigure> caseFigures() {
    return kCaseFigures;
}

std::span<const StageFigure> stageFigures() {
    return kStageFigures;
}

const CaseFigure* findCaseFigure(std::string_view name) {
    // The span is spelled out because deducing Row does not consider the conversion from
    // std::array to std::span.
    return rowNamed(std::span<const CaseFigure>(kCaseFigures), name);
}

const StageFigure* findStageFigure(std::string_view name) {
    return rowNamed(std::span<const StageFigure>(kStageFigures), name);
}

// Writes to the place the row's read function takes the value from: a slot of the evaluation, or a
// field of the train's result.
void setFigure(Evaluation& evaluation, const CaseFigure& figure, float value) {
    if (figure.slot >= 0) {
        evaluation.setFigureAt(static_cast<std::size_t>(figure.slot), value);
    } else {
        // The 0 stands in for a stage number, which the write functions of the case rows ignore.
        figure.write(evaluation, 0, value);
    }
}

// The stage is zero-based, while the error message counts from 1: index 3 in a result of three
// stages is reported as stage 4. The result must already hold the stage, as none is added here.
void setStageFigure(Evaluation& evaluation, std::size_t stage, const StageFigure& figure,
                    float value) {
    if (stage >= evaluation.result.stages.size()) {
        throw std::out_of_range("the result has no stage " + std::to_string(stage + 1));
    }
    // These figures are fields of the stage itself, so the flat vector is left untouched.
    if (figure.slot < 0) {
        figure.write(evaluation, stage, value);
        return;
    }
    // Values held with another number of slots per stage would be read at the wrong places, so
    // they are dropped and the blocks start again as kNone.
    if (evaluation.stageFigureSlots != kStageSlots) {
        evaluation.stageFigureSlots = kStageSlots;
        evaluation.stageFigureValues.assign(evaluation.result.stages.size() * kStageSlots, kNone);
    }
    // With the right layout already in place, the number of stages may still have changed. The
    // resize keeps the values of the stages that remain and fills new ones with kNone; straight
    // after the assign above it changes nothing.
    evaluation.stageFigureValues.resize(evaluation.result.stages.size() * kStageSlots, kNone);
    evaluation.stageFigureValues[(stage * kStageSlots) + static_cast<std::size_t>(figure.slot)] =
        value;
}

// Changes one bit and leaves the other asks alone: "vl4" has ask 2, so it sets or clears the mask
// 4. An unknown word throws before asks is changed. Returning the object lets calls be chained.
Wanted& Wanted::ask(std::string_view word, bool on) {
    const auto bit = std::uint32_t{1} << askOf(word);
    asks = on ? (asks | bit) : (asks & ~bit);
    return *this;
}

// Hands the word's bit number to the overload that takes one. An unknown word throws here too,
// rather than answering false.
bool Wanted::asked(std::string_view word) const {
    return asked(askOf(word));
}

// Looks for a case figure first, then for a stage's. A name that can be no figure throws, while a
// valid stage name without a value gives kNone, so a caller can tell a wrong name from a missing
// value.
float Evaluation::figure(std::string_view name) const {
    if (const CaseFigure* row = findCaseFigure(name)) {
        return row->read(*this);
    }
    // "stage_12_liquid_density": the stage's number, then the stage figure's name.
    constexpr std::string_view kStage = "stage_";
    if (name.starts_with(kStage)) {
        const std::string_view rest = name.substr(kStage.size());
        // The first underscore ends the number, and later ones belong to the figure's name:
        // "12_liquid_density" gives 2.
        const std::size_t end = rest.find('_');
        std::size_t number = 0;
        // The order of the tests matters: a missing underscore stops them before rest.front(),
        // which needs a view that is not empty. At most two digits are taken, and a leading zero
        // is refused, so "stage_01_pressure" is no name and each stage has a single spelling.
        const bool digits =
            end != 0 && end != std::string_view::npos && end <= 2
            && rest.substr(0, end).find_first_not_of("0123456789") == std::string_view::npos
            && rest.front() != '0';
        if (digits) {
            for (const char c : rest.substr(0, end)) {
                // Builds the number digit by digit: for "12" it is 1, then 1 * 10 + 2 = 12. Two
                // digits cannot overflow it.
                number = (number * 10) + static_cast<std::size_t>(c - '0');
            }
        }
        // Only when digits holds is end known to be a real position, so the name after it is cut
        // out only then.
        const StageFigure* row = digits ? findStageFigure(rest.substr(end + 1)) : nullptr;
        // The bound is the most stages a case may have, not the number in this result, so whether
        // a name is valid does not depend on the case.
        if (row != nullptr && number <= kMaxStages) {
            // The name is right but there is nothing to read: the train has fewer stages, or the
            // evaluation failed. This check also keeps the index below within the stages.
            if (number > result.stages.size() || !ok()) {
                return kNone;
            }
            // Names count stages from 1 and the index from 0. The temporary only points at this
            // evaluation and is gone after the call.
            return row->read(EvaluatedStage{this, number - 1});
        }
    }
    throw std::invalid_argument("\"" + std::string(name) + "\" is no figure's name");
}

// A null units gives no converted columns. A system that is passed in must live as long as the
// returned columns, which point to it.
FigureColumns<CaseFigure> caseFigureColumns(const Wanted& wanted, const UnitSystem* units) {
    return columnsOf(caseFigures(), wanted, units);
}

// Gives one column per figure, not per stage: the names are the rows' own, such as "pressure",
// without the "stage_1_" prefix that Evaluation::figure expects.
FigureColumns<StageFigure> stageFigureColumns(const Wanted& wanted, const UnitSystem* units) {
    return columnsOf(stageFigures(), wanted, units);
}

}  // namespace sepflash
