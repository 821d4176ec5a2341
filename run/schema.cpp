// The case's fields, the result's compositions and the one formatter of values. A new case
// field would be a row here and a question of the dialogue.

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <sepflash/sepflash.hpp>

#include "core/components.hpp"
#include "report/data_text.hpp"
#include "report/fixed_editing.hpp"

namespace sepflash {

namespace {

// The report's own: five decimals of a mole fraction, two of a pressure or a temperature.
constexpr int kFractionDecimals = 5;
constexpr int kConditionDecimals = 2;

// Where a row's single lies in the case: a member, or a slot of the composition or of a stage
// list; none of them for the stage count.
struct FieldPlace {
    // At most one of the three pointers is set. The index counts from 0 and matters for the two
    // array kinds; a scalar leaves it at 0.
    float FluidCase::*scalar = nullptr;
    Composition FluidCase::*composition = nullptr;
    StageValues FluidCase::*stages = nullptr;
    std::size_t index = 0;

    // The address points into the case passed in, so it lives no longer than that case. Null
    // stands for the stage count, which is an integer and cannot be reached through a float
    // pointer.
    float* in(FluidCase& c) const {
        if (scalar != nullptr) {
            return &(c.*scalar);
        }
        if (composition != nullptr) {
            return &(c.*composition)[index];
        }
        return stages != nullptr ? &(c.*stages)[index] : nullptr;
    }
    const float* in(const FluidCase& c) const {
        if (scalar != nullptr) {
            return &(c.*scalar);
        }
        if (composition != nullptr) {
            return &(c.*composition)[index];
        }
        return stages != nullptr ? &(c.*stages)[index] : nullptr;
    }
};

// A stage field's name and label, made at compile time from its stage's number: "stage_10_pressure"
// and "Stage 10 pressure". The rows' views point into this table.
struct Text {
    // The longest texts, "stage_10_temperature" and "Stage 10 temperature", take 20 characters. A
    // longer one that overran the array would stop the build, as the table is evaluated at compile
    // time.
    std::array<char, 24> chars{};
    std::size_t size = 0;

