// The engine for JavaScript: the library's calls, which sepflash.js wraps in the API the page and
// Node programs use. Each number that crosses is the exact single the engine holds, widened to a
// JavaScript number; a number coming in is rounded to the nearest single. Errors cross as plain
// objects, with the error report as the console shows it.
//
// Everything crosses by name. The engine gives sepflash.js the library's schema (the case's
// fields, the figures, the compositions, the unit systems and the warnings' codes, each a row);
// it reads a case from an object by each field's JavaScript name, and gives a case and a result
// as objects keyed by the rows' names. So a new field or figure is a row of the library's
// tables, and neither this file nor sepflash.js lists them.
//
// No exception crosses into JavaScript, either way. A C++ exception thrown out of a call reaches
// JavaScript as a bare WebAssembly.Exception, its object never freed; and an exception of either
// kind that unwinds through the module's frames leaves the module's stack pointer where the
// throw left it, so that after some two hundred thousand of them every call fails with "memory
// access out of bounds". So each call's body runs under guarded, which returns what it throws as
// { thrown: the error }; and the engine reads only what sepflash.js has checked and copied into
// plain objects and arrays of numbers, whose reading cannot throw, checking each value's type
// before it converts it, so that a caller of the engine itself meets an error record, not a
// JavaScript exception.

#include <emscripten/bind.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/answers.hpp"
#include "toolkit/case_rows.hpp"
#include "toolkit/console_text.hpp"
#include "toolkit/sweep_rows.hpp"
#include "toolkit/text.hpp"

// A number, or a list of numbers as an array, put into an object by its key in one call into
// JavaScript. Through val, each number would be made a handle and the handle freed: three calls
// a number, and a result has some hundred numbers, a grid a million results. The objects and
// keys are embind's handles.
EM_JS(void, sepflash_put_number, (void* object, void* key, double value),
      { Emval.toValue(object)[Emval.toValue(key)] = value; });
EM_JS(void, sepflash_put_numbers, (void* object, void* key, const double* values, int count), {
    const list = new Array(count);
    for (let i = 0; i < count; ++i) {
        list[i] = HEAPF64[(values >> 3) + i];
    }
    Emval.toValue(object)[Emval.toValue(key)] = list;
});
// The number an object holds by the key, NaN for anything else; and the numbers of an array it
// holds, into values (at most count, NaN for anything but a number), their count, -1 for no
// array. sepflash.js passes no NaN. (A body is C++ tokens made text, where "===" is two
// tokens: typeof's comparison is "==".)
EM_JS(double, sepflash_get_number, (void* object, void* key), {
    const value = Emval.toValue(object)[Emval.toValue(key)];
    return typeof value == 'number' ? value : NaN;
});
EM_JS(int, sepflash_get_numbers, (void* object, void* key, double* values, int count), {
    const list = Emval.toValue(object)[Emval.toValue(key)];
    if (!Array.isArray(list)) {
        return -1;
    }
    const n = Math.min(list.length, count);
    for (let i = 0; i < n; ++i) {
        const value = list[i];
        HEAPF64[(values >> 3) + i] = typeof value == 'number' ? value : NaN;
    }
    return n;
});

namespace {

using emscripten::val;
using namespace sepflash;

// --- names and values ------------------------------------------------------------------------

// Every access by a key embind makes afresh, or copies, costs calls into JavaScript beyond the
// access itself; a result is some hundred values, a grid a million results. So each key is a
// JavaScript string made once, and objects are read and written through the handles.
val get(const val& object, const val& key) {
    return val::take_ownership(
        emscripten::internal::_emval_get_property(object.as_handle(), key.as_handle()));
}

void put(const val& object, const val& key, const val& value) {
    emscripten::internal::_emval_set_property(object.as_handle(), key.as_handle(),
                                              value.as_handle());
}

val name(std::string_view text) {
    return val(std::string(text));
}

// The keys of one table's rows, in its order.
template <class Rows, class Name>
std::vector<val> keysOf(const Rows& rows, Name nameOf) {
    std::vector<val> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        keys.push_back(name(nameOf(row)));
    }
    return keys;
}

struct Keys {
    std::vector<val> caseFields =
        keysOf(sepflash::caseFields(), [](const auto& f) { return f.javascript; });
    std::vector<val> caseFigures =
        keysOf(sepflash::caseFigures(), [](const auto& f) { return f.javascript; });
    std::vector<val> caseFigureNames =
        keysOf(sepflash::caseFigures(), [](const auto& f) { return f.name; });
    std::vector<val> stageFigures =
        keysOf(sepflash::stageFigures(), [](const auto& f) { return f.javascript; });
    std::vector<val> stageFigureNames =
        keysOf(sepflash::stageFigures(), [](const auto& f) { return f.name; });
    std::vector<val> trainCompositions =
        keysOf(sepflash::trainCompositions(), [](const auto& c) { return c.javascript; });
    std::vector<val> stageCompositions =
        keysOf(sepflash::stageCompositions(), [](const auto& c) { return c.javascript; });
    std::vector<val> indices;  // 0, 1, ...: the places of a list
    val stages = name("stages");
    val figures = name("figures");

    Keys() {
        for (std::size_t i = 0; i < std::max<std::size_t>(kComponentCount, kMaxStages); ++i) {
            indices.emplace_back(static_cast<int>(i));
        }
    }
    const val& index(int i) const { return indices.at(static_cast<std::size_t>(i)); }
};

