// The tests of a fit: their figures, and the reading of a file of them.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "studies/csv_reader.hpp"
#include "studies/fit_figures.hpp"

namespace sepflash {

// Both gas-oil ratio kinds give the bare name, so the name alone doesn't tell a total from a
// stage's figure; whoever needs the difference looks at the kind or adds the stage with
// stageFigureName. The same strings are matched against header columns and looked up among the
// report's figures in TestFigure::read, so a changed spelling here changes both. The literals live
// as long as the program, as TestFigure::name requires.
std::string_view testFigureName(TestFigureKind kind) {
    switch (kind) {
        case TestFigureKind::oilFormationVolumeFactor:
            return "oil_formation_volume_factor";
        case TestFigureKind::stockTankOilGravity:
            return "stock_tank_oil_gravity";
        case TestFigureKind::gasOilRatio:
        case TestFigureKind::stageGasOilRatio:
            return "gas_oil_ratio";
        case TestFigureKind::separatorGasGravity:
            return "separator_gas_gravity";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each
    // enumerator.
    return {};
}

// Stage 2 and "pressure" give "stage_2_pressure". The header check builds partner names this way
// and looks them up exactly, so the form must stay the one columnNamed takes apart.
std::string stageFigureName(std::int32_t stage, std::string_view name) {
    return concat("stage_", std::to_string(stage), "_", name);
}

namespace {

// "stage_N_gas_oil_ratio" for each stage, made once: every test's figures name them.
std::string_view stageGasOilRatioName(std::int32_t stage) {
    // The strings are built on the first call and never changed afterwards, so the views handed
    // out stay valid however the vectors of figures are moved or copied.
    static const std::array<std::string, kMaxStages> names = [] {
        std::array<std::string, kMaxStages> made;
        for (std::size_t s = 0; s < made.size(); ++s) {
            made[s] = stageFigureName(static_cast<std::int32_t>(s + 1), "gas_oil_ratio");
        }
        return made;
    }();
    // The stage must lie in 1 to kMaxStages; the index is not checked here. testFigures passes
    // slot + 1 for a slot of the test's own stage array.
    return names[static_cast<std::size_t>(stage - 1)];
}

}  // namespace

// A figure of the whole test goes through the case figures, a stage's through the stage figures
// with the stage's slot. Both lookups are dereferenced unchecked, which relies on each name from
// testFigureName being known to them.
float TestFigure::read(const Evaluation& evaluation) const {
    // A test's columns are named as the figures' rows are, a stage's figure after its stage.
    const std::string_view figure = testFigureName(kind);
    if (kind != TestFigureKind::stageGasOilRatio) {
        return findCaseFigure(figure)->read(evaluation);
    }
    // Stage 2 reads slot 1. A stage of 0 wraps to the largest size_t, which fails the bound below
    // just as a stage beyond the result's last does, and both give NaN instead of a read outside
    // the stages.
    const auto slot = static_cast<std::size_t>(stage - 1);
    return slot < evaluation.result.stages.size()
               ? findStageFigure(figure)->read(EvaluatedStage{&evaluation, slot})
               : std::numeric_limits<float>::quiet_NaN();
}

namespace {

// Points into the test it was taken from, so it must not outlive that test.
struct Measured {
    const std::optional<float>* value;
    const float* weight;
};

// Serves only the kinds in kTestFigureKinds. A stage's ratio would need a stage number to be
// found, so testFigures reads those from the stage arrays itself and doesn't call this for them.
Measured measuredOf(const SeparatorTest& test, TestFigureKind kind) {
    switch (kind) {
        case TestFigureKind::oilFormationVolumeFactor:
            return {&test.oilFormationVolumeFactor, &test.oilFormationVolumeFactorWeight};
        case TestFigureKind::stockTankOilGravity:
            return {&test.stockTankOilGravity, &test.stockTankOilGravityWeight};
        case TestFigureKind::gasOilRatio:
            return {&test.gasOilRatio, &test.gasOilRatioWeight};
        case TestFigureKind::separatorGasGravity:
        case TestFigureKind::stageGasOilRatio:
            break;
    }
    return {&test.separatorGasGravity, &test.separatorGasGravityWeight};
}

}  // namespace

// Only figures that were measured are listed, so an empty cell contributes nothing, and neither
// does a weight whose figure is absent. A figure of weight 0 is still listed. The result is empty
// when nothing was measured, which the tests' reader uses to find out whether a file measures
// anything.
std::vector<TestFigure> testFigures(const SeparatorTest& test) {
    std::vector<TestFigure> figures;
    for (const TestFigureKind kind : kTestFigureKinds) {
        const Measured measured = measuredOf(test, kind);
        if (*measured.value) {
            TestFigure& figure = figures.emplace_back();
            figure.kind = kind;
            figure.name = testFigureName(kind);
            figure.measured = **measured.value;
            figure.weight = *measured.weight;
        }
    }
    // The slots count from 0 and the stages from 1: a value in slot 1 becomes stage 2, named
    // stage_2_gas_oil_ratio. The stage count isn't consulted here; the reader has already refused
    // a ratio on a stage the test lacks.
    for (std::size_t slot = 0; slot < test.stageGasOilRatio.size(); ++slot) {
        if (const std::optional<float>& value = test.stageGasOilRatio[slot]) {
            TestFigure& figure = figures.emplace_back();
            figure.kind = TestFigureKind::stageGasOilRatio;
            figure.stage = static_cast<std::int32_t>(slot + 1);
            figure.name = stageGasOilRatioName(figure.stage);
            figure.measured = *value;
            figure.weight = test.stageGasOilRatioWeight[slot];
        }
    }
    // Growth by emplace_back can leave spare capacity, which would add up when a list is held for
    // every test.
    figures.shrink_to_fit();
    return figures;
}

// Letters other than e and d never get past the filter, so words such as "nan" and "inf" are
// refused before the reader sees them. The filter judges characters, not their order: "1-2" passes
// it and is left to the reader to accept or refuse.
std::optional<float> answerValue(std::string_view text) {
    // Only the characters of a real answer: anything else (a comma, a slash, a repeat count, a
    // quote, a blank) the reader would take as more than one value, or as none.
    if (text.empty() || text.find_first_not_of("0123456789+-.eEdD") != std::string_view::npos) {
        return std::nullopt;
    }
    // The reader itself, on a case whose first answer is the text: the one conversion of the
    // public interface, so that a figure the programs printed reads back as its single.
    std::string answers(text);
    // The text is the first line and the lines of 0 answer whatever the reader asks after it, so
    // "14.7" becomes "14.7", eighteen lines of "0" and a closing line end. If the case came to
    // take more answers, this count would have to grow with it.
    for (int rest = 0; rest < 18; ++rest) {
        answers += "\n0";
    }
    answers += '\n';
    try {
        return readCase(answers).feedComposition[0];
    } catch (const FatalError&) {
        return std::nullopt;
    }
}

namespace {

using csv::CsvField;
using csv::CsvProblem;
using csv::CsvReader;
using csv::shown;
using csv::trimmed;

// ---------------------------------------------------------------------------------------------
// The columns of a file of tests.

enum class ColumnKind : std::uint8_t {
    pressure,
    temperature,
    figure,
    weight,
};

// A weight carries the figure and stage of what it weighs, so both land in the same slot of the
// test. Stage 0 marks a column of the whole test. For a pressure or temperature the figure keeps
// its default and means nothing.
struct Column {
    ColumnKind kind = ColumnKind::figure;
    TestFigureKind figure = TestFigureKind::gasOilRatio;  // of a figure or a weight
    std::int32_t stage = 0;  // from 1: of a stage's pressure, temperature or figure
    std::string name;
};

constexpr std::string_view kColumnsText =
    "the columns are stage_N_pressure and stage_N_temperature, the measured figures "
    "oil_formation_volume_factor, stock_tank_oil_gravity, gas_oil_ratio, separator_gas_gravity "
    "and stage_N_gas_oil_ratio, and weight_ before a figure's name";

// The column a name gives; none for a name no column has. A stage number past the last stage
// sets problem.
std::optional<Column> columnNamed(std::string_view name, std::string& problem) {
    Column column;
    column.name = name;
    std::string_view rest = name;
    if (rest.starts_with("weight_")) {
        column.kind = ColumnKind::weight;
        rest.remove_prefix(7);
    }
    for (const TestFigureKind kind : kTestFigureKinds) {
        if (rest == testFigureName(kind)) {
            if (column.kind != ColumnKind::weight) {
                column.kind = ColumnKind::figure;
            }
            column.figure = kind;
            return column;
        }
    }
    if (!rest.starts_with("stage_")) {
        return std::nullopt;
    }
    rest.remove_prefix(6);
    const std::size_t underscore = rest.find('_');
    // Refusing a leading 0 rules out stage 0 and also "stage_01_pressure", so a stage has a single
    // spelling and the header can find duplicates by comparing names.
    if (underscore == std::string_view::npos || underscore == 0 || rest[0] == '0') {
        return std::nullopt;
    }
    const std::string_view digits = rest.substr(0, underscore);
    const std::string_view what = rest.substr(underscore + 1);
    // Digits alone: from_chars would take "-1" and "-0" too, and stage_-1_pressure was read as
    // a column of stage 1's beside stage_1_pressure, the later silently replacing the first.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        problem = concat("a stage is numbered 1 to ", std::to_string(kMaxStages),
                         " in digits alone, as in stage_2_pressure");
        return std::nullopt;
    }
    std::int32_t stage = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), stage);
    // On overflow from_chars leaves the stage at 0. Setting it just past the limit sends a number
    // such as 99999999999 to the same "at most" message as any other stage too high.
    if (error == std::errc::result_out_of_range) {
        stage = kMaxStages + 1;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // Pressures and temperatures can't be weighed, so weight_stage_1_pressure is unknown. This
    // comes before the limit check so that the limit is reported only for names that would
    // otherwise be columns.
    const bool known =
        what == "gas_oil_ratio"
        || (column.kind != ColumnKind::weight && (what == "pressure" || what == "temperature"));
    if (!known) {
        return std::nullopt;
    }
    if (stage > kMaxStages) {
        problem = concat("a test has at most ", std::to_string(kMaxStages), " stages");
        return std::nullopt;
    }
    column.stage = stage;
    if (what == "gas_oil_ratio") {
        column.figure = TestFigureKind::stageGasOilRatio;
        if (column.kind != ColumnKind::weight) {
            column.kind = ColumnKind::figure;
        }
    } else {
        column.kind = what == "pressure" ? ColumnKind::pressure : ColumnKind::temperature;
    }
    return column;
}

