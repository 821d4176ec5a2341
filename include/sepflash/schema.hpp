#pragma once

// The schema of the library's edge: every field of a case, every figure of a result and every
// unit system described once, as rows of tables. The front ends (the batch's CSV and JSON, the
// tools' tables, Python's classes and stubs, the page's form) take their names, labels, units,
// decimals and order from here, so that a new figure or a new unit system is a row and no
// front end lists them by hand.
//
// Part of <sepflash/sepflash.hpp>; include that.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/export.hpp"
#include "core/fluid_case.hpp"
#include "core/train_result.hpp"

namespace sepflash {

// Units as data: each unit system is a row of one table, with for each quantity how a field
// figure converts into it, the suffix of its columns and the unit's text for people. The
// figures themselves are always the method's, in field units; a unit system adds converted
// ones beside them.

enum class Quantity : std::uint8_t {
    pressure,         // psia
    temperature,      // deg F
    volumeRatio,      // bbl/STB: reservoir volume over stock tank volume
    gasOilRatio,      // SCF/STB
    density,          // lb/ft3
    heatingValue,     // BTU/SCF
    oilGravity,       // deg API: the same in every unit system
    gasGravity,       // air = 1
    specificGravity,  // water = 1
    molecularWeight,  // lb/lb-mole, or g/mol: the same number
    moleFraction,
    count,
    none,
};
inline constexpr std::size_t kQuantityCount = 13;

// (value + offset) * factor / divisor, in double, from the exact single of the field figure:
// the form each definition takes exactly (a temperature's offset and divisor, a barrel's cubic
// feet), so that the figure is the same double however it is reached.
struct UnitConversion {
    double offset = 0.0;
    double factor = 1.0;
    double divisor = 1.0;
    std::string_view suffix;  // of a converted column, "_bara"; empty: not converted
    std::string_view unit;    // for people: "bara", "deg C"; empty: a plain number
};

struct UnitSystem {
    std::string_view name;  // as --units and units= take it: "field", "metric"
    std::array<UnitConversion, kQuantityCount> conversions;