const Keys& keys() {
    static const Keys made;
    return made;
}

// A quantity by its name in JavaScript's case ("oil_gravity" is "oilGravity"), so that the page
// can tell the composition's fields and the units of a row.
std::string javascriptQuantity(Quantity quantity) {
    std::string text;
    bool upper = false;
    for (const char c : quantityName(quantity)) {
        if (c == '_') {
            upper = true;
        } else {
            text += upper ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        }
    }
    return text;
}

val text(std::string_view bytes) {
    return val(validUtf8Text(bytes));
}

// A copy the JavaScript side owns, not a view of the module's memory, which may move.
val bytesCopy(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(val(emscripten::typed_memory_view(
            bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()))));
}

void putNumber(const val& object, const val& key, double value) {
    sepflash_put_number(object.as_handle(), key.as_handle(), value);
}

template <std::size_t N>
void putNumbers(const val& object, const val& key, const std::array<float, N>& values) {
    std::array<double, N> wide{};
    std::transform(values.begin(), values.end(), wide.begin(),
                   [](float v) { return static_cast<double>(v); });
    sepflash_put_numbers(object.as_handle(), key.as_handle(), wide.data(), static_cast<int>(N));
}

// Puts a figure as its member of a result: a flag as true or false, a count as a number, and a
// real as its number; one worked out only when asked for is null where it was not, or could not
// be had (one every evaluation holds gives its number, NaN where its arithmetic met a fault).
// Where the evaluation holds it, also in the result's figures, which hold those by the schema's
// names, null where there is no number.
template <class Row>
void putFigure(const val& members, const val& figures, const val& key, const val& nameKey,
               const Row& row, bool held, float value) {
    if (!held) {
        put(members, key, val::null());
        return;
    }
    if (row.kind == FigureKind::flag) {
        const val flag(value != 0.0f);
        put(members, key, flag);
        put(figures, nameKey, flag);
        return;
    }
    const bool none = row.kind == FigureKind::real && std::isnan(value);
    if (none && row.ask >= 0) {
        put(members, key, val::null());
    } else {
        putNumber(members, key, static_cast<double>(value));
    }
    if (none) {
        put(figures, nameKey, val::null());
    } else {
        putNumber(figures, nameKey, static_cast<double>(value));
    }
}

// --- the schema ------------------------------------------------------------------------------

val unitTexts(Quantity quantity) {
    val units = val::object();
    for (const UnitSystem& system : unitSystems()) {
        put(units, name(system.name), name(system.unit(quantity)));
    }
    return units;
}

// What a case field's row and a figure's have alike: the names, and what people read of it.
template <class Row>
val describedRow(const Row& described) {
    val row = val::object();
    row.set("name", name(described.name));
    row.set("javascript", name(described.javascript));
    row.set("label", name(described.label));
    row.set("kind", name(kindName(described.kind)));
    row.set("quantity", name(javascriptQuantity(described.quantity)));
    row.set("units", unitTexts(described.quantity));
    row.set("decimals", described.decimals);
    row.set("description", name(described.description));
    return row;
}

val caseFieldRows() {
    val rows = val::array();
    int n = 0;
    for (const CaseField& field : caseFields()) {
        val row = describedRow(field);
        row.set("index", field.index);
        row.set("python", name(field.python));
        row.set("stage", field.stage);
        rows.set(n++, row);
    }
    return rows;
}

template <class Figure>
val figureRows(std::span<const Figure> table) {
    val rows = val::array();
    int n = 0;
    for (const Figure& figure : table) {
        val row = describedRow(figure);
        row.set("heading", name(figure.heading));
        row.set("mayBeAbsent", figure.mayBeAbsent);
        row.set("answer", figure.answer);  // one of the report's five answers
        // Worked out only when asked for, by its word; -1 and "": every evaluation holds it.
        row.set("ask", figure.ask);
        row.set("option", name(figure.option));
        rows.set(n++, row);
    }
    return rows;
}

template <class Composition>
val compositionRows(std::span<const Composition> table) {
    val rows = val::array();
    int n = 0;
    for (const Composition& composition : table) {
        val row = val::object();
        row.set("name", name(composition.name));
        row.set("javascript", name(composition.javascript));
        row.set("label", name(composition.label));
        row.set("decimals", composition.decimals);
        row.set("description", name(composition.description));
        rows.set(n++, row);
    }
    return rows;
}

val schemaCall() {
    val o = val::object();
    o.set("caseFields", caseFieldRows());
    o.set("caseFigures", figureRows(caseFigures()));
    o.set("stageFigures", figureRows(stageFigures()));
    o.set("trainCompositions", compositionRows(trainCompositions()));
    o.set("stageCompositions", compositionRows(stageCompositions()));
    val systems = val::array();
    int n = 0;
    for (const UnitSystem& system : unitSystems()) {
        val row = val::object();
        row.set("name", name(system.name));
        val units = val::object();
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            put(units, name(javascriptQuantity(static_cast<Quantity>(q))),
                name(system.unit(static_cast<Quantity>(q))));
        }
        row.set("units", units);
        systems.set(n++, row);
    }
    o.set("unitSystems", systems);
    val codes = val::array();
    n = 0;
    for (const WarningCode& code : kWarningCodes) {
        val row = val::object();
        row.set("code", name(code.code));
        row.set("about", name(aboutName(code.about)));
        row.set("meaning", name(code.meaning));
        row.set("voidsFigures", code.voidsFigures);
        codes.set(n++, row);
    }
    o.set("warningCodes", codes);
    val components = val::array();
    n = 0;
    for (const Component& component : kComponents) {
        components.set(n++, name(component.name));
    }
    o.set("componentNames", components);
    val kinds = val::array();
    n = 0;
    for (const FigureKind kind : {FigureKind::real, FigureKind::count, FigureKind::flag}) {
        kinds.set(n++, name(kindName(kind)));
    }
    o.set("kinds", kinds);
    return o;
}