// The name of the figure a weight weighs.
std::string figureOf(const Column& weight) {
    return weight.name.substr(7);
}

// Fills the ParsedTests it is given. The calls must come in order: header once, then row for each
// record while it succeeds, then finish. The columns that header stores tell row what each field
// means by its position, and row relies on the pairs and unbroken stages header has established.
// The first failure ends the reading, and the result then holds an error and no tests.
class TestsReader {
public:
    explicit TestsReader(ParsedTests& parsed) : parsed_(parsed) {}

    // Returns false in every case, so a check can report and leave in one statement. The line and
    // column count from 1; a column of 0 means the whole line and is left out of the message.
    bool fail(std::int32_t line, std::int32_t column, std::string_view text) {
        parsed_.errorLine = line;
        parsed_.errorColumn = column;
        parsed_.error = concat("line ", std::to_string(line));
        if (column > 0) {
            parsed_.error += concat(", column ", std::to_string(column));
            // The name is added only where the header gave one: a problem before the header is
            // read, or in a field beyond the last column, has just its number.
            if (static_cast<std::size_t>(column) <= columns_.size()
                && !columns_[static_cast<std::size_t>(column - 1)].name.empty()) {
                parsed_.error +=
                    concat(" (", shown(columns_[static_cast<std::size_t>(column - 1)].name), ")");
            }
        }
        parsed_.error += concat(": ", text);
        // Tests from earlier rows go too, so a caller can't take part of a file for the whole.
        parsed_.tests.clear();
        return false;
    }

