// The engine for JavaScript: the library's calls, which sepflash.js wraps in the API the page and
// Node programs use. Each number that crosses is the exact single the engine holds, widened to a
// JavaScript number; a number coming in is rounded to the nearest single. Errors cross as plain
// objects, with the error report as the console shows it.
//
// No exception crosses into JavaScript, either way. A C++ exception thrown out of a call reaches
// JavaScript as a bare WebAssembly.Exception, its object never freed; and an exception of either
// kind that unwinds through the module's frames leaves the module's stack pointer where the
// throw left it, so that after some two hundred thousand of them every call fails with "memory
// access out of bounds". So each call's body runs under guarded, which returns what it throws as
// { thrown: the error }, and the calls take plain numbers, strings and Float64Arrays, which
// embind converts before the module runs, rather than reading JavaScript values of any type
// from within: sepflash.js has checked each option, and hands over only what it has checked.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "toolkit/answers.hpp"
#include "toolkit/console_run.hpp"
#include "toolkit/text.hpp"

namespace {

using emscripten::val;
using namespace sepflash;

// A case and a result cross as numbers in a Float64Array, which costs one copy where building
// objects field by field from here would cost a call into JavaScript for each number. The
// layouts, which sepflash.js reads and writes:
//   case (kCaseNumbers)  feedComposition[12], plusMolecularWeight, plusSpecificGravity,
//                        stageCount, reservoirPressure, reservoirTemperature, stagePressure[10],
//                        stageTemperature[10], standardPressure, standardTemperature
//   result               the five answers, stockTankOilMoles, stockTankOilDensity,
//                        oilComposition[12], gasComposition[12], the count of stages and each
//                        stage's numbers; then, for each case figure of the table, whether the
//                        evaluation holds it and its value
//   stage                pressure, temperature, vaporFraction, iterationCount, converged,
//                        gasMoles, liquidComposition[12], vaporComposition[12], gasGravity,
//                        gasHeatingValue, gasOilRatio, cumulativeGasOilRatio, liquidDensity,
//                        shrinkageFactor; then the stage figures as the result's
// A figure not worked out is NaN.

constexpr std::size_t kCaseNumbers = kComponentCount + 5 + 2 * kMaxStages + 2;

using Numbers = std::vector<double>;

void put(Numbers& n, float value) {
    n.push_back(static_cast<double>(value));
}

template <class Values>
void putAll(Numbers& n, const Values& values) {
    for (const float value : values) {
        put(n, value);
    }
}

void putCase(Numbers& n, const FluidCase& c) {
    putAll(n, c.feedComposition);
    put(n, c.plusMolecularWeight);
    put(n, c.plusSpecificGravity);
    n.push_back(c.stageCount);
    put(n, c.reservoirPressure);
    put(n, c.reservoirTemperature);
    putAll(n, c.stagePressure);
    putAll(n, c.stageTemperature);
    put(n, c.standardPressure);
    put(n, c.standardTemperature);
}

template <class Figure, class Source>
void putFigures(Numbers& n, std::span<const Figure> table, const Wanted& wanted,
                const Source& source) {
    for (const Figure& figure : table) {
        const bool held = figure.heldFor(wanted);
        n.push_back(held ? 1.0 : 0.0);
        put(n, held ? figure.read(source) : std::numeric_limits<float>::quiet_NaN());
    }
}

void putResult(Numbers& n, const Evaluation& evaluation, const Wanted& wanted) {
    const TrainResult& r = evaluation.result;
    for (const float value :
         {r.oilFormationVolumeFactor, r.stockTankOilGravity, r.gasOilRatio, r.separatorGasGravity,
          r.separatorGasHeatingValue, r.stockTankOilMoles, r.stockTankOilDensity}) {
        put(n, value);
    }
    putAll(n, r.oilComposition);
    putAll(n, r.gasComposition);
    n.push_back(static_cast<double>(r.stages.size()));
    for (const StageResult& s : r.stages) {
        put(n, s.pressure);
        put(n, s.temperature);
        put(n, s.vaporFraction);
        n.push_back(s.iterationCount);
        n.push_back(s.converged ? 1.0 : 0.0);
        put(n, s.gasMoles);
        putAll(n, s.liquidComposition);
        putAll(n, s.vaporComposition);
        for (const float value : {s.gasGravity, s.gasHeatingValue, s.gasOilRatio,
                                  s.cumulativeGasOilRatio, s.liquidDensity, s.shrinkageFactor}) {
            put(n, value);
        }
        putFigures(n, stageFigures(), wanted, s);
    }
    putFigures(n, caseFigures(), wanted, evaluation);
}

// A copy the JavaScript side owns, not a view of the module's memory, which may move.
val bytesCopy(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(val(emscripten::typed_memory_view(
            bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()))));
}