// The value in the report's editing with d decimals, without the field's leading blanks:
// ".9388", "1501.1", in a field of 24 columns (constants' fixedWidth, which bounds the decimals
// sepflash.js asks for): a value too wide for it is all asterisks, and so is a NaN.
constexpr int kFixedWidth = 24;

val constantsCall() {
    val o = val::object();
    o.set("version", std::string(version()));
    o.set("componentCount", static_cast<int>(kComponentCount));
    o.set("maxStages", kMaxStages);
    o.set("defaultSweepPoints", kDefaultSweepPoints);
    o.set("maxGridPoints", static_cast<double>(kMaxGridPoints));
    o.set("fixedWidth", kFixedWidth);
    o.set("warningPrefix", std::string(kConsoleWarningPrefix));
    o.set("notePrefix", std::string(kConsoleNotePrefix));
    o.set("reportFileName", std::string(kResultsFileName));
    return o;
}

// --- to JavaScript ---------------------------------------------------------------------------

val errorObject(const FatalError& error) {
    const std::string report = formatErrorReport(error);
    val o = val::object();
    o.set("message", text(error.messageText()));
    o.set("code", error.code());
    o.set("status", error.status());
    o.set("context", text(error.context()));
    // Line 0 is the library's "no answer failed".
    o.set("line", error.answerLine() > 0 ? val(error.answerLine()) : val::null());
    o.set("text", error.answerLine() > 0 ? text(error.answerText()) : val::null());
    o.set("report", text(report));
    return o;
}

// What a call threw, for sepflash.js to throw as a JavaScript Error: a FatalError's record, or
// { message } alone for anything else.
val thrown(const val& error) {
    val o = val::object();
    o.set("thrown", error);
    return o;
}

val otherError(std::string_view message) {
    val o = val::object();
    o.set("message", text(message));
    return o;
}

template <class Body>
val guarded(const Body& body) {
    try {
        return body();
    } catch (const FatalError& error) {
        return thrown(errorObject(error));
    } catch (const std::bad_alloc&) {
        // What the failed call held is already freed, so the record can still be made.
        return thrown(otherError("the engine ran out of memory"));
    } catch (const std::exception& error) {
        return thrown(otherError(error.what()));
    } catch (...) {
        return thrown(otherError("the engine met an unknown exception"));
    }
}

val warningObject(const Warning& warning) {
    val w = val::object();
    w.set("about", name(aboutName(warning.about)));
    w.set("code", name(warning.code));
    w.set("subject", name(warning.subject));
    w.set("text", text(warning.text));
    return w;
}

// [{ about, code, subject, text }], in order.
val warningList(std::span<const Warning> warnings) {
    val list = val::array();
    int n = 0;
    for (const Warning& warning : warnings) {
        list.set(n++, warningObject(warning));
    }
    return list;
}

// Every field of the case by its JavaScript name, a list's by its index: the stage lists hold
// every slot, as the case does.
val caseObject(const FluidCase& fluidCase) {
    const Keys& k = keys();
    val o = val::object();
    const std::span<const CaseField> fields = caseFields();
    std::vector<std::pair<std::string_view, val>> lists;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CaseField& field = fields[i];
        const double value = field.read(fluidCase);
        if (field.index < 0) {
            putNumber(o, k.caseFields[i], value);
            continue;
        }
        auto known = std::find_if(lists.begin(), lists.end(),
                                  [&](const auto& list) { return list.first == field.javascript; });
        if (known == lists.end()) {
            lists.emplace_back(field.javascript, val::array());
            put(o, k.caseFields[i], lists.back().second);
            known = std::prev(lists.end());
        }
        putNumber(known->second, k.index(field.index), value);
    }
    return o;
}

// The train's result with the figures the evaluation holds for wanted: each figure and each
// composition by its JavaScript name, the stages likewise, and figures, those held by the
// schema's names.
val resultObject(const Evaluation& evaluation, const Wanted& wanted) {
    const Keys& k = keys();
    val o = val::object();
    val figures = val::object();
    const std::span<const CaseFigure> table = caseFigures();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CaseFigure& row = table[i];
        const bool held = row.heldFor(wanted);
        const float value = held ? row.read(evaluation) : std::numeric_limits<float>::quiet_NaN();
        putFigure(o, figures, k.caseFigures[i], k.caseFigureNames[i], row, held, value);
    }
    const std::span<const TrainComposition> compositions = trainCompositions();
    for (std::size_t i = 0; i < compositions.size(); ++i) {
        putNumbers(o, k.trainCompositions[i], compositions[i].read(evaluation.result));
    }
    val stages = val::array();
    const std::span<const StageFigure> stageTable = stageFigures();
    const std::span<const StageComposition> stageComposition = stageCompositions();
    for (std::size_t s = 0; s < evaluation.result.stages.size(); ++s) {
        const EvaluatedStage stage{&evaluation, s};
        val so = val::object();
        val held = val::object();
        for (std::size_t i = 0; i < stageTable.size(); ++i) {
            const StageFigure& row = stageTable[i];
            const bool isHeld = row.heldFor(wanted);
            const float value = isHeld ? row.read(stage) : std::numeric_limits<float>::quiet_NaN();
            putFigure(so, held, k.stageFigures[i], k.stageFigureNames[i], row, isHeld, value);
        }
        for (std::size_t i = 0; i < stageComposition.size(); ++i) {
            putNumbers(so, k.stageCompositions[i], stageComposition[i].read(stage.stage()));
        }
        put(so, k.figures, held);
        put(stages, k.index(static_cast<int>(s)), so);
    }
    put(o, k.stages, stages);
    put(o, k.figures, figures);
    return o;
}