    // Two passes are needed because columns may stand in any order: the first names them and
    // refuses duplicates, the second checks those that depend on one another.
    bool header(const std::vector<CsvField>& fields, std::int32_t line) {
        std::map<std::string, std::int32_t, std::less<>> seen;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto number = static_cast<std::int32_t>(i + 1);
            const std::string_view name = trimmed(fields[i].text);
            std::string problem;
            const std::optional<Column> column = columnNamed(name, problem);
            if (!column) {
                // The unknown column is stored before failing so that fail can put its name beside
                // the column's number.
                Column unknown;
                unknown.name = name;
                columns_.push_back(unknown);
                if (name.empty()) {
                    return fail(line, number, concat("the column has no name: ", kColumnsText));
                }
                if (!problem.empty()) {
                    return fail(line, number, problem);
                }
                return fail(line, number,
                            concat("'", shown(name), "' is no column of a test: ", kColumnsText));
            }
            columns_.push_back(*column);
            // emplace keeps the existing entry when the name is already there, so where still
            // holds the first column's number for the message.
            if (const auto [where, fresh] = seen.emplace(std::string(name), number); !fresh) {
                return fail(line, number,
                            concat("the column is given twice, first as column ",
                                   std::to_string(where->second)));
            }
        }
        const auto has = [&](const std::string& name) { return seen.contains(name); };
        std::int32_t stages = 0;
        std::int32_t firstFigure = 0;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Column& column = columns_[i];
            const auto number = static_cast<std::int32_t>(i + 1);
            if (column.kind == ColumnKind::pressure || column.kind == ColumnKind::temperature) {
                const bool pressure = column.kind == ColumnKind::pressure;
                const std::string partner =
                    stageFigureName(column.stage, pressure ? "temperature" : "pressure");
                if (!has(partner)) {
                    return fail(line, number, concat("there is no column ", partner, " beside it"));
                }
                // Checked for each stage's columns, this leads down to stage 1: stage 3 requires
                // stage 2, whose own columns require stage 1. With the partner check above, a
                // header that passes has both columns for every stage from 1 to the highest.
                if (column.stage > 1 && !has(stageFigureName(column.stage - 1, "pressure"))) {
                    return fail(
                        line, number,
                        concat("there are no columns of stage ", std::to_string(column.stage - 1),
                               ": a test's stages run from 1 without a gap"));
                }
                stages = std::max(stages, column.stage);
            } else if (column.kind == ColumnKind::weight && !has(figureOf(column))) {
                return fail(line, number,
                            concat("there is no column ", figureOf(column), " for it to weigh"));
            } else if (column.kind == ColumnKind::figure && firstFigure == 0) {
                firstFigure = number;
            }
        }
        if (stages == 0) {
            return fail(line, 0,
                        "there are no columns stage_1_pressure and stage_1_temperature: a test "
                        "has one stage at least");
        }
        // A separate pass, since the number of stages is known only once all the columns have been
        // seen. Weights need no such check, as each has been tied to a figure column that is
        // tested here.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].kind == ColumnKind::figure && columns_[i].stage > stages) {
                return fail(line, static_cast<std::int32_t>(i + 1),
                            concat("there are no columns of stage ",
                                   std::to_string(columns_[i].stage), " for it to be measured on"));
            }
        }
        if (firstFigure == 0) {
            return fail(line, 0,
                        "there is no column of a measured figure: give one or more of "
                        "oil_formation_volume_factor, stock_tank_oil_gravity, gas_oil_ratio, "
                        "separator_gas_gravity and stage_N_gas_oil_ratio");
        }
        // Kept for finish, which can tell only after the last row that nothing was measured and
        // then points back to the header.
        headerLine_ = line;
        firstFigure_ = firstFigure;
        return true;
    }

    // Works on a local test that joins the result only when every check has passed. Cells are read
    // first, and the stages are checked afterwards, because the columns of one stage may be far
    // apart.
    bool row(const std::vector<CsvField>& fields, std::int32_t line) {
        if (fields.size() != columns_.size()) {
            // Where the first missing field would start, or where the first field too many does.
            const bool fewer = fields.size() < columns_.size();
            // With five columns, a row of three fields is reported at column 4, on the line of its
            // last field, as the missing one has no line; a row of seven is reported at column 6,
            // on that field's own line.
            const std::size_t at = fewer ? fields.size() : columns_.size();
            return fail(fewer ? fields.back().line : fields[at].line,
                        static_cast<std::int32_t>(at + 1),
                        concat("the row has ", std::to_string(fields.size()),
                               " fields where the "
                               "header has ",
                               std::to_string(columns_.size())));
        }
        SeparatorTest test;
        test.line = line;
        std::array<bool, kMaxStages> hasPressure{};
        std::array<bool, kMaxStages> hasTemperature{};
        std::array<std::int32_t, kMaxStages> pressureColumn{};
        std::array<std::int32_t, kMaxStages> temperatureColumn{};
        std::int32_t highestStage = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Column& column = columns_[i];
            const auto number = static_cast<std::int32_t>(i + 1);
            // Columns without a stage get slot 0 just to keep the index in range; the cases for
            // them don't use it.
            const auto slot = static_cast<std::size_t>(column.stage > 0 ? column.stage - 1 : 0);
            // Noted before empty cells are skipped, because the later messages about a missing
            // stage or partner point at precisely such cells.
            if (column.kind == ColumnKind::pressure) {
                pressureColumn[slot] = number;
            } else if (column.kind == ColumnKind::temperature) {
                temperatureColumn[slot] = number;
            }
            const std::string_view text = trimmed(fields[i].text);
            // An empty cell means not given: a figure stays unmeasured and a weight keeps the
            // default that SeparatorTest gives it.
            if (text.empty()) {
                continue;
            }
            const std::optional<float> value = answerValue(text);
            if (!value) {
                return fail(fields[i].line, number, concat("'", shown(text), "' is not a number"));
            }
            switch (column.kind) {
                case ColumnKind::pressure:
                    // Written as a negated comparison so that NaN, for which every ordering is
                    // false, is refused along with 0 and negatives. The temperature and weight
                    // checks below take the same form.
                    if (!(*value > 0.0f)) {
                        return fail(fields[i].line, number,
                                    concat("'", shown(text), "' is not a positive pressure"));
                    }
                    test.pressure[slot] = *value;
                    hasPressure[slot] = true;
                    highestStage = std::max(highestStage, column.stage);
                    break;
                case ColumnKind::temperature:
                    if (!(*value > kAbsoluteZeroFahrenheit)) {
                        return fail(fields[i].line, number,
                                    concat("'", shown(text),
                                           "' is not a temperature above absolute zero, -459.67 "
                                           "deg F"));
                    }
                    test.temperature[slot] = *value;
                    hasTemperature[slot] = true;
                    highestStage = std::max(highestStage, column.stage);
                    break;
                case ColumnKind::figure:
                    // relativeResidual divides by the measured figure, so 0 can't be fitted. An
                    // empty cell is the way to say there was no measurement.
                    if (*value == 0.0f) {
                        return fail(fields[i].line, number,
                                    "a measured figure of 0 has no relative residual: leave the "
                                    "cell empty where nothing was measured");
                    }
                    measuredSlot(test, column).value = *value;
                    break;
                case ColumnKind::weight:
                    // A weight of 0 is accepted and keeps the figure in the test's list.
                    if (!(*value >= 0.0f)) {
                        return fail(fields[i].line, number,
                                    concat("'", shown(text),
                                           "' is a negative weight: a weight is 0 or "
                                           "more"));
                    }
                    measuredSlot(test, column).weight = *value;
                    break;
            }
        }
        // Takes a column number counted from 1. Fields carry their own lines, which the message
        // uses in place of the row's.
        const auto cellLine = [&](std::int32_t column) {
            return fields[static_cast<std::size_t>(column - 1)].line;
        };
        // The header guarantees a stage 1 pressure column, so its number is set here even though
        // its cell is empty.
        if (highestStage == 0) {
            return fail(cellLine(pressureColumn[0]), pressureColumn[0],
                        "the test has no stage: stage_1_pressure and stage_1_temperature are "
                        "empty");
        }
        // A row may fill fewer stages than the header has, but only by leaving out the last ones.
        // Under a header of three stages, filling 1 and 2 gives a test of two; filling 1 and 3
        // fails at stage 2's pressure cell.
        for (std::int32_t stage = 1; stage <= highestStage; ++stage) {
            const auto slot = static_cast<std::size_t>(stage - 1);
            if (!hasPressure[slot] && !hasTemperature[slot]) {
                return fail(cellLine(pressureColumn[slot]), pressureColumn[slot],
                            concat("stage ", std::to_string(stage), " is empty but stage ",
                                   std::to_string(highestStage),
                                   " is given: a test's stages run from 1 without a gap"));
            }
            // Both being empty was handled above, so a difference means exactly one is given, and
            // the message points at the empty one.
            if (hasPressure[slot] != hasTemperature[slot]) {
                const std::int32_t missing =
                    hasPressure[slot] ? temperatureColumn[slot] : pressureColumn[slot];
                return fail(cellLine(missing), missing,
                            concat("stage ", std::to_string(stage), " has a ",
                                   hasPressure[slot] ? "pressure but no temperature"
                                                     : "temperature but no pressure"));
            }
        }
        test.stageCount = highestStage;
        // Has to wait until the row's stage count is settled. The header's check covers only the
        // columns, while a shorter test may still have a ratio written under a stage it leaves
        // empty. Without this, testFigures would list a figure for a stage beyond stageCount.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Column& column = columns_[i];
            if (column.kind == ColumnKind::figure && column.stage > highestStage
                && test.stageGasOilRatio[static_cast<std::size_t>(column.stage - 1)]) {
                return fail(fields[i].line, static_cast<std::int32_t>(i + 1),
                            concat("a gas-oil ratio of stage ", std::to_string(column.stage),
                                   ", but the test has ", std::to_string(highestStage),
                                   highestStage == 1 ? " stage" : " stages"));
            }
        }
        // A test with no figures is accepted by itself; only a whole file without one is refused,
        // in finish. Once one test has a figure, the short circuit spares later rows from building
        // their lists here.
        measuredAny_ = measuredAny_ || !testFigures(test).empty();
        parsed_.tests.push_back(test);
        return true;
    }

    // Holds the checks that need the whole file. An empty set of tests is reported below the
    // header, never on it, whatever end line is passed.
    bool finish(std::int32_t endLine) {
        if (parsed_.tests.empty()) {
            return fail(std::max(endLine, headerLine_ + 1), 0,
                        "no test follows the header: a row per test");
        }
        if (!measuredAny_) {
            return fail(headerLine_, firstFigure_,
                        "no test has a measured figure: every cell of the figures is empty");
        }
        return true;
    }