// The numbers of a call, as a view of the module's memory, which sepflash.js copies at once:
// no copy made here, and none kept past the next call, whose numbers replace these. Made last
// in a call, since what is allocated after it could move the memory under the view.
val numbersView(Numbers& n) {
    static Numbers kept;
    kept.swap(n);
    return val(emscripten::typed_memory_view(kept.size(), kept.data()));
}

val strings(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) {
        array.call<void>("push", val(validUtf8(text)));
    }
    return array;
}

val text(std::string_view bytes) {
    return val(validUtf8(bytes));
}

val errorObject(const FatalError& error) {
    std::ostringstream report;
    writeErrorReport(report, error);
    val o = val::object();
    o.set("message", text(error.messageText()));
    o.set("code", error.code());
    o.set("status", error.status());
    o.set("context", text(error.context()));
    // Line 0 is the library's "no answer failed".
    o.set("line", error.answerLine() > 0 ? val(error.answerLine()) : val::null());
    o.set("text", error.answerLine() > 0 ? text(error.answerText()) : val::null());
    o.set("report", text(report.str()));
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

constexpr std::string_view kAbout[] = {"answers", "input", "result", "figure"};

// [{ about, text }], or null for none, which most evaluations have.
val warningList(const std::vector<Warning>& warnings) {
    if (warnings.empty()) {
        return val::null();
    }
    val list = val::array();
    for (const Warning& warning : warnings) {
        val w = val::object();
        w.set("about", std::string(kAbout[static_cast<std::size_t>(warning.about)]));
        w.set("text", text(warning.text));
        list.call<void>("push", w);
    }
    return list;
}

// An evaluation whole: { numbers: the case (or none), the result (or none), warnings, error }.
val evaluationObject(const Evaluation& evaluation, const Wanted& wanted,
                     const std::optional<FluidCase>& fluidCase) {
    Numbers n;
    n.push_back(fluidCase ? 1.0 : 0.0);
    if (fluidCase) {
        putCase(n, *fluidCase);
    }
    n.push_back(evaluation.ok() ? 1.0 : 0.0);
    if (evaluation.ok()) {
        putResult(n, evaluation, wanted);
    }
    val o = val::object();
    o.set("warnings", warningList(evaluation.warnings));
    o.set("error", evaluation.error ? errorObject(*evaluation.error) : val::null());
    o.set("numbers", numbersView(n));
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

// The numbers of a layout, which sepflash.js always passes as a Float64Array: anything else
// could make the copy throw in JavaScript, through this module's frames.
std::vector<double> numbersOf(const val& numbers) {
    if (!numbers.instanceof (val::global("Float64Array"))) {
        throw std::invalid_argument("the engine takes its numbers as a Float64Array");
    }
    return emscripten::convertJSArrayToNumberVector<double>(numbers);
}

// Reads the layouts above, each number rounded to the nearest single.
class Reader {
public:
    explicit Reader(const val& numbers) : n_(numbersOf(numbers)) {}

    float single() { return static_cast<float>(next()); }
    double next() { return at_ < n_.size() ? n_[at_++] : 0.0; }
    template <class Values>
    void fill(Values& values) {
        for (float& value : values) {
            value = single();
        }
    }

    FluidCase fluidCase() {
        FluidCase c;
        fill(c.feedComposition);
        c.plusMolecularWeight = single();
        c.plusSpecificGravity = single();
        c.stageCount = wholeOf(next());
        c.reservoirPressure = single();
        c.reservoirTemperature = single();
        fill(c.stagePressure);
        fill(c.stageTemperature);
        c.standardPressure = single();
        c.standardTemperature = single();
        return c;
    }

    // The figures are worked out again where they are wanted; their numbers are passed over.
    void skipFigures(std::size_t count) { at_ += 2 * count; }

    TrainResult result() {
        TrainResult r;
        r.oilFormationVolumeFactor = single();
        r.stockTankOilGravity = single();
        r.gasOilRatio = single();
        r.separatorGasGravity = single();
        r.separatorGasHeatingValue = single();
        r.stockTankOilMoles = single();
        r.stockTankOilDensity = single();
        fill(r.oilComposition);
        fill(r.gasComposition);
        const auto count = static_cast<std::size_t>(std::clamp(next(), 0.0, double{kMaxStages}));
        for (std::size_t i = 0; i < count; ++i) {
            StageResult s;
            s.pressure = single();
            s.temperature = single();
            s.vaporFraction = single();
            s.iterationCount = wholeOf(next());
            s.converged = next() != 0.0;
            s.gasMoles = single();
            fill(s.liquidComposition);
            fill(s.vaporComposition);
            s.gasGravity = single();
            s.gasHeatingValue = single();
            s.gasOilRatio = single();
            s.cumulativeGasOilRatio = single();
            s.liquidDensity = single();
            s.shrinkageFactor = single();
            skipFigures(stageFigures().size());
            r.stages.push_back(s);
        }
        return r;
    }

private:
    std::vector<double> n_;
    std::size_t at_ = 0;
};

FluidCase caseOf(const val& numbers) {
    return Reader(numbers).fluidCase();
}

// What sepflash.js names by its place in a list: vary ("pressure", "temperature") and the
// objective ("api", "fvf"), each in the order of its enumeration.
template <class Enum>
Enum chosen(std::int32_t place) {
    return static_cast<Enum>(std::clamp(place, 0, 1));
}

// --- the calls -------------------------------------------------------------------------------

// The figures asked for: the stage figures, and those of the case figures whose bits are set,
// bit i for caseFigures()[i] (those with a word: tvp, vl4, pb).
Wanted wantedOf(bool stageFigures, std::uint32_t figures) {
    Wanted wanted;
    wanted.stageFigures = stageFigures;
    const std::span<const CaseFigure> table = caseFigures();
    for (std::size_t i = 0; i < table.size() && i < 32; ++i) {
        if (table[i].needs != nullptr && ((figures >> i) & 1U) != 0) {
            wanted.*table[i].needs = true;
        }
    }
    return wanted;
}

val evaluateAnswersCall(const std::string& answers, bool stageFigures, std::uint32_t figures) {
    const Wanted wanted = wantedOf(stageFigures, figures);
    FluidCase fluidCase;
    Evaluation evaluation = evaluateAnswers(answers, wanted, &fluidCase);
    // A case that could not be read is no case; an error of the train still has its case.
    const bool read = evaluation.ok() || evaluation.error->answerLine() == 0;
    if (!read) {
        // The evaluation of answers that cannot be read holds the error alone; the console run
        // also warns of the lines before it that held more than one value.
        std::vector<AnswerRecord> records;
        std::istringstream in(answers);
        try {
            readCase(in, &records);
        } catch (const FatalError&) {
        }
        for (std::string& warning : answerWarnings(records)) {
            evaluation.warnings.push_back({WarningAbout::answers, std::move(warning)});
        }
    }
    return evaluationObject(evaluation, wanted,
                            read ? std::optional<FluidCase>(fluidCase) : std::nullopt);
}

val evaluateCaseCall(const val& fluid, bool stageFigures, std::uint32_t figures) {
    const Wanted wanted = wantedOf(stageFigures, figures);
    const FluidCase fluidCase = caseOf(fluid);
    return evaluationObject(evaluate(fluidCase, wanted), wanted, fluidCase);
}

// { numbers: the case, or empty, warnings: [the reader's], error | null }
val readCaseCall(const std::string& answers) {
    val o = val::object();
    std::vector<std::string> warnings;
    Numbers n;
    try {
        putCase(n, readCase(answers, warnings));
        o.set("error", val::null());
    } catch (const FatalError& error) {
        o.set("error", errorObject(error));
    }
    o.set("warnings", strings(warnings));
    o.set("numbers", numbersView(n));
    return o;
}

// The answers as the reader takes them, one record a question, up to the first that fails:
// { records: [{ question, line, value, null }], error | null }. The page fills its fields from
// the lines, so that the form asks what the file does.
val answerRecordsCall(const std::string& answers) {
    std::vector<AnswerRecord> records;
    std::istringstream in(answers);
    val o = val::object();
    try {
        readCase(in, &records);
        o.set("error", val::null());
    } catch (const FatalError& error) {
        o.set("error", errorObject(error));
    }
    val list = val::array();
    for (const AnswerRecord& record : records) {
        val r = val::object();
        r.set("question", text(record.question));
        r.set("line", text(record.line));
        r.set("value", record.value);
        r.set("null", record.null);
        list.call<void>("push", r);
    }
    o.set("records", list);
    return o;
}

val caseWarningsCall(const val& fluid) {
    return strings(caseWarnings(caseOf(fluid)));
}

// The report for the numbers of a case and of its result.
val resultsReportCall(const val& fluid, const val& result) {
    const std::string bytes = formatResultsReport(caseOf(fluid), Reader(result).result());
    return bytesCopy(bytes);
}

// The answers of the dialogue that read back as the case, bit for bit, one a line.
val toAnswersCall(const val& fluid) {
    return val(answersOfCase(caseOf(fluid)));
}

// The value in the report's editing with d decimals, without the field's leading blanks:
// ".9388", "1501.1", in a field of 24 columns (constants' fixedWidth, which bounds the decimals
// sepflash.js asks for): a value too wide for it is all asterisks, and so is a NaN.
constexpr int kFixedWidth = 24;

val fixedTextCall(double value, std::int32_t decimals) {
    const std::string field = formatFixedField(static_cast<float>(value), kFixedWidth, decimals);
    const std::size_t first = field.find_first_not_of(' ');
    return val(first == std::string::npos ? std::string() : field.substr(first));
}

val shortestCall(double value) {
    return val(shortestDecimal(static_cast<float>(value)));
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

// Points first to first + count - 1 of a sweep of one stage, or a grid of two, on this thread:
// { pointCount, numbers, errors, warnings, error }, error the request's problem, "" when none.
// sepflash.js asks for a grid's points a block at a time, so that the engine's memory holds one
// block's numbers, never the whole grid's: a grid at the library's limit of points, a few
// kilobytes each, would not fit the module's memory. Each point is worked out alone, so the
// blocks give the very points of one call.
// numbers: for each point its index, the swept stages' two values, whether it is at the case's
// own, whether it has a result, then the result's numbers; errors and warnings: those of the
// points that have any, { point, error } and { point, warnings }.
val sweepCall(const val& fluid, const val& stages, std::int32_t vary, double maxTemperature,
              std::uint32_t figures, std::int32_t first, std::int32_t count) {
    const FluidCase fluidCase = caseOf(fluid);
    SweepRequest request;
    request.vary = chosen<SweptQuantity>(vary);
    request.maxTemperature = optionalOf(maxTemperature);
    request.stages = stageSweepsOf(stages);
    const Wanted wanted = wantedOf(false, figures);
    request.trueVaporPressure = wanted.trueVaporPressure;
    request.vaporPressureVl4 = wanted.vaporPressureVl4;
    request.bubblePoint = wanted.bubblePoint;
    val o = val::object();
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    o.set("error", resolved.error);
    Numbers n;
    val errors = val::array();
    val warnings = val::array();
    if (resolved.grid) {
        const SweepGrid& grid = *resolved.grid;
        o.set("pointCount", grid.pointCount());
        const std::int32_t end =
            std::min(std::max(first, 0) + std::max(count, 0), grid.pointCount());
        for (std::int32_t index = std::max(first, 0); index < end; ++index) {
            const SweepPoint point = grid.evaluate(fluidCase, index);
            n.push_back(point.index);
            putAll(n, point.pressure);
            n.push_back(point.atCasePressure ? 1.0 : 0.0);
            n.push_back(point.computed() ? 1.0 : 0.0);
            if (point.computed()) {
                putResult(n, point.evaluation, grid.wanted());
            } else {
                val e = val::object();
                e.set("point", point.index);
                e.set("error", errorObject(*point.fault()));
                errors.call<void>("push", e);
            }
            if (!point.evaluation.warnings.empty()) {
                val w = val::object();
                w.set("point", point.index);
                w.set("warnings", warningList(point.evaluation.warnings));
                warnings.call<void>("push", w);
            }
        }
    }
    o.set("errors", errors);
    o.set("warnings", warnings);
    o.set("numbers", numbersView(n));
    return o;
}

// { found (an evaluation of the case found) | null, trains, faults, limitActive, error: "" }.
// stages: the stages to vary (none: the default); maxTvp and maxVl4, of which sepflash.js lets
// one through, the limit on the figure of that name.
val optimizeCall(const val& fluid, const val& stages, std::int32_t objective, std::int32_t vary,
                 double minimum, double maximum, double maxTvp, double maxVl4,
                 double maxTemperature) {
    const FluidCase fluidCase = caseOf(fluid);
    OptimizeRequest request;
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
    if (!resolved.error.empty()) {
        return o;
    }
    const OptimizePlan& plan = resolved.plan;
    OptimumFound optimum;
    if (plan.vaporPressure) {
        LimitedOptimum limited = optimizeUnderLimit(fluidCase, plan, 1);
        o.set("trains", limited.unlimited.trains + limited.limited.trains);
        // Where the limit is not active the limited optimum is the unlimited one, its faults
        // already counted.
        o.set("faults", limited.unlimited.faults + (limited.active ? limited.limited.faults : 0));
        o.set("limitActive", limited.active);
        optimum = std::move(limited.limited);
    } else {
        optimum = optimizeStages(fluidCase, plan, 1);
        o.set("trains", optimum.trains);
        o.set("faults", optimum.faults);
    }
    if (optimum.point) {
        // Its answers are the train the search ran, so an evaluation of the case gives its very
        // result, with the case's own warnings, and the figure the limit is on.
        const FluidCase found = caseOfOptimum(fluidCase, optimum);
        Wanted wanted;
        if (plan.vaporPressure) {
            (plan.vaporPressure->kind == VaporPressureKind::vl4 ? wanted.vaporPressureVl4
                                                                : wanted.trueVaporPressure) = true;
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
// tests' or the request's problem, "" when none, found, numbers: the fitted case's (none when
// nothing was found), objectiveBefore, objectiveAfter, candidates, trains, faults, warnings:
// the case's and the fit's, figures: [{ test, line, figure, weight, measured, before, after,
// residualBefore, residualAfter }] }, each figure null where it is NaN.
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
    std::vector<std::string> warnings = caseWarnings(fluidCase);
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    o.set("warnings", strings(warnings));
    val figures = val::array();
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
        figures.call<void>("push", figure);
    }
    o.set("figures", figures);
    Numbers n;
    if (result.found) {
        putCase(n, result.fitted);
    }
    o.set("numbers", numbersView(n));
    return o;
}

val componentNamesCall() {
    val names = val::array();
    for (const Component& component : kComponents) {
        names.call<void>("push", std::string(component.name));
    }
    return names;
}

// The figure table's names and kinds, for the result's figures: { case: [...], stage: [...] }.
template <class Figure>
val figureNames(std::span<const Figure> table) {
    constexpr std::string_view kKinds[] = {"real", "count", "flag"};
    val list = val::array();
    for (const Figure& figure : table) {
        val f = val::object();
        f.set("name", std::string(figure.name));
        f.set("kind", std::string(kKinds[static_cast<std::size_t>(figure.kind)]));
        // Worked out only when asked for, by its word where it has one.
        f.set("optional", figure.needs != nullptr);
        f.set("option", std::string(figure.option));
        list.call<void>("push", f);
    }
    return list;
}

val constantsCall() {
    val o = val::object();
    val figures = val::object();
    figures.set("case", figureNames(caseFigures()));
    figures.set("stage", figureNames(stageFigures()));
    o.set("figures", figures);
    o.set("caseNumbers", static_cast<double>(kCaseNumbers));
    o.set("version", std::string(version()));
    o.set("componentCount", static_cast<int>(kComponentCount));
    o.set("maxStages", kMaxStages);
    o.set("defaultSweepPoints", kDefaultSweepPoints);
    o.set("maxGridPoints", static_cast<double>(kMaxGridPoints));
    o.set("fixedWidth", kFixedWidth);
    o.set("warningPrefix", std::string(kWarningPrefix));
    o.set("notePrefix", std::string(kNotePrefix));
    o.set("reportFileName", std::string(kReportFileName));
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
    function("componentNames", &Guarded<&componentNamesCall>::invoke);
    function("evaluateAnswers", &Guarded<&evaluateAnswersCall>::invoke);
    function("evaluateCase", &Guarded<&evaluateCaseCall>::invoke);
    function("readCase", &Guarded<&readCaseCall>::invoke);
    function("answerRecords", &Guarded<&answerRecordsCall>::invoke);
    function("caseWarnings", &Guarded<&caseWarningsCall>::invoke);
    function("resultsReport", &Guarded<&resultsReportCall>::invoke);
    function("toAnswers", &Guarded<&toAnswersCall>::invoke);
    function("fixedText", &Guarded<&fixedTextCall>::invoke);
    function("shortest", &Guarded<&shortestCall>::invoke);
    function("sweep", &Guarded<&sweepCall>::invoke);
    function("optimize", &Guarded<&optimizeCall>::invoke);
    function("fit", &Guarded<&fitCall>::invoke);
}
