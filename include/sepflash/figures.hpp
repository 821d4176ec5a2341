#pragma once

// The output figures as one table: every figure a front end writes of a case or of a stage, with
// the name its column, key and attribute take, the quantity it measures, what it needs beyond a
// plain evaluation, and how it is read from one. The batch's CSV and JSON, the sweep's CSV and
// the Python module take their names, their order and their converted columns from here, so a
// new figure is a row of a table and its computation.
//
// Part of <sepflash/sepflash.hpp>, which includes it after the types it reads; include that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sepflash {

// One stage of an evaluation, as a stage figure reads it: the train's StageResult and the
// figures the evaluation holds for it by row.
struct EvaluatedStage {
    const Evaluation* evaluation = nullptr;
    std::size_t index = 0;  // stage 1 is 0

    const StageResult& stage() const { return evaluation->result.stages[index]; }
};

// A row of a table of figures, read from an Evaluation (a case figure) or from one stage of it
// (a stage figure).
template <class Source>
struct Figure {
    std::string_view name;  // snake_case: "oil_formation_volume_factor"
    Quantity quantity = Quantity::none;
    // What must be asked for before an evaluation holds it (a bit of Wanted::asks); -1: every
    // evaluation does.
    int ask = -1;
    // Among the columns every row of the tools has. A figure that is not, and needs nothing, is
    // written beside the converted columns of a unit system (the density they come from).
    bool defaultColumn = false;
    FigureKind kind = FigureKind::real;
    std::string_view description;  // one line, with its unit
    float (*read)(const Source&) = nullptr;
    // The word that asks for it: the tools' option ("--tvp") and Python's keyword ("tvp"); the
    // figures of one ask share it.
    std::string_view option;
    // How it is worked out when asked for, after the train, with a warning for one that cannot
    // be had; nullptr for one every evaluation has. Figures worked out together share it.
    void (*compute)(const FluidCase&, Evaluation&, std::vector<Warning>& warnings) = nullptr;
    std::string_view label;       // for people: "Oil formation volume factor"
    int decimals = 0;             // for people, in field units
    std::string_view javascript;  // the page's and JavaScript's name: "oilFormationVolumeFactor"
    // Where the evaluation holds it (Evaluation::figureAt, stageFigureAt); -1: a member of the
    // train's result.
    int slot = -1;
    // Whether an evaluation that holds it may still give none (NaN): a figure that can fail to be
    // had, or a stage's gas figure whose own arithmetic met a fault. Python gives None for the
    // first kind and for the converted columns of both; a stage's gas figure stays NaN there.
    bool mayBeAbsent = false;
    // For the head of a narrow column of a table: "FVF", "Gas grav".
    std::string_view heading;
    // One of the report's five answers.
    bool answer = false;
    // How a figure the train's result holds as a member is set (a result rebuilt from its
    // figures); nullptr for one the evaluation holds by slot. Through setFigure, either.
    void (*write)(Evaluation&, std::size_t stage, float value) = nullptr;

    // Whether an evaluation made for wanted holds the figure.
    bool heldFor(const Wanted& wanted) const { return wanted.asked(ask); }
};
using CaseFigure = Figure<Evaluation>;
using StageFigure = Figure<EvaluatedStage>;

// Sets a figure of an evaluation, as the row reads it back: a stage figure of stage (from 0) of
// a result that has it.
SEPFLASH_API void setFigure(Evaluation& evaluation, const CaseFigure& figure, float value);
SEPFLASH_API void setStageFigure(Evaluation& evaluation, std::size_t stage,
                                 const StageFigure& figure, float value);

// Every figure in the order of the columns.
SEPFLASH_API std::span<const CaseFigure> caseFigures();
SEPFLASH_API std::span<const StageFigure> stageFigures();
// The row of that name, or nullptr.
SEPFLASH_API const CaseFigure* findCaseFigure(std::string_view name);
SEPFLASH_API const StageFigure* findStageFigure(std::string_view name);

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