// An evaluation whole: { case (or null), result (or null), warnings, error (or null) }.
val evaluationObject(const Evaluation& evaluation, const Wanted& wanted,
                     const std::optional<FluidCase>& fluidCase) {
    val o = val::object();
    o.set("case", fluidCase ? caseObject(*fluidCase) : val::null());
    o.set("result", evaluation.ok() ? resultObject(evaluation, wanted) : val::null());
    o.set("warnings", warningList(evaluation.warnings));
    o.set("error", evaluation.error ? errorObject(*evaluation.error) : val::null());
    return o;
}

// --- from JavaScript -------------------------------------------------------------------------

// A whole number sepflash.js has checked, as the int32_t the library counts in; anything else
// (from a caller of the engine itself) held to that range, so that the conversion is defined.
std::int32_t wholeOf(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(value,
                                                double{std::numeric_limits<std::int32_t>::min()},
                                                double{std::numeric_limits<std::int32_t>::max()}));
}

// NaN for none, which no value sepflash.js passes on can be.
std::optional<float> optionalOf(double value) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// The numbers of a request (the stages of a sweep or of the optimiser), which sepflash.js always
// passes as a Float64Array: anything else could make the copy throw in JavaScript, through this
// module's frames.
std::vector<double> numbersOf(const val& numbers) {
    if (!numbers.instanceof (val::global("Float64Array"))) {
        throw std::invalid_argument("the engine takes its numbers as a Float64Array");
    }
    return emscripten::convertJSArrayToNumberVector<double>(numbers);
}

bool isObject(const val& value) {
    return !value.isNull() && value.typeOf().as<std::string>() == "object";
}

// A case from the plain object sepflash.js makes of one it has checked: each field by its
// JavaScript name (a list's member by its index), each real rounded to the nearest single.
FluidCase caseOf(const val& fluid) {
    if (!isObject(fluid)) {
        throw std::invalid_argument("the engine takes a case as an object");
    }
    const Keys& k = keys();
    FluidCase fluidCase;
    const std::span<const CaseField> fields = caseFields();
    // The lists read so far, by name: the stage lists' members alternate.
    struct List {
        std::string_view name;
        std::array<double, std::max<std::size_t>(kComponentCount, kMaxStages)> values{};
        int count = 0;
    };
    std::vector<List> lists;
    const auto listOf = [&](std::size_t i) -> const List& {
        const std::string_view name = fields[i].javascript;
        for (const List& list : lists) {
            if (list.name == name) {
                return list;
            }
        }
        List& list = lists.emplace_back();
        list.name = name;
        list.count = sepflash_get_numbers(fluid.as_handle(), k.caseFields[i].as_handle(),
                                          list.values.data(), static_cast<int>(list.values.size()));
        if (list.count < 0) {
            throw std::invalid_argument("the engine takes a case's " + std::string(name)
                                        + " as an array");
        }
        return list;
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CaseField& field = fields[i];
        double number = std::numeric_limits<double>::quiet_NaN();
        if (field.index < 0) {
            number = sepflash_get_number(fluid.as_handle(), k.caseFields[i].as_handle());
        } else if (const List& list = listOf(i); field.index < list.count) {
            number = list.values[static_cast<std::size_t>(field.index)];
        }
        if (std::isnan(number)) {
            throw std::invalid_argument("the engine takes a case's " + std::string(field.name)
                                        + " as a number");
        }
        field.write(fluidCase, field.kind == FigureKind::count
                                   ? static_cast<double>(wholeOf(number))
                                   : number);
    }
    return fluidCase;
}

// What sepflash.js names by its place in a list: vary ("pressure", "temperature") and the
// objective ("api", "fvf"), each in the order of its enumeration.
template <class Enum>
Enum chosen(std::int32_t place) {
    return static_cast<Enum>(std::clamp(place, 0, 1));
}

// The figures asked for, by the words of their rows ("tvp vl4"), blanks between them.
Wanted wantedOf(const std::string& words) {
    Wanted wanted;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        wanted.ask(word);
    }
    return wanted;
}

// --- the calls -------------------------------------------------------------------------------

val evaluateAnswersCall(const std::string& answers, const std::string& asked) {
    const Wanted wanted = wantedOf(asked);
    FluidCase fluidCase;
    const Evaluation evaluation = evaluateAnswers(answers, wanted, &fluidCase);
    // A case that could not be read is no case; an error of the train still has its case. The
    // evaluation keeps the warnings of the answers read before one that failed.
    const bool read = evaluation.ok() || evaluation.error->answerLine() == 0;
    return evaluationObject(evaluation, wanted,
                            read ? std::optional<FluidCase>(fluidCase) : std::nullopt);
}