    const UnitConversion& of(Quantity quantity) const {
        return conversions[static_cast<std::size_t>(quantity)];
    }
    // Whether the system adds columns of its own for the quantity.
    bool converts(Quantity quantity) const { return !of(quantity).suffix.empty(); }
    // The text of the quantity's unit in this system: "psia", "bara".
    std::string_view unit(Quantity quantity) const { return of(quantity).unit; }
};

// Every unit system, field first (which converts nothing).
SEPFLASH_API std::span<const UnitSystem> unitSystems();
// The system of that name, or nullptr.
SEPFLASH_API const UnitSystem* findUnitSystem(std::string_view name);
// Field units.
SEPFLASH_API const UnitSystem& fieldUnits();
// A field figure in the system's unit of its quantity.
SEPFLASH_API double convert(float fieldValue, Quantity quantity, const UnitSystem& units);

// The words of a quantity, as the front ends name it: "pressure", "oil_gravity", "mole_fraction".
SEPFLASH_API std::string_view quantityName(Quantity quantity);

// How a value is written: a single in its shortest decimal, a whole number, or true/false.
enum class FigureKind : std::uint8_t {
    real,
    count,
    flag,
};

// The one formatter of values for every front end. A value that is not a number (a figure that
// could not be had, or was not asked for) is written as `absent`.
struct ValueFormat {
    enum class Style : std::uint8_t {
        // The shortest decimal that reads back as the value's single (a converted value: the
        // single nearest its conversion in double), so that a spreadsheet or pandas reads the
        // digits back exactly.
        shortest,
        // `decimals` decimals, right-aligned in `width` characters, asterisks where it does not
        // fit: the report's own editing, for tables people read.
        fixed,
    };
    Style style = Style::shortest;
    int width = 0;
    int decimals = 0;
    std::string_view absent;
    std::string_view yes = "true";
    std::string_view no = "false";
    // Fixed: where the value does not fit, its shortest decimal after one blank instead of
    // asterisks, so that a table that must show every value loses none.
    bool widen = false;
};

// The formats of the front ends: CSV and JSON cells, Python's repr.
inline constexpr ValueFormat kCsvFormat{};
inline constexpr ValueFormat kJsonFormat{ValueFormat::Style::shortest, 0, 0, "null"};
inline constexpr ValueFormat kPythonFormat{
    ValueFormat::Style::shortest, 0, 0, "None", "True", "False"};
// A table's: the row's decimals in a column of that width, "-" where there is no value.
constexpr ValueFormat tableFormat(int width, int decimals, bool widen = false) {
    return {ValueFormat::Style::fixed, width, decimals, "-", "true", "false", widen};
}

// "real", "count", "flag".
SEPFLASH_API std::string_view kindName(FigureKind kind);

SEPFLASH_API std::string formatValue(double value, FigureKind kind, const ValueFormat& format);
SEPFLASH_API void appendValue(std::string& out, double value, FigureKind kind,
                              const ValueFormat& format);
// A figure as the method gave it.
inline std::string formatValue(float value, FigureKind kind, const ValueFormat& format) {
    return formatValue(static_cast<double>(value), kind, format);
}
inline void appendValue(std::string& out, float value, FigureKind kind, const ValueFormat& format) {
    appendValue(out, static_cast<double>(value), kind, format);
}

// A field of the case. Its value is always a number: a mole fraction, a pressure, the stage
// count. The stage fields of stages beyond the case's count take no part in a run.
struct CaseField {
    std::string_view name;  // the schema's: "methane", "stage_2_pressure"
    Quantity quantity = Quantity::none;
    FigureKind kind = FigureKind::real;
    std::string_view label;  // for people: "Methane", "Stage 2 pressure"
    int decimals = 0;        // for people, in field units
    // The stage it belongs to, from 1; 0 for a field of the whole case. Such a field is absent
    // from a case of fewer stages.
    int stage = 0;
    // The front ends' names: a member of a list in Python and JavaScript where `index` is not
    // -1 (Python's stage_pressure[1], JavaScript's stagePressure[1]).
    std::string_view python;      // "stage_pressure"
    std::string_view javascript;  // "stagePressure"
    int index = -1;
    std::string_view description;  // one line, with its unit

    // Whether a case of that many stages holds it.
    bool heldBy(const FluidCase& fluidCase) const {
        return stage == 0 || stage <= fluidCase.stageCount;
    }
    // The value in the case (a stage count as a whole number).
    SEPFLASH_API double read(const FluidCase& fluidCase) const;
    // Sets it, rounded to the nearest single (a stage count: the value must be whole and fit).
    SEPFLASH_API void write(FluidCase& fluidCase, double value) const;
};

// Every field of the case in the order of the dialogue's questions: the twelve mole fractions,
// the heptanes-plus specific gravity and molecular weight, the stage count, each stage's
// pressure and temperature, the reservoir's, then the standard conditions.
SEPFLASH_API std::span<const CaseField> caseFields();
// The field of that name, or nullptr.
SEPFLASH_API const CaseField* findCaseField(std::string_view name);

// A composition of a result, read from a TrainResult or from one stage's StageResult: twelve
// mole fractions in the order of the components, as the flash returned them.
template <class Source>
struct CompositionRow {
    std::string_view name;        // the schema's and Python's: "oil_composition"
    std::string_view javascript;  // "oilComposition"
    std::string_view description;
    const Composition& (*read)(const Source&) = nullptr;
    Composition& (*place)(Source&) = nullptr;  // where it is set
    std::string_view label;                    // for people: "Stock tank oil"
    int decimals = 5;                          // the report's, for a mole fraction
};
using TrainComposition = CompositionRow<TrainResult>;
using StageComposition = CompositionRow<StageResult>;

// The train's: the stock tank oil's, then the separator gas's.
SEPFLASH_API std::span<const TrainComposition> trainCompositions();
// A stage's: its liquid's, then its vapour's.
SEPFLASH_API std::span<const StageComposition> stageCompositions();

}  // namespace sepflash