private:
    // References into a test, so assigning through them writes the test itself. It is used at once
    // in row, while the test is alive.
    struct Slot {
        std::optional<float>& value;
        float& weight;
    };

    // The figure and its weight are found by the same column fields, so their columns may come in
    // either order. The slot matters only for the stage ratio after the switch.
    static Slot measuredSlot(SeparatorTest& test, const Column& column) {
        const auto slot = static_cast<std::size_t>(column.stage > 0 ? column.stage - 1 : 0);
        switch (column.figure) {
            case TestFigureKind::oilFormationVolumeFactor:
                return {test.oilFormationVolumeFactor, test.oilFormationVolumeFactorWeight};
            case TestFigureKind::stockTankOilGravity:
                return {test.stockTankOilGravity, test.stockTankOilGravityWeight};
            case TestFigureKind::gasOilRatio:
                return {test.gasOilRatio, test.gasOilRatioWeight};
            case TestFigureKind::separatorGasGravity:
                return {test.separatorGasGravity, test.separatorGasGravityWeight};
            case TestFigureKind::stageGasOilRatio:
                break;
        }
        return {test.stageGasOilRatio[slot], test.stageGasOilRatioWeight[slot]};
    }

    ParsedTests& parsed_;
    std::vector<Column> columns_;
    std::int32_t headerLine_ = 1;
    std::int32_t firstFigure_ = 0;
    bool measuredAny_ = false;
};

}  // namespace