    constexpr void append(std::string_view part) {
        for (const char c : part) {
            chars[size++] = c;
        }
    }
    // The recursion writes the leading digits first: 10 calls itself with 1, which writes '1', and
    // then adds '0'. Zero gives a single '0'.
    constexpr void appendNumber(std::size_t number) {
        if (number >= 10) {
            appendNumber(number / 10);
        }
        chars[size++] = static_cast<char>('0' + (number % 10));
    }
    // Points into this object, so a view that is kept must come from a Text with static storage,
    // as those in kStageTexts are.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

struct StageTexts {
    Text name;
    Text label;
};

// The stage counts from 1 here: 3 and "pressure" give "stage_3_pressure" and "Stage 3 pressure".
constexpr StageTexts stageTexts(std::size_t stage, std::string_view field) {
    StageTexts texts;
    texts.name.append("stage_");
    texts.name.appendNumber(stage);
    texts.name.append("_");
    texts.name.append(field);
    texts.label.append("Stage ");
    texts.label.appendNumber(stage);
    texts.label.append(" ");
    texts.label.append(field);
    return texts;
}

// Each stage's pressure's, then its temperature's.
constexpr std::array<std::array<StageTexts, 2>, kMaxStages> kStageTexts = [] {
    std::array<std::array<StageTexts, 2>, kMaxStages> texts{};
    for (std::size_t s = 0; s < kMaxStages; ++s) {
        // Slot s holds the texts of stage s + 1. Pressure at 0 and temperature at 1 is the order
        // that buildFields relies on.
        texts[s] = {stageTexts(s + 1, "pressure"), stageTexts(s + 1, "temperature")};
    }
    return texts;
}();

// The component's label for people: its name with a capital, "n-Butane" as chemists write it.
constexpr std::string_view kComponentLabels[kComponentCount] = {
    "Carbon dioxide", "Hydrogen sulfide", "Nitrogen",   "Methane",   "Ethane",  "Propane",
    "Isobutane",      "n-Butane",         "Isopentane", "n-Pentane", "Hexanes", "Heptanes plus",
};

// Twelve components, seven single fields (two of the plus fraction, the stage count, two reservoir
// and two standard conditions) and two for each of ten stages: 12 + 7 + 20 = 39. A new row must
// raise this count; one too many for the arrays fails to compile, while a count too high leaves an
// empty row at the end.
constexpr std::size_t kFieldCount = kComponentCount + 7 + (2 * kMaxStages);

// Two parallel arrays: places[i] tells where the value of rows[i] lies. The position is the sole
// link between them.
struct FieldTable {
    std::array<CaseField, kFieldCount> rows{};
    std::array<FieldPlace, kFieldCount> places{};
};

// The fields in the order of the questions.
constexpr FieldTable buildFields() {
    FieldTable table;
    std::size_t n = 0;
    // Writes both arrays at the same index and steps it once, which keeps each row and its place
    // together.
    const auto add = [&](CaseField row, FieldPlace place) {
        table.rows[n] = row;
        table.places[n] = place;
        ++n;
    };
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        add({kComponents[i].field, Quantity::moleFraction, FigureKind::real, kComponentLabels[i],
             kFractionDecimals, 0, "feed_composition", "feedComposition", static_cast<int>(i),
             "The reservoir fluid's mole fraction of this component."},
            {nullptr, &FluidCase::feedComposition, nullptr, i});
    }
    // Rows follow the questions, not the members of FluidCase, where the molecular weight comes
    // before the gravity. The -1 stands where an array field has its slot, as this field is a
    // single member.
    add({"heptanes_plus_specific_gravity", Quantity::specificGravity, FigureKind::real,
         "Heptanes-plus specific gravity", 4, 0, "plus_specific_gravity", "plusSpecificGravity", -1,
         "The heptanes-plus fraction's specific gravity (water = 1)."},
        {&FluidCase::plusSpecificGravity});
    add({"heptanes_plus_molecular_weight", Quantity::molecularWeight, FigureKind::real,
         "Heptanes-plus molecular weight", 2, 0, "plus_molecular_weight", "plusMolecularWeight", -1,
         "The heptanes-plus fraction's molecular weight [lb/lb-mole]."},
        {&FluidCase::plusMolecularWeight});
    // The empty place is what marks this row: read and write take a null address to mean
    // stageCount. A second row with an empty place would reach the stage count too.
    add({"stage_count", Quantity::count, FigureKind::count, "Stages", 0, 0, "stage_count",
         "stageCount", -1, "The number of separator stages, the stock tank the last."},
        {});
    // All ten stages have rows, whatever the case's stage count is. Pressure and temperature
    // alternate from row 15 on, so stage 3 (s = 2) has rows 19 and 20, with stage number 3 and
    // slot 2.
    for (std::size_t s = 0; s < kMaxStages; ++s) {
        const auto stage = static_cast<int>(s);
        add({kStageTexts[s][0].name.view(), Quantity::pressure, FigureKind::real,
             kStageTexts[s][0].label.view(), kConditionDecimals, stage + 1, "stage_pressure",
             "stagePressure", stage, "The stage's pressure [psia]."},
            {nullptr, nullptr, &FluidCase::stagePressure, s});
        add({kStageTexts[s][1].name.view(), Quantity::temperature, FigureKind::real,
             kStageTexts[s][1].label.view(), kConditionDecimals, stage + 1, "stage_temperature",
             "stageTemperature", stage, "The stage's temperature [deg F]."},
            {nullptr, nullptr, &FluidCase::stageTemperature, s});
    }
    add({"reservoir_pressure", Quantity::pressure, FigureKind::real, "Reservoir pressure",
         kConditionDecimals, 0, "reservoir_pressure", "reservoirPressure", -1,
         "The reservoir pressure [psia]."},
        {&FluidCase::reservoirPressure});
    add({"reservoir_temperature", Quantity::temperature, FigureKind::real, "Reservoir temperature",
         kConditionDecimals, 0, "reservoir_temperature", "reservoirTemperature", -1,
         "The reservoir temperature [deg F]."},
        {&FluidCase::reservoirTemperature});
    add({"standard_pressure", Quantity::pressure, FigureKind::real, "Standard pressure",
         kConditionDecimals, 0, "standard_pressure", "standardPressure", -1,
         "The standard pressure of the gas volumes [psia]."},
        {&FluidCase::standardPressure});
    add({"standard_temperature", Quantity::temperature, FigureKind::real, "Standard temperature",
         kConditionDecimals, 0, "standard_temperature", "standardTemperature", -1,
         "The standard temperature of the gas volumes [deg F]."},
        {&FluidCase::standardTemperature});
    return table;
}

// Built at compile time and kept for the whole program. The addresses of its rows are handed out
// and serve as their identity, so rows must be used in place and not copied.
constexpr FieldTable kFields = buildFields();

// The row's distance from the start of the table is its index in places. This holds for rows of
// kFields alone, so read and write test isRow first.
const FieldPlace& placeOf(const CaseField& field) {
    return kFields.places[static_cast<std::size_t>(&field - kFields.rows.data())];
}

// Goes by address, not by content: a copy of a row lies outside the table and is refused, though
// its members are equal.
bool isRow(const CaseField& field) {
    return &field >= kFields.rows.data() && &field < kFields.rows.data() + kFields.rows.size();
}

// Each entry has a reader for a const result and an accessor for a mutable one. The return types
// are spelled out because a lambda would otherwise deduce a plain Composition and return a copy,
// and writing through the second would then not reach the result.
constexpr std::array<TrainComposition, 2> kTrainCompositions = {{
    {"oil_composition", "oilComposition",
     "The stock tank oil's mole fractions: the liquid leaving the last stage, as the flash "
     "returned it.",
     [](const TrainResult& r) -> const Composition& { return r.oilComposition; },
     [](TrainResult& r) -> Composition& { return r.oilComposition; }, "Stock tank oil"},
    {"gas_composition", "gasComposition",
     "The separator gas's mole fractions: the gas of all stages over the total moles of gas.",
     [](const TrainResult& r) -> const Composition& { return r.gasComposition; },
     [](TrainResult& r) -> Composition& { return r.gasComposition; }, "Separator gas"},
}};

// The same pairing of reader and accessor for a single stage's result, liquid before vapour.
constexpr std::array<StageComposition, 2> kStageCompositions = {{
    {"liquid_composition", "liquidComposition",
     "x: the mole fractions of the liquid leaving the stage, as the flash returned them.",
     [](const StageResult& s) -> const Composition& { return s.liquidComposition; },
     [](StageResult& s) -> Composition& { return s.liquidComposition; }, "Liquid"},
    {"vapor_composition", "vaporComposition",
     "y: the mole fractions of the stage's vapour, as the flash returned them.",
     [](const StageResult& s) -> const Composition& { return s.vaporComposition; },
     [](StageResult& s) -> Composition& { return s.vaporComposition; }, "Vapour"},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole program and its rows are ones
// that read and write accept.
std::span<const CaseField> caseFields() {
    return kFields.rows;
}

// Matches the exact name, case included, and returns null when there is none. The result is the
// table's own row, as read and write require.
const CaseField* findCaseField(std::string_view name) {
    for (const CaseField& field : kFields.rows) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

// Widening is exact for both kinds: a single and a 32-bit count each fit a double without
// rounding. A row that is not the table's own throws before the case is touched.
double CaseField::read(const FluidCase& fluidCase) const {
    if (!isRow(*this)) {
        throw std::invalid_argument("not a row of the case's fields");
    }
    const float* value = placeOf(*this).in(fluidCase);
    return value == nullptr ? static_cast<double>(fluidCase.stageCount)
                            : static_cast<double>(*value);
}

// Real values are rounded to the nearest single, so 0.1 reads back as about 0.1000000015. The
// stage count is the one field whose value is tested here.
void CaseField::write(FluidCase& fluidCase, double value) const {
    if (!isRow(*this)) {
        throw std::invalid_argument("not a row of the case's fields");
    }
    float* single = placeOf(*this).in(fluidCase);
    if (single == nullptr) {
        // Written as a negated condition so that NaN, which fails every comparison, is refused
        // along with 2.5 and the infinities. The bounds come before the cast because converting a
        // double outside the integer's range is undefined. The test covers wholeness and fit, not
        // the number of stages: -3 passes.
        if (!(std::trunc(value) == value && value >= INT32_MIN && value <= INT32_MAX)) {
            throw std::invalid_argument("stage_count must be a whole number");
        }
        fluidCase.stageCount = static_cast<std::int32_t>(value);
        return;
    }
    *single = static_cast<float>(value);
}

// The enumerator's value is the index, so the names must stand in the order of Quantity; a new
// quantity needs its name at the same position.
std::string_view quantityName(Quantity quantity) {
    constexpr std::array<std::string_view, kQuantityCount> kNames = {
        "pressure",      "temperature", "volume_ratio", "gas_oil_ratio",    "density",
        "heating_value", "oil_gravity", "gas_gravity",  "specific_gravity", "molecular_weight",
        "mole_fraction", "count",       "none",
    };
    return kNames[static_cast<std::size_t>(quantity)];
}

// Indexed like the quantity names: the order must be that of FigureKind's enumerators.
std::string_view kindName(FigureKind kind) {
    constexpr std::array<std::string_view, 3> kNames = {"real", "count", "flag"};
    return kNames[static_cast<std::size_t>(kind)];
}

std::span<const TrainComposition> trainCompositions() {
    return kTrainCompositions;
}

std::span<const StageComposition> stageCompositions() {
    return kStageCompositions;
}

// Appends one value to text that may already hold others. The order of the branches matters: flags
// first, then values that cannot be shown, then counts, then the two styles of real number. All
// but a fixed field that is kept as it stands end at the common padding.
void appendValue(std::string& out, double value, FigureKind kind, const ValueFormat& format) {
    // Digits are made from the single, the precision of the case itself. A double too large for
    // it, such as 1e39, is caught below by the test on the single and shown as absent.
    const auto single = static_cast<float>(value);
    // Marks where this value begins, so that later steps test, replace and pad its own text and
    // leave what came before alone.
    const std::size_t start = out.size();
    // A NaN flag is left to the next branch and shown as absent, since NaN compares unequal to 0
    // and would otherwise read as yes.
    if (kind == FigureKind::flag && !std::isnan(value)) {
        out += value != 0 ? format.yes : format.no;
    } else if (!std::isfinite(value) || !std::isfinite(single)) {
        out += format.absent;
    } else if (kind == FigureKind::count) {
        out += std::to_string(static_cast<std::int64_t>(value));
    } else if (format.style == ValueFormat::Style::fixed) {
        appendFixedField(out, single, format.width, format.decimals);
        // A '*' in the first column means that the number did not fit its field. Unless the format
        // allows widening, the stars stay; a number that fits is already set in its width, so both
        // cases return without padding.
        if (!format.widen || out[start] != '*') {
            return;
        }
        // Removes the stars and writes the shortest form in their place.
        out.resize(start);
        appendShortest(out, single);
        // Text that fills the width or exceeds it gets one blank, so that it does not touch the
        // column on its left: 10 characters in width 10 become 11. Shorter text is left to the
        // padding below.
        if (out.size() - start >= static_cast<std::size_t>(format.width)) {
            out.insert(start, 1, ' ');
        }
    } else {
        appendShortest(out, single);
    }
    const auto length = out.size() - start;
    // A negative width counts as 0, as the conversion to an unsigned size would turn it into a
    // huge one. Width 0 means no padding.
    const auto width = static_cast<std::size_t>(std::max(format.width, 0));
    if (length < width) {
        // Blanks go in at the start of the value, which sets it to the right: "yes" in width 10
        // gets seven in front.
        out.insert(start, width - length, ' ');
    }
}

// The same text as appendValue gives, as a string of its own for a caller with no line to add to.
std::string formatValue(double value, FigureKind kind, const ValueFormat& format) {
    std::string text;
    appendValue(text, value, kind, format);
    return text;
}

}  // namespace sepflash