val evaluateCaseCall(const val& fluid, const std::string& asked) {
    const Wanted wanted = wantedOf(asked);
    const FluidCase fluidCase = caseOf(fluid);
    return evaluationObject(evaluate(fluidCase, wanted), wanted, fluidCase);
}

// The rows of a case named name, as sepflash-batch writes them for its answers with the
// figures asked for: { csv, stages }, each with its header, the stages with their figures.
val caseRowsCall(const std::string& answers, const std::string& name, const std::string& asked) {
    Wanted wanted = wantedOf(asked);
    wanted.ask("stage_figures");
    const RowColumns columns(wanted);
    const CaseRow row = caseRowOf(name, evaluateAnswers(answers, wanted));
    std::string csv = joinText(csvHeader(columns), kRecordEnd);
    appendCsvRow(csv, row, columns);
    std::string stages = joinText(stagesHeader(columns), kRecordEnd);
    appendStageRows(stages, row, columns);
    val o = val::object();
    o.set("csv", csv);
    o.set("stages", stages);
    return o;
}

// { case, or null, warnings: [the reader's], error | null }
val readCaseCall(const std::string& answers) {
    val o = val::object();
    std::vector<Warning> warnings;
    try {
        o.set("case", caseObject(readCase(answers, warnings)));
        o.set("error", val::null());
    } catch (const FatalError& error) {
        o.set("case", val::null());
        o.set("error", errorObject(error));
    }
    o.set("warnings", warningList(warnings));
    return o;
}

// The answers as the reader takes them, one record a question, up to the first that fails:
// { records: [{ question, line, value, null }], error | null }. The page fills its fields from
// the lines, so that the form asks what the file does.
val answerRecordsCall(const std::string& answers) {
    std::vector<CaseAnswer> records;
    std::istringstream in(answers);
    val o = val::object();
    try {
        readCaseAnswerByAnswer(in, records);
        o.set("error", val::null());
    } catch (const FatalError& error) {
        o.set("error", errorObject(error));
    }
    val list = val::array();
    int n = 0;
    for (const CaseAnswer& record : records) {
        val r = val::object();
        r.set("question", text(record.question));
        r.set("line", text(record.line));
        r.set("value", record.value);
        r.set("null", record.null);
        list.set(n++, r);
    }
    o.set("records", list);
    return o;
}

val caseWarningsCall(const val& fluid) {
    return warningList(caseWarnings(caseOf(fluid)));
}

// The report of the case and of a result, rebuilt from the result's object through the rows
// that say how each figure and composition is set: the report prints what it is given.
val resultsReportCall(const val& fluid, const val& given) {
    const FluidCase fluidCase = caseOf(fluid);
    if (!isObject(given)) {
        throw std::invalid_argument("the engine takes a result as an object");
    }
    Evaluation evaluation;
    const Keys& k = keys();
    const auto bad = [](std::string_view what) {
        return std::invalid_argument("a result's " + std::string(what) + " must be a number");
    };
    const std::span<const CaseFigure> table = caseFigures();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].write == nullptr) {
            continue;  // held by slot: no report prints it
        }
        const val value = get(given, k.caseFigures[i]);
        if (!value.isNumber()) {
            throw bad(table[i].javascript);
        }
        setFigure(evaluation, table[i], static_cast<float>(value.as<double>()));
    }
    const std::span<const TrainComposition> compositions = trainCompositions();
    for (std::size_t i = 0; i < compositions.size(); ++i) {
        const val list = get(given, k.trainCompositions[i]);
        Composition& own = compositions[i].place(evaluation.result);
        if (!list.isArray() || list["length"].as<double>() != static_cast<double>(own.size())) {
            throw std::invalid_argument("a result's " + std::string(compositions[i].javascript)
                                        + " must be " + std::to_string(own.size()) + " numbers");
        }
        for (std::size_t c = 0; c < own.size(); ++c) {
            const val value = get(list, k.index(static_cast<int>(c)));
            if (!value.isNumber()) {
                throw bad(std::string(compositions[i].javascript) + "[" + std::to_string(c) + "]");
            }
            own[c] = static_cast<float>(value.as<double>());
        }
    }
    return bytesCopy(formatResultsReport(fluidCase, evaluation.result));
}

// The answers of the dialogue that read back as the case, bit for bit, one a line.
val toAnswersCall(const val& fluid) {
    return val(answersOfCase(caseOf(fluid)));
}

val fixedTextCall(double value, std::int32_t decimals) {
    const std::string field = fixedFieldText(static_cast<float>(value), kFixedWidth, decimals);
    const std::size_t first = field.find_first_not_of(' ');
    return val(first == std::string::npos ? std::string() : field.substr(first));
}

val shortestCall(double value) {
    return val(shortestText(static_cast<float>(value)));
}

// A value for people through the library's formatter, in a table's editing: decimals decimals
// right-aligned in width columns, "-" for none, true or false for a flag; width 0, without the
// blanks before it (in a field of fixedWidth columns).
val formatValueCall(double value, std::int32_t kind, std::int32_t width, std::int32_t decimals) {
    const auto figureKind = static_cast<FigureKind>(std::clamp(kind, 0, 2));
    if (width > 0) {
        return val(formatValue(value, figureKind, tableFormat(width, decimals)));
    }
    const std::string field = formatValue(value, figureKind, tableFormat(kFixedWidth, decimals));
    const std::size_t first = field.find_first_not_of(' ');
    return val(first == std::string::npos ? std::string() : field.substr(first));
}