// Errors come back in the result and not as a return code: fail has already written them, which is
// why the results of fail and finish aren't looked at here.
ParsedTests parseSeparatorTests(std::string_view csv) {
    ParsedTests parsed;
    // A spreadsheet's UTF-8 mark before the header.
    if (csv.starts_with("\xEF\xBB\xBF")) {
        csv.remove_prefix(3);
    }
    // A test a line at most, reserved at once rather than grown by doubling.
    parsed.tests.reserve(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')));
    CsvReader reader(csv);
    TestsReader tests(parsed);
    std::vector<CsvField> record;
    std::int32_t line = 0;
    std::optional<CsvProblem> problem;
    // next returns false both at the end of the text and at malformed CSV; only problem tells the
    // two apart.
    if (!reader.next(record, line, problem)) {
        if (problem) {
            tests.fail(problem->line, problem->column, problem->text);
        } else {
            tests.fail(1, 0, "the file is empty: it needs a header line naming its columns");
        }
        return parsed;
    }
    if (!tests.header(record, line)) {
        return parsed;
    }
    while (reader.next(record, line, problem)) {
        if (!tests.row(record, line)) {
            return parsed;
        }
    }
    // Malformed CSV ends the loop just as the end of the text does. Without this check the rows
    // before it would be returned as though they were the complete file.
    if (problem) {
        tests.fail(problem->line, problem->column, problem->text);
        return parsed;
    }
    tests.finish(line + 1);
    return parsed;
}

}  // namespace sepflash
