#pragma once

// The output figures as one table: every figure a front end writes of a case or of a stage, with
// the name its column, key and attribute take, the quantity it measures, what it needs beyond a
// plain evaluation, and how it is read from one. The batch's CSV and JSON, the sweep's CSV and
// the Python module take their names, their order and their converted columns from here, so a
// new figure is a row of a table and its computation.
//
// Part of <sepflash/sepflash.hpp>, which includes it after the types it reads; include that.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sepflash {

// How a figure is written: a single in its shortest decimal, a whole number, or true/false.
enum class FigureKind : std::uint8_t {
    real,
    count,
    flag,
};

// A row of a table of figures, read from an Evaluation (a case figure) or from one stage's
// StageResult (a stage figure).
template <class Source>
struct Figure {
    std::string_view name;  // snake_case: "oil_formation_volume_factor"
    Quantity quantity = Quantity::none;
    // What must be asked for before an evaluation holds it; nullptr: every evaluation does.
    bool Wanted::*needs = nullptr;
    // Among the columns every row of the tools has. A figure that is not, and needs nothing, is
    // written beside the converted columns of a unit system (the density they come from).
    bool defaultColumn = false;
    FigureKind kind = FigureKind::real;
    std::string_view description;  // one line, with its unit
    float (*read)(const Source&) = nullptr;
    // The word that asks for it, where it has one of its own: the tools' option ("--tvp") and
    // Python's keyword ("tvp").
    std::string_view option;
    // How it is worked out when asked for, after the train, with a warning for one that cannot
    // be had; nullptr for one every evaluation has. Figures worked out together share it.
    void (*compute)(const FluidCase&, Evaluation&, std::vector<std::string>& warnings) = nullptr;

    // Whether an evaluation made for wanted holds the figure.
    bool heldFor(const Wanted& wanted) const { return needs == nullptr || wanted.*needs; }
};
using CaseFigure = Figure<Evaluation>;
using StageFigure = Figure<StageResult>;

// Every figure in the order of the columns.
SEPFLASH_API std::span<const CaseFigure> caseFigures();
SEPFLASH_API std::span<const StageFigure> stageFigures();

// One column of a table of figures: a figure as the method gives it, or converted into a unit
// system, its name then ending in the system's suffix ("gas_oil_ratio_sm3_sm3").
template <class Row>
struct FigureColumn {
    const Row* figure = nullptr;
    const UnitSystem* units = nullptr;  // nullptr: the figure itself, in field units
    std::string name;
};

// The figure columns of a row, in the one order every front end writes them:
//   defaults   the figures every row has, in the table's order;
//   extras     after the front end's own columns (the warnings, ...): the figures asked for
//              and, with a unit system, those it converts that no default column holds;
//   converted  then each of the columns before it again in the unit system, where it
//              converts that quantity.
template <class Row>
struct FigureColumns {
    std::vector<FigureColumn<Row>> defaults;
    std::vector<FigureColumn<Row>> extras;
    std::vector<FigureColumn<Row>> converted;
};

// units: nullptr or field, for no converted columns.
SEPFLASH_API FigureColumns<CaseFigure> caseFigureColumns(const Wanted& wanted,
                                                         const UnitSystem* units);
SEPFLASH_API FigureColumns<StageFigure> stageFigureColumns(const Wanted& wanted,
                                                           const UnitSystem* units);

// A column's value: the figure as the method gave it, or its conversion in double.
template <class Source>
double columnValue(const FigureColumn<Figure<Source>>& column, const Source& source) {
    const float value = column.figure->read(source);
    return column.units == nullptr ? static_cast<double>(value)
                                   : convert(value, column.figure->quantity, *column.units);
}

}  // namespace sepflash