// The stages of a sweep or a grid, four numbers a stage: stage, start, stop, points (start and
// stop NaN for the default).
std::vector<StageSweep> stageSweepsOf(const val& stages) {
    const std::vector<double> n = numbersOf(stages);
    std::vector<StageSweep> swept;
    for (std::size_t at = 0; at + 4 <= n.size(); at += 4) {
        StageSweep stage;
        stage.stage = wholeOf(n[at]);
        stage.from = optionalOf(n[at + 1]);
        stage.to = optionalOf(n[at + 2]);
        stage.points = wholeOf(n[at + 3]);
        swept.push_back(stage);
    }
    return swept;
}

// What the JavaScript API calls the parts of a study's request, for a problem with one.
constexpr StudyWords kJavaScriptWords{"stage ", "minimum",        "maximum", "start",
                                      "stop",   "maxTemperature", "optimize"};

// The caller's own words for some of them (the page's labels), held while the request is
// judged; the API's for the others.
struct GivenWords {
    std::array<std::string, 7> texts;
    StudyWords words = kJavaScriptWords;

    explicit GivenWords(const val& given) {
        std::string_view StudyWords::*const parts[] = {
            &StudyWords::stage,    &StudyWords::lowest, &StudyWords::highest,
            &StudyWords::from,     &StudyWords::to,     &StudyWords::maxTemperature,
            &StudyWords::optimizer};
        const char* const names[] = {"stage", "minimum",        "maximum",  "start",
                                     "stop",  "maxTemperature", "optimizer"};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const val word = given[names[i]];
            if (word.isString()) {
                texts[i] = word.as<std::string>();
                words.*parts[i] = texts[i];
            }
        }
    }
    GivenWords(const GivenWords&) = delete;
    GivenWords& operator=(const GivenWords&) = delete;
};

// Points first to first + count - 1 of a sweep of one stage, or a grid of two, on this thread:
// { pointCount, points, error }, error the request's problem, "" when none. sepflash.js asks for
// a grid's points a block at a time, so that the engine's handles to the block's objects are a
// block's, never the whole grid's. Each point is worked out alone, so the blocks give the very
// points of one call. points: [{ index, stageValues: the swept stages' values, atCaseValue,
// result | null, error | null, warnings }].
val sweepCall(const val& fluid, const val& stages, const val& words, std::int32_t vary,
              double maxTemperature, const std::string& asked, std::int32_t first,
              std::int32_t count) {
    const FluidCase fluidCase = caseOf(fluid);
    const GivenWords given(words);
    SweepRequest request;
    request.words = given.words;
    request.vary = chosen<SweptQuantity>(vary);
    request.maxTemperature = optionalOf(maxTemperature);
    request.stages = stageSweepsOf(stages);
    request.figures = wantedOf(asked);
    val o = val::object();
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    o.set("error", resolved.error);
    val points = val::array();
    if (resolved.grid) {
        const SweepGrid& grid = *resolved.grid;
        o.set("pointCount", grid.pointCount());
        const std::size_t swept = std::min(request.stages.size(), kMaxSweptStages);
        const std::int32_t end =
            std::min(std::max(first, 0) + std::max(count, 0), grid.pointCount());
        int n = 0;
        for (std::int32_t index = std::max(first, 0); index < end; ++index) {
            const SweepPoint point = grid.evaluate(fluidCase, index);
            val p = val::object();
            p.set("index", point.index);
            val values = val::array();
            for (std::size_t s = 0; s < swept; ++s) {
                values.set(static_cast<int>(s), static_cast<double>(point.pressure[s]));
            }
            p.set("stageValues", values);
            p.set("atCaseValue", point.atCasePressure);
            p.set("result",
                  point.computed() ? resultObject(point.evaluation, grid.wanted()) : val::null());
            p.set("error", point.computed() ? val::null() : errorObject(*point.fault()));
            p.set("warnings", warningList(point.evaluation.warnings));
            points.set(n++, p);
        }
    }
    o.set("points", points);
    return o;
}

// A sweep the JavaScript side ran again, as sepflash.js passes it back: the case, its stages and
// what they vary; the words of its problems are the API's.
SweepRequest againRequest(const val& stages, std::int32_t vary, double maxTemperature,
                          const std::string& asked = {}) {
    SweepRequest request;
    request.words = kJavaScriptWords;
    request.vary = chosen<SweptQuantity>(vary);
    request.maxTemperature = optionalOf(maxTemperature);
    request.stages = stageSweepsOf(stages);
    request.figures = wantedOf(asked);
    return request;
}

// The summary of a sweep's optima, given their indices, which the JavaScript side found as the
// library counts them (the first of equal values): those two points are run again, and no other.
SweepSummary summaryAt(const FluidCase& fluidCase, const SweepGrid& grid,
                       std::int32_t highestGravity, std::int32_t lowestVolumeFactor) {
    SweepSummary summary;
    for (const auto& [index, optimum] :
         {std::pair{highestGravity, &summary.highestGravity},
          std::pair{lowestVolumeFactor, &summary.lowestFormationVolumeFactor}}) {
        if (index >= 0 && index < grid.pointCount()) {
            *optimum = grid.evaluate(fluidCase, index);
        }
    }
    return summary;
}

