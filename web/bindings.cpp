// The engine for JavaScript: the library's calls, which sepflash.js wraps in the API the page and
// Node programs use. Each number that crosses is the exact single the engine holds, widened to a
// JavaScript number; a number coming in is rounded to the nearest single. Errors cross as plain
// objects, with the error report as the console shows it.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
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

// Reads the layouts above, each number rounded to the nearest single.
class Reader {
public:
    explicit Reader(const val& numbers)
        : n_(emscripten::convertJSArrayToNumberVector<double>(numbers)) {}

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
        c.stageCount = static_cast<std::int32_t>(next());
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
            s.iterationCount = static_cast<std::int32_t>(next());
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

std::optional<float> optionalOf(const val& o, const char* name) {
    const val value = o[name];
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    return static_cast<float>(value.as<double>());
}

SweptQuantity quantityOf(const val& o) {
    const val vary = o["vary"];
    return !vary.isUndefined() && vary.as<std::string>() == "temperature"
               ? SweptQuantity::temperature
               : SweptQuantity::pressure;
}

// --- the calls -------------------------------------------------------------------------------

// The figures asked for: the stage figures, and those named by their words ("tvp", "vl4").
Wanted wantedOf(bool stageFigures, const val& words) {
    Wanted wanted;
    wanted.stageFigures = stageFigures;
    const auto count = words["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        const auto word = words[i].as<std::string>();
        for (const CaseFigure& figure : caseFigures()) {
            if (figure.needs != nullptr && figure.option == word) {
                wanted.*figure.needs = true;
            }
        }
    }
    return wanted;
}

val evaluateAnswersCall(const std::string& answers, bool stageFigures, const val& words) {
    const Wanted wanted = wantedOf(stageFigures, words);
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

val evaluateCaseCall(const val& fluid, bool stageFigures, const val& words) {
    const Wanted wanted = wantedOf(stageFigures, words);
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
std::string toAnswersCall(const val& fluid) {
    return answersOfCase(caseOf(fluid));
}

// The value in the report's editing with d decimals, without the field's leading blanks:
// ".9388", "1501.1".
std::string fixedTextCall(double value, int decimals) {
    std::string field = formatFixedField(static_cast<float>(value), 24, decimals);
    return field.substr(field.find_first_not_of(' '));
}

std::string shortestCall(double value) {
    return shortestDecimal(static_cast<float>(value));
}

StageSweep stageSweepOf(const val& o) {
    StageSweep stage;
    stage.stage = o["stage"].as<std::int32_t>();
    stage.from = optionalOf(o, "start");
    stage.to = optionalOf(o, "stop");
    if (const val points = o["points"]; !points.isUndefined() && !points.isNull()) {
        stage.points = points.as<std::int32_t>();
    }
    return stage;
}

// A sweep of one stage, or a grid of two, on this thread: { numbers, errors, warnings, error }.
// numbers: for each point its index, the swept stages' two values, whether it is at the case's
// own, whether it has a result, then the result's numbers; errors and warnings: those of the
// points that have any, { point, error } and { point, warnings }.
val sweepCall(const val& fluid, const val& stages, const val& options) {
    const FluidCase fluidCase = caseOf(fluid);
    SweepRequest request;
    request.vary = quantityOf(options);
    request.maxTemperature = optionalOf(options, "maxTemperature");
    request.trueVaporPressure = options["tvp"].isTrue();
    const auto count = stages["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        request.stages.push_back(stageSweepOf(stages[i]));
    }
    val o = val::object();
    const ResolvedSweep resolved = resolveSweep(fluidCase, request);
    o.set("error", resolved.error);
    Numbers n;
    val errors = val::array();
    val warnings = val::array();
    if (resolved.grid) {
        Wanted wanted;
        wanted.trueVaporPressure = request.trueVaporPressure;
        for (const SweepPoint& point : sweepPoints(fluidCase, *resolved.grid, 1)) {
            n.push_back(point.index);
            putAll(n, point.pressure);
            n.push_back(point.atCasePressure ? 1.0 : 0.0);
            n.push_back(point.computed() ? 1.0 : 0.0);
            if (point.computed()) {
                putResult(n, point.evaluation, wanted);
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

// { found (an evaluation of the case found) | null, trains, faults, limitActive, error: "" }
val optimizeCall(const val& fluid, const val& options) {
    const FluidCase fluidCase = caseOf(fluid);
    OptimizeRequest request;
    request.vary = quantityOf(options);
    if (const val objective = options["objective"];
        !objective.isUndefined() && objective.as<std::string>() == "fvf") {
        request.objective = Objective::lowestFormationVolumeFactor;
    }
    if (const val stages = options["stages"]; !stages.isUndefined() && !stages.isNull()) {
        const auto count = stages["length"].as<std::size_t>();
        for (std::size_t i = 0; i < count; ++i) {
            request.stages.push_back(stages[i].as<std::int32_t>());
        }
    }
    request.lowest = optionalOf(options, "minimum");
    request.highest = optionalOf(options, "maximum");
    request.maxTrueVaporPressure = optionalOf(options, "maxTvp");
    request.maxTemperature = optionalOf(options, "maxTemperature");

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
        // result, with the case's own warnings.
        const FluidCase found = caseOfOptimum(fluidCase, optimum);
        Wanted wanted;
        wanted.trueVaporPressure = plan.vaporPressure.has_value();
        o.set("found", evaluationObject(evaluate(found, wanted), wanted, found));
    }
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
    o.set("warningPrefix", std::string(kWarningPrefix));
    o.set("notePrefix", std::string(kNotePrefix));
    o.set("reportFileName", std::string(kReportFileName));
    return o;
}

}  // namespace

EMSCRIPTEN_BINDINGS(sepflash) {
    emscripten::function("constants", &constantsCall);
    emscripten::function("componentNames", &componentNamesCall);
    emscripten::function("evaluateAnswers", &evaluateAnswersCall);
    emscripten::function("evaluateCase", &evaluateCaseCall);
    emscripten::function("readCase", &readCaseCall);
    emscripten::function("answerRecords", &answerRecordsCall);
    emscripten::function("caseWarnings", &caseWarningsCall);
    emscripten::function("resultsReport", &resultsReportCall);
    emscripten::function("toAnswers", &toAnswersCall);
    emscripten::function("fixedText", &fixedTextCall);
    emscripten::function("shortest", &shortestCall);
    emscripten::function("sweep", &sweepCall);
    emscripten::function("optimize", &optimizeCall);
}