// The sweep's doubts, given the indices of its optima.
val sweepDoubtsCall(const val& fluid, const val& stages, std::int32_t vary, double maxTemperature,
                    std::int32_t highestGravity, std::int32_t lowestVolumeFactor) {
    const FluidCase fluidCase = caseOf(fluid);
    const ResolvedSweep resolved =
        resolveSweep(fluidCase, againRequest(stages, vary, maxTemperature));
    if (!resolved.grid) {
        return warningList({});
    }
    SweepSummary summary = summaryAt(fluidCase, *resolved.grid, highestGravity, lowestVolumeFactor);
    if (resolved.grid->ranges().size() > 1) {
        addGridPointDoubts(fluidCase, *resolved.grid, summary);
    }
    return warningList(sweepDoubts(fluidCase, *resolved.grid, summary));
}

// The library's plot of a sweep of one stage, from the points JavaScript holds: figures, four
// numbers a point (the swept value, the stock tank oil gravity, the oil formation volume factor
// and the gas-oil ratio, NaN for a point that met a fault), and the indices of its optima.
val sweepPlotCall(const val& fluid, const val& stages, std::int32_t vary, double maxTemperature,
                  const val& figures, std::int32_t highestGravity,
                  std::int32_t lowestVolumeFactor) {
    const FluidCase fluidCase = caseOf(fluid);
    const SweepRequest request = againRequest(stages, vary, maxTemperature);
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    if (!resolved.grid || resolved.grid->ranges().size() != 1) {
        return val("");
    }
    const SweepGrid& grid = *resolved.grid;
    const SweepSummary summary = summaryAt(fluidCase, grid, highestGravity, lowestVolumeFactor);
    const std::vector<double> numbers = numbersOf(figures);
    SweepPlotData data;
    data.range = grid.ranges().front();
    data.caseValue = caseValueOf(fluidCase, data.range.stage, request.vary);
    for (std::size_t i = 0; i + 3 < numbers.size(); i += 4) {
        SweepPlotPoint point;
        point.value = static_cast<float>(numbers[i]);
        point.stockTankOilGravity = static_cast<float>(numbers[i + 1]);
        point.oilFormationVolumeFactor = static_cast<float>(numbers[i + 2]);
        point.gasOilRatio = static_cast<float>(numbers[i + 3]);
        data.points.push_back(point);
    }
    data.optima = plotOptima(summary);
    return val(sweepPlotSvg(data));
}

// The sweep's points as sepflash-sweep --csv writes them, header and all: the points run again
// here, as the tool runs them, and written by the tool's writer.
val sweepCsvCall(const val& fluid, const val& stages, std::int32_t vary, double maxTemperature,
                 const std::string& asked) {
    const FluidCase fluidCase = caseOf(fluid);
    const SweepRequest request = againRequest(stages, vary, maxTemperature, asked);
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    if (!resolved.grid) {
        return val("");
    }
    const SweepGrid& grid = *resolved.grid;
    CsvExtras extras;
    extras.figures = request.figures;
    for (const PressureRange& range : grid.ranges()) {
        extras.leading.push_back({range.stage, range.quantity});
    }
    const FigureColumns<CaseFigure> columns = extras.figureColumns();
    std::string text = joinText(csvHeader(extras, columns), kRecordEnd);
    for (std::int32_t index = 0; index < grid.pointCount(); ++index) {
        const SweepPoint point = grid.evaluate(fluidCase, index);
        appendCsvRecord(text, extras, columns,
                        std::span(point.pressure).first(grid.ranges().size()), {}, point);
        text += kRecordEnd;
    }
    return val(text);
}

// { found (an evaluation of the case found) | null, trains, faults, limitActive, warnings: the
// study's doubts, error: "" }.
// stages: the stages to vary (none: the default); maxTvp and maxVl4, of which sepflash.js lets
// one through, the limit on the figure of that name.
val optimizeCall(const val& fluid, const val& stages, const val& words, std::int32_t objective,
                 std::int32_t vary, double minimum, double maximum, double maxTvp, double maxVl4,
                 double maxTemperature) {
    const FluidCase fluidCase = caseOf(fluid);
    const GivenWords given(words);
    OptimizeRequest request;
    request.words = given.words;
    request.objective = chosen<Objective>(objective);
    request.vary = chosen<SweptQuantity>(vary);
    for (const double stage : numbersOf(stages)) {
        request.stages.push_back(wholeOf(stage));
    }
    request.lowest = optionalOf(minimum);
    request.highest = optionalOf(maximum);
    if (!std::isnan(maxVl4)) {
        request.maxTrueVaporPressure = optionalOf(maxVl4);
        request.vaporPressureKind = VaporPressureKind::vl4;
    } else {
        request.maxTrueVaporPressure = optionalOf(maxTvp);
    }
    request.maxTemperature = optionalOf(maxTemperature);

    val o = val::object();
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, request);
    o.set("error", resolved.error);
    o.set("found", val::null());
    o.set("trains", 0);
    o.set("faults", 0);
    o.set("limitActive", false);
    o.set("warnings", val::array());
    o.set("svg", std::string());
    if (!resolved.error.empty()) {
        return o;
    }
    const OptimizePlan& plan = resolved.plan;
    // The one limited optimum of every front end; without a limit, the optimum.
    LimitedOptimum limited = optimizeUnderLimit(fluidCase, plan, 1);
    o.set("trains", limited.trains());
    o.set("faults", limited.faults());
    o.set("limitActive", limited.active);
    o.set("warnings", warningList(limited.warnings));
    // The library's plot of the optimum against the case, the tools' and Python's bytes.
    o.set("svg",
          optimumPlotSvg(optimumPlotData(fluidCase, plan, limited, evaluateTrain(fluidCase))));
    const OptimumFound optimum = std::move(limited.limited);
    if (optimum.point) {
        // Its answers are the train the search ran, so an evaluation of the case gives its very
        // result, with the case's own warnings, and the figure the limit is on.
        const FluidCase found = caseOfOptimum(fluidCase, optimum);
        Wanted wanted;
        if (plan.vaporPressure) {
            wanted.ask(plan.vaporPressure->kind == VaporPressureKind::vl4 ? "vl4" : "tvp");
        }
        o.set("found", evaluationObject(evaluate(found, wanted), wanted, found));
    }
    return o;
}

// A double the library computed, or null where it is NaN: the objective's and the residuals'.
val realOrNull(double value) {
    return std::isnan(value) ? val::null() : val(value);
}

// The heptanes plus fitted to the tests (the text of a tests file), on this thread: { error: the
// tests' or the request's problem, "" when none, found, case: the fitted case (null when
// nothing was found), objectiveBefore, objectiveAfter, candidates, trains, faults, warnings:
// the case's, then the fit's own (a line each, with no code), figures: [{ test, line, figure,
// weight, measured, before, after, residualBefore, residualAfter }] }, each figure null where it
// is NaN.
val fitCall(const val& fluid, const std::string& tests, bool specificGravity, double mwMin,
            double mwMax, double sgMin, double sgMax) {
    const FluidCase fluidCase = caseOf(fluid);
    val o = val::object();
    const ParsedTests parsed = parseSeparatorTests(tests);
    if (!parsed.error.empty()) {
        o.set("error", parsed.error);
        return o;
    }
    FitRequest request;
    request.fitSpecificGravity = specificGravity;
    request.mwMin = optionalOf(mwMin);
    request.mwMax = optionalOf(mwMax);
    request.sgMin = optionalOf(sgMin);
    request.sgMax = optionalOf(sgMax);
    const FitResult result = fitHeptanesPlus(fluidCase, parsed.tests, request, 1);
    o.set("error", result.error);
    if (!result.error.empty()) {
        return o;
    }
    o.set("found", result.found);
    o.set("objectiveBefore", realOrNull(result.objectiveBefore));
    o.set("objectiveAfter", realOrNull(result.objectiveAfter));
    o.set("candidates", result.candidates);
    o.set("trains", result.trains);
    o.set("faults", result.faults);
    val warnings = warningList(caseWarnings(fluidCase));
    int n = warnings["length"].as<int>();
    for (const std::string& line : result.warnings) {
        val w = val::object();
        w.set("about", name(aboutName(WarningAbout::study)));
        w.set("code", val::null());
        w.set("subject", val::null());
        w.set("text", text(line));
        warnings.set(n++, w);
    }
    o.set("warnings", warnings);
    val figures = val::array();
    n = 0;
    for (const FittedFigure& f : result.figures) {
        val figure = val::object();
        figure.set("test", f.test);
        figure.set("line", f.line > 0 ? val(f.line) : val::null());
        figure.set("figure", text(f.name));
        figure.set("weight", static_cast<double>(f.weight));
        figure.set("measured", static_cast<double>(f.measured));
        figure.set("before", realOrNull(static_cast<double>(f.before)));
        figure.set("after", realOrNull(static_cast<double>(f.after)));
        figure.set("residualBefore", realOrNull(f.residualBefore));
        figure.set("residualAfter", realOrNull(f.residualAfter));
        figures.set(n++, figure);
    }
    o.set("figures", figures);
    o.set("case", result.found ? caseObject(result.fitted) : val::null());
    return o;
}

// Each call as embind binds it: the call under guarded.
template <auto call>
struct Guarded;

template <class... Args, val (*call)(Args...)>
struct Guarded<call> {
    static val invoke(Args... args) {
        return guarded([&] { return call(args...); });
    }
};

}  // namespace

EMSCRIPTEN_BINDINGS(sepflash) {
    using emscripten::function;
    function("constants", &Guarded<&constantsCall>::invoke);
    function("schema", &Guarded<&schemaCall>::invoke);
    function("evaluateAnswers", &Guarded<&evaluateAnswersCall>::invoke);
    function("evaluateCase", &Guarded<&evaluateCaseCall>::invoke);
    function("readCase", &Guarded<&readCaseCall>::invoke);
    function("caseRows", &Guarded<&caseRowsCall>::invoke);
    function("answerRecords", &Guarded<&answerRecordsCall>::invoke);
    function("caseWarnings", &Guarded<&caseWarningsCall>::invoke);
    function("resultsReport", &Guarded<&resultsReportCall>::invoke);
    function("toAnswers", &Guarded<&toAnswersCall>::invoke);
    function("fixedText", &Guarded<&fixedTextCall>::invoke);
    function("shortest", &Guarded<&shortestCall>::invoke);
    function("formatValue", &Guarded<&formatValueCall>::invoke);
    function("sweep", &Guarded<&sweepCall>::invoke);
    function("sweepDoubts", &Guarded<&sweepDoubtsCall>::invoke);
    function("sweepPlot", &Guarded<&sweepPlotCall>::invoke);
    function("sweepCsv", &Guarded<&sweepCsvCall>::invoke);
    function("optimize", &Guarded<&optimizeCall>::invoke);
    function("fit", &Guarded<&fitCall>::invoke);
}
