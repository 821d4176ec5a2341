// The extension module sepflash._sepflash: the public API on Python objects. Every value crosses
// as the exact single: a float the engine computed becomes a Python float holding the same value,
// and a Python float set on a case is rounded once to single, as the answer reader rounds.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <pthread.h>
#include <signal.h>
#ifdef __linux__
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "edge.hpp"
#include "toolkit/answers.hpp"
#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

namespace py = pybind11;

namespace sepflash {

// A number argument as Python gave it, which the module converts itself, so that a refusal names
// the argument and says why: pybind11's own conversion of an int beyond 64 bits, of a float
// where an int is wanted or of a str fails with a TypeError listing the call's signature, which
// says neither. Kind names the type that signatures and help show.
template <class Kind>
struct Given {
    py::object value;
};

struct IntegerKind {
    static constexpr auto kName = py::detail::const_name("int");
};
struct RealKind {
    static constexpr auto kName = py::detail::const_name("float");
};
struct IntegersKind {
    static constexpr auto kName = py::detail::const_name("Sequence[int]");
};
struct RealsKind {
    static constexpr auto kName = py::detail::const_name("Sequence[float]");
};

using GivenInteger = Given<IntegerKind>;
using GivenReal = Given<RealKind>;
using GivenIntegers = Given<IntegersKind>;
using GivenReals = Given<RealsKind>;

}  // namespace sepflash

namespace pybind11::detail {

// Takes any object: what it holds is checked where it is used.
template <class Kind>
struct type_caster<sepflash::Given<Kind>> {
    PYBIND11_TYPE_CASTER(sepflash::Given<Kind>, Kind::kName);
    bool load(handle source, bool /*convert*/) {
        value.value = reinterpret_borrow<object>(source);
        return true;
    }
};

}  // namespace pybind11::detail

namespace sepflash {
namespace {

// A case as Python holds it: the fluid and, when it was read from answers, what the reader warned
// of. The reader's warnings stay with the case through edits and copies, since they describe the
// text it came from.
struct BoundCase {
    FluidCase fluid;
    std::vector<Warning> readerWarnings;
};

// A train's evaluation with every warning that belongs to it: the reader's, then the case's and
// the result's own, then those of the extra figures (the evaluation's own list is left empty).
// What it was made for says which figures it holds, as the tools' columns hold them.
struct BoundResult {
    Evaluation evaluation;  // never holds an error: a fault is raised or kept instead
    std::vector<Warning> warnings;
    Wanted made;

    const TrainResult& train() const { return evaluation.result; }
};

// One stage of a result, and what the result was made for, of the stages' figures alone. Its
// figures are read from the evaluation of its result, which the Python object of the result
// holds, never changing, as long as the stage holds that object; a stage from a pickle holds
// an evaluation of its own.
struct BoundStage {
    py::object result;  // the Result, or None
    std::shared_ptr<const Evaluation> own;
    const Evaluation* evaluation = nullptr;
    std::size_t index = 0;
    Wanted made;

    EvaluatedStage source() const { return {evaluation, index}; }
    const StageResult& stage() const { return evaluation->result.stages[index]; }
};

// A point of a sweep or a grid, and an optimum, as Python holds them: plain values, their
// results and errors the Python objects the rest of the module gives, built once the C++ is done.
struct BoundSweepPoint {
    std::int32_t index = 0;
    py::tuple stageValues;
    py::object result = py::none();  // a Result, or None
    py::object error = py::none();   // a FatalError, or None
    bool atCaseValue = false;
};

struct BoundOptimum {
    py::object fluidCase = py::none();  // a Case, or None
    py::object result = py::none();     // a Result, or None
    std::int32_t trains = 0;
    std::int32_t faults = 0;
    bool limitActive = false;
    py::tuple warnings;  // of Warning: the study's doubts
    // Its plot, a few kilobytes drawn once by the library; empty in an optimum pickled by 1.5.
    std::string svg;
};

// What fit found, as Python holds it.
struct BoundFit {
    py::object fittedCase = py::none();  // a Case, or None when nothing was fitted
    double objectiveBefore = std::numeric_limits<double>::quiet_NaN();
    double objectiveAfter = std::numeric_limits<double>::quiet_NaN();
    std::int32_t candidates = 0;
    std::int32_t trains = 0;
    std::int32_t faults = 0;
    std::vector<std::string> warnings;
    std::vector<FittedFigure> figures;
};

}  // namespace
}  // namespace sepflash

namespace pybind11::detail {

// An instance of the module's classes made by __new__ alone, as a pickle may make one (its class's
// __newobj__ and no state to set), holds no value, and pybind11 would hand its methods memory
// never constructed: its stage count, its vectors whatever the memory held. Every argument of
// these classes is refused so.
template <class T>
struct ConstructedOnly : type_caster_base<T> {
    bool load(handle source, bool convert) {
        if (isinstance<T>(source)) {
            auto* const made = reinterpret_cast<instance*>(source.ptr());
            const value_and_holder value = made->get_value_and_holder(get_type_info(typeid(T)));
            if (!value.holder_constructed()) {
                const object cls = type::of(source);
                throw type_error("a " + str(cls.attr("__module__")).cast<std::string>() + "."
                                 + str(cls.attr("__qualname__")).cast<std::string>()
                                 + " made by __new__ alone holds no value: it was never given "
                                 "one by its constructor or a pickle's state");
            }
        }
        return type_caster_base<T>::load(source, convert);
    }
};

template <>
struct type_caster<sepflash::BoundCase> : ConstructedOnly<sepflash::BoundCase> {};
template <>
struct type_caster<sepflash::BoundResult> : ConstructedOnly<sepflash::BoundResult> {};
template <>
struct type_caster<sepflash::BoundStage> : ConstructedOnly<sepflash::BoundStage> {};
template <>
struct type_caster<sepflash::BoundSweepPoint> : ConstructedOnly<sepflash::BoundSweepPoint> {};
template <>
struct type_caster<sepflash::BoundOptimum> : ConstructedOnly<sepflash::BoundOptimum> {};
template <>
struct type_caster<sepflash::BoundFit> : ConstructedOnly<sepflash::BoundFit> {};
template <>
struct type_caster<sepflash::FittedFigure> : ConstructedOnly<sepflash::FittedFigure> {};
template <>
struct type_caster<sepflash::Warning> : ConstructedOnly<sepflash::Warning> {};

}  // namespace pybind11::detail

namespace sepflash {
namespace {

// What Python calls the parts of a study's request, for a problem with one: its keywords.
constexpr StudyWords kPythonWords{"stage ", "minimum",         "maximum", "start",
                                  "stop",   "max_temperature", "optimize"};

// The keywords that ask for figures beyond the five answers, each costing a run nothing unless
// given: run's and run_many's, the words of the figure table's asks, and the studies' (whose
// points are results, never with stage figures) those of the result's figures. A function's
// signature needs their number when it is compiled: one is compiled for each number up to the
// most a Wanted can ask, and the table's words choose which is defined.
constexpr std::size_t kMostKeywords = 12;

const std::vector<std::string>& runKeywords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const edge::FigureKeyword& keyword : edge::figureKeywords()) {
            all.push_back(keyword.word);
        }
        return all;
    }();
    return words;
}

const std::vector<std::string>& studyKeywords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> ofResult;
        for (const edge::FigureKeyword& keyword : edge::figureKeywords()) {
            if (keyword.ofResult) {
                ofResult.push_back(keyword.word);
            }
        }
        return ofResult;
    }();
    return words;
}

// A function of the leading parameters and then one flag for each keyword of words, in their
// order, which calls body with the leading parameters and what the flags ask for.
template <std::size_t>
using Flag = bool;

template <class... Leading, class Body, std::size_t... Is>
auto withFigureKeywords(Body body, const std::vector<std::string>& words,
                        std::index_sequence<Is...> /*keywords*/) {
    return [body, &words](Leading... leading, Flag<Is>... flags) {
        Wanted wanted;
        ((flags ? static_cast<void>(wanted.ask(words[Is])) : static_cast<void>(0)), ...);
        return body(leading..., wanted);
    };
}

// Defines the function name of Leading's parameters, named by args, then the keywords of words,
// each False unless given.
template <class... Leading, class Body, std::size_t... Is, class... Args>
void defineWithKeywords(py::module_& m, const char* name, Body body,
                        const std::vector<std::string>& words, std::index_sequence<Is...> keywords,
                        const char* doc, const Args&... args) {
    m.def(name, withFigureKeywords<Leading...>(std::move(body), words, keywords), args...,
          (py::arg(words[Is].c_str()) = false)..., doc);
}

// The same, compiled for every number of keywords up to kMostKeywords and defined for that of
// words.
template <class... Leading, class Body, class... Args, std::size_t... Counts>
void defineWithCount(py::module_& m, const char* name, const Body& body,
                     const std::vector<std::string>& words, std::index_sequence<Counts...>,
                     const char* doc, const Args&... args) {
    const bool defined =
        ((words.size() == Counts
          && (defineWithKeywords<Leading...>(m, name, body, words,
                                             std::make_index_sequence<Counts>{}, doc, args...),
              true))
         || ...);
    if (!defined) {
        throw py::import_error("the figure table asks by " + std::to_string(words.size())
                               + " words, more than the module's " + std::to_string(kMostKeywords));
    }
}

template <class... Leading, class Body, class... Args>
void defineWithFigures(py::module_& m, const char* name, Body body,
                       const std::vector<std::string>& words, const char* doc,
                       const Args&... args) {
    defineWithCount<Leading...>(m, name, body, words, std::make_index_sequence<kMostKeywords + 1>{},
                                doc, args...);
}

// The asks of a result's stages: those of the stage figures' words.
std::uint32_t stageAsks() {
    static const std::uint32_t asks = [] {
        std::uint32_t bits = 0;
        for (const StageFigure& figure : stageFigures()) {
            if (figure.ask >= 0) {
                bits |= std::uint32_t{1} << figure.ask;
            }
        }
        return bits;
    }();
    return asks;
}

// An evaluation that ran, its warnings after those given.
BoundResult boundResult(Evaluation evaluation, std::vector<Warning> warnings, const Wanted& made) {
    if (warnings.empty()) {
        warnings = std::move(evaluation.warnings);
    } else {
        std::move(evaluation.warnings.begin(), evaluation.warnings.end(),
                  std::back_inserter(warnings));
    }
    evaluation.warnings.clear();
    Wanted kept;
    kept.asks = made.asks;
    return {std::move(evaluation), std::move(warnings), kept};
}

BoundStage boundStage(const py::object& owner, const BoundResult& result, std::size_t index) {
    Wanted made;
    made.asks = result.made.asks & stageAsks();
    return {owner, nullptr, &result.evaluation, index, made};
}

// The Python class sepflash.FatalError, written in Python (sepflash/_errors.py) so that it is an
// ordinary exception class with attributes and pickles by its arguments. Kept for the life of the
// interpreter: the translator may run while the module is torn down.
PyObject* fatalErrorType = nullptr;

// Text that may hold bytes of the answers, which need not be UTF-8: the reader reads only the
// first value of a line, and what it ignores (a comment in Latin-1) comes back in its warnings,
// perhaps cut inside a character. pybind11 decodes strictly and would raise on reading them, so
// what is not UTF-8 becomes U+FFFD instead.
py::str toStr(std::string_view text) {
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(decoded);
}

// A ValueError of the library's text, which may quote bytes of a user's file, such as a tests
// file in another encoding than UTF-8; pybind11's would decode the message strictly and raise a
// UnicodeDecodeError in its place.
[[noreturn]] void raiseValueError(const py::object& message) {
    PyErr_SetObject(PyExc_ValueError, message.ptr());
    throw py::error_already_set();
}

py::object toPython(const FatalError& error) {
    // Line 0 is the library's "no answer failed", which Python says with None.
    py::object line = py::none();
    py::object text = py::none();
    if (error.answerLine() > 0) {
        line = py::int_(error.answerLine());
        text = toStr(error.answerText());
    }
    return py::reinterpret_borrow<py::object>(fatalErrorType)(
        toStr(error.message()), error.code(), error.status(), toStr(error.context()),
        py::arg("line") = line, py::arg("text") = text);
}

// The shortest text that reads back as the same single, for repr.
std::string shortest(float value) {
    char text[32];
    return {text, std::to_chars(text, std::end(text), value).ptr};
}

std::string objectRepr(py::handle value) {
    return py::repr(value).cast<std::string>();
}

// Bit for bit: a NaN equals a NaN of the same bits, and -0 differs from +0, as a result's bits
// are what the engine promises.
bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <std::size_t n>
bool sameBits(const std::array<float, n>& a, const std::array<float, n>& b) {
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](float x, float y) { return sameBits(x, y); });
}

bool sameBits(const FluidCase& a, const FluidCase& b) {
    const std::span<const CaseField> fields = caseFields();
    return std::all_of(fields.begin(), fields.end(), [&](const CaseField& field) {
        return sameBits(field.read(a), field.read(b));
    });
}

bool sameBits(const EvaluatedStage& a, const EvaluatedStage& b) {
    for (const StageFigure& figure : stageFigures()) {
        if (!sameBits(figure.read(a), figure.read(b))) {
            return false;
        }
    }
    for (const StageComposition& composition : stageCompositions()) {
        if (!sameBits(composition.read(a.stage()), composition.read(b.stage()))) {
            return false;
        }
    }
    return true;
}

// Every value a result shows, by the rows that show them.
bool sameBits(const Evaluation& a, const Evaluation& b) {
    for (const CaseFigure& figure : caseFigures()) {
        if (!sameBits(figure.read(a), figure.read(b))) {
            return false;
        }
    }
    for (const TrainComposition& composition : trainCompositions()) {
        if (!sameBits(composition.read(a.result), composition.read(b.result))) {
            return false;
        }
    }
    if (a.result.stages.size() != b.result.stages.size()) {
        return false;
    }
    for (std::size_t s = 0; s < a.result.stages.size(); ++s) {
        if (!sameBits(EvaluatedStage{&a, s}, EvaluatedStage{&b, s})) {
            return false;
        }
    }
    return true;
}

template <std::size_t n>
py::tuple toTuple(const std::array<float, n>& values) {
    py::tuple tuple(n);
    for (std::size_t i = 0; i < n; ++i) {
        tuple[i] = py::float_(static_cast<double>(values[i]));
    }
    return tuple;
}

py::tuple toTuple(const std::vector<std::string>& lines) {
    py::tuple tuple(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        tuple[i] = toStr(lines[i]);
    }
    return tuple;
}

py::tuple toTuple(const std::vector<Warning>& warnings) {
    py::tuple tuple(warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        tuple[i] = py::cast(warnings[i]);
    }
    return tuple;
}

// What Python shows of a warning: where it comes from plays no part.
bool sameWarning(const Warning& a, const Warning& b) {
    return a.code == b.code && a.subject == b.subject && a.text == b.text;
}

bool sameWarnings(const std::vector<Warning>& a, const std::vector<Warning>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), &sameWarning);
}

std::vector<std::string> textsOf(const std::vector<Warning>& warnings) {
    std::vector<std::string> texts;
    texts.reserve(warnings.size());
    for (const Warning& warning : warnings) {
        texts.push_back(warning.text);
    }
    return texts;
}

// The single an answer with this value gives: refused where the reader refuses a magnitude,
// rounded once to nearest with ties to even (a single rounding from the double, so no double
// rounding), and +0 below the smallest normal, as the reader flushes it. A NaN or an infinity is
// refused too: no answer text can give one.
float toSingle(double value, const char* field) {
    auto refuse = [&](const char* why) {
        return py::value_error(std::string(field) + ": "
                               + py::repr(py::float_(value)).cast<std::string>() + why);
    };
    if (!std::isfinite(value)) {
        throw refuse(" is not a finite real");
    }
    if (std::fabs(value) > kLargestAnswerMagnitude) {
        throw refuse(" is beyond the range of a single-precision answer");
    }
    const float single = static_cast<float>(value);
    return std::fabs(single) < FLT_MIN ? 0.0f : single;
}

template <std::size_t n>
std::array<float, n> toSingles(const std::vector<double>& values, const char* field) {
    if (values.size() != n) {
        throw py::value_error(std::string(field) + " takes exactly " + std::to_string(n)
                              + " values, not " + std::to_string(values.size()));
    }
    std::array<float, n> singles{};
    for (std::size_t i = 0; i < n; ++i) {
        singles[i] = toSingle(values[i], field);
    }
    return singles;
}

std::string typeName(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

// A field's value as a double, by the conversion pybind11 would make, but with the field named when
// it cannot be made: "incompatible function arguments" does not say which field.
double realOf(py::handle value, const std::string& what) {
    if (PyLong_Check(value.ptr())) {
        // An int beyond a double has the wrong magnitude, not the wrong type.
        const double real = PyLong_AsDouble(value.ptr());
        if (real == -1.0 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            throw py::value_error(what
                                  + ": an integer beyond the range of a single-precision answer");
        }
        return real;
    }
    try {
        return value.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error(what + " takes a real number, not " + typeName(value));
    }
}

// The sequences pybind11 would take for a list of doubles: a str or bytes is refused rather than
// read as its characters.
std::vector<double> realsOf(py::handle values, const char* field) {
    if (!py::isinstance<py::sequence>(values) || py::isinstance<py::str>(values)
        || py::isinstance<py::bytes>(values)) {
        throw py::type_error(std::string(field) + " takes a sequence of real numbers, not "
                             + typeName(values));
    }
    const auto sequence = py::reinterpret_borrow<py::sequence>(values);
    std::vector<double> reals;
    reals.reserve(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        reals.push_back(realOf(sequence[i], std::string(field) + "[" + std::to_string(i) + "]"));
    }
    return reals;
}

// An integer only, as the reader takes one: 2.5 is refused rather than cut to 2. Empty where it
// lies beyond a long long.
std::optional<long long> integerOf(py::handle value, const std::string& what) {
    if (PyIndex_Check(value.ptr()) == 0) {
        throw py::type_error(what + " takes an integer, not " + typeName(value));
    }
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long integer = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0) {
        return std::nullopt;
    }
    return integer;
}

// A sequence of integers, as realsOf takes one of reals.
std::vector<std::optional<long long>> integersOf(py::handle values, const char* field) {
    if (!py::isinstance<py::sequence>(values) || py::isinstance<py::str>(values)
        || py::isinstance<py::bytes>(values)) {
        throw py::type_error(std::string(field) + " takes a sequence of integers, not "
                             + typeName(values));
    }
    const auto sequence = py::reinterpret_borrow<py::sequence>(values);
    std::vector<std::optional<long long>> integers;
    integers.reserve(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        integers.push_back(
            integerOf(sequence[i], std::string(field) + "[" + std::to_string(i) + "]"));
    }
    return integers;
}

// How Python shows a figure of the table: a count as an int, a flag as a bool, and a real as a
// float, except that a figure worked out only when asked for is None where it is NaN (not asked
// for, or it could not be worked out).
template <class Source>
py::object fieldFigure(const Figure<Source>& figure, const Source& source) {
    const float value = figure.read(source);
    switch (figure.kind) {
        case FigureKind::count:
            return py::int_(static_cast<long long>(value));
        case FigureKind::flag:
            return py::bool_(value != 0.0f);
        case FigureKind::real:
            break;
    }
    if (figure.ask >= 0 && std::isnan(value)) {
        return py::none();
    }
    return py::float_(static_cast<double>(value));
}

// A figure in a unit system: the library's conversion in double, rounded to the nearest single,
// as the batch and sweep tools write it. The CSVs print singles in their shortest form, so only
// this makes a figure read from one equal to the attribute. None where the figure may be absent
// and is: the stages' pressures and temperatures are the case's own, and the train's answers
// are there whenever it ran.
template <class Source>
py::object convertedFigure(const Figure<Source>& figure, const UnitSystem& units,
                           const Source& source) {
    const float value = figure.read(source);
    if (figure.mayBeAbsent && std::isnan(value)) {
        return py::none();
    }
    const auto converted = static_cast<float>(convert(value, figure.quantity, units));
    return py::float_(static_cast<double>(converted));
}

template <class Source>
py::object attributeObject(const edge::FigureAttribute<Source>& attribute, const Source& source) {
    return attribute.units == nullptr
               ? fieldFigure(*attribute.figure, source)
               : convertedFigure(*attribute.figure, *attribute.units, source);
}

template <class Source>
py::object columnObject(const FigureColumn<Figure<Source>>& column, const Source& source) {
    return column.units == nullptr ? fieldFigure(*column.figure, source)
                                   : convertedFigure(*column.figure, *column.units, source);
}

// The unit system of that name, as units= takes it.
const UnitSystem& unitSystemNamed(std::string_view name) {
    if (const UnitSystem* units = findUnitSystem(name)) {
        return *units;
    }
    std::string known;
    for (const UnitSystem& units : unitSystems()) {
        known += (known.empty() ? "'" : ", '") + std::string(units.name) + "'";
    }
    throw py::value_error("units: '" + std::string(name)
                          + "' is no unit system; the known ones are " + known);
}

// The columns as a dict: with both, every column in the order the tools write them; otherwise
// each figure once, in the unit system where it converts the figure's quantity, in the field
// units where it does not, in the order of the columns before the converted ones.
template <class Source>
py::dict figureDict(const FigureColumns<Figure<Source>>& columns, const Source& source, bool both) {
    py::dict figures;
    if (both) {
        for (const auto* part : {&columns.defaults, &columns.extras, &columns.converted}) {
            for (const FigureColumn<Figure<Source>>& column : *part) {
                figures[py::str(column.name)] = columnObject(column, source);
            }
        }
        return figures;
    }
    for (const auto* part : {&columns.defaults, &columns.extras}) {
        for (const FigureColumn<Figure<Source>>& column : *part) {
            const auto converted =
                std::find_if(columns.converted.begin(), columns.converted.end(),
                             [&](const auto& other) { return other.figure == column.figure; });
            const FigureColumn<Figure<Source>>& shown =
                converted == columns.converted.end() ? column : *converted;
            figures[py::str(shown.name)] = columnObject(shown, source);
        }
    }
    return figures;
}

// One evaluation of the case, as every front end makes one; its fault is thrown here, where
// run raises it and run_many keeps it with its case.
BoundResult runCase(const BoundCase& bound, const Wanted& wanted) {
    Evaluation evaluation = evaluate(bound.fluid, wanted);
    if (evaluation.error) {
        throw *evaluation.error;
    }
    return boundResult(std::move(evaluation), bound.readerWarnings, wanted);
}

// How often a long call lets the interpreter run its signal handlers: short enough that an
// interrupt feels immediate, long enough that the waiting costs the workers nothing.
constexpr std::chrono::milliseconds kSignalSlice{50};
// How long run_many's calling thread turns results into Python objects before it lets other
// Python threads have the interpreter lock.
constexpr std::chrono::milliseconds kConvertSlice{2};
// How long it waits for the next results at most before it looks at the signals anyway: a
// signal that no thread of the call receives (another Python thread's, or interrupt_main's)
// is seen within this.
constexpr std::chrono::milliseconds kWaitSlice{5};
// The cases run_many's calling thread copies, or the results an interrupted call lets go, between
// two looks at the signals.
constexpr std::size_t kCasesBetweenChecks = 4096;

// What one case of run_many gave: a result, or the fault that ended it.
struct Outcome {
    std::optional<BoundResult> result;
    std::optional<FatalError> error;
};

// The cases a worker of run_many takes at once, which it hands over together.
constexpr std::size_t kMostCasesInABlock = 64;
// The blocks run_many's calling thread makes into results at each taking of the interpreter
// lock: about a millisecond of its work.
constexpr std::size_t kBlocksMadeAtOnce = 16;

struct Block {
    std::array<Outcome, kMostCasesInABlock> outcomes;
};

#ifdef __linux__
// The signals delivered to a process for no fault of the thread that receives them, which the
// kernel may hand to any thread that does not block them. The others are raised by the faulting
// instruction, and blocked would end the process rather than wait.
sigset_t asynchronousSignals() {
    sigset_t signals;
    sigfillset(&signals);
    for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        sigdelset(&signals, synchronous);
    }
    return signals;
}

// While run_many's threads run, the signals sent to the process go to a thread of the call's that
// only waits for them. A thread that runs cases, or the calling thread busy with results, may
// wait its turn for a processor for a long while, at jobs=1024 a tenth of a second and more, and
// the kernel gives a process's signal to whichever thread does not block it, so the handler
// would wait as long. Here the handler runs at once, in a thread that was asleep, which then
// stops the workers and wakes the calling thread, which alone may run the Python handler.
//
// Made in the calling thread before the workers start, so that they block the signals too; the
// calling thread blocks them until the watcher has stopped, and a signal that arrives in
// between waits, pending, until then.
class SignalWatcher {
public:
    // Without a watcher (no descriptor or no thread to be had), nothing is blocked, and the
    // calling thread's own looks at the signals remain.
    template <class OnSignal>
    explicit SignalWatcher(OnSignal onSignal) : wake_(::eventfd(0, EFD_CLOEXEC)) {
        const sigset_t signals = asynchronousSignals();
        if (wake_ < 0 || pthread_sigmask(SIG_BLOCK, &signals, &callerMask_) != 0) {
            return;
        }
        try {
            thread_ = std::jthread([this, onSignal] { watch(onSignal); });
        } catch (const std::system_error&) {
            pthread_sigmask(SIG_SETMASK, &callerMask_, nullptr);
        }
    }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;
    ~SignalWatcher() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            // An eventfd's counter takes a write of 8 bytes at once or not at all.
            while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
            }
            thread_.join();
            pthread_sigmask(SIG_SETMASK, &callerMask_, nullptr);
        }
        if (wake_ >= 0) {
            ::close(wake_);
        }
    }

private:
    // The signals are unblocked only while ppoll waits, which then returns EINTR for each handler
    // that ran: one that arrives while the last is dealt with waits for the next ppoll.
    template <class OnSignal>
    void watch(const OnSignal& onSignal) const {
        pollfd wake{wake_, POLLIN, 0};
        for (;;) {
            const int ready = ::ppoll(&wake, 1, nullptr, &callerMask_);
            if (ready < 0 && errno == EINTR) {
                onSignal();
            } else {
                return;  // the call is over, or ppoll cannot wait
            }
        }
    }

    int wake_ = -1;
    sigset_t callerMask_{};
    std::jthread thread_;
};

// Whether this is the thread where Python runs signal handlers: only there may an interrupt be
// raised.
bool inMainThread() {
    const py::object main = py::module_::import("threading").attr("main_thread")();
    return main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
}
#endif

// Lets go of the results an interrupted run_many had made. Millions of them take a second, which
// would hold up the interrupt: a thread of Python's lets them go a slice at a time, the
// interpreter switching to others between slices. Started without waiting for it to start,
// which would wait for the interpreter lock it takes.
void letGoLater(const py::list& results) {
    if (results.size() <= kCasesBetweenChecks) {
        return;
    }
    try {
        py::module_::import("_thread").attr("start_new_thread")(
            py::module_::import("sepflash").attr("_let_go"), py::make_tuple(results));
    } catch (py::error_already_set&) {
        // No thread could start: the results go here, as any list does.
    }
}

// The copies of millions of cases take the system tens of milliseconds to take back, which an
// interrupt would wait for too: a thread of their own frees them, and the call returns.
constexpr std::size_t kCasesFreedApart = std::size_t{1} << 18;

void freeApart(std::vector<BoundCase>&& cases) noexcept {
    if (cases.size() < kCasesFreedApart) {
        return;
    }
    try {
        std::thread([doomed = std::move(cases)] {}).detach();
    } catch (...) {
        // No thread to be had: they are freed here, by the caller.
    }
}

// Runs every case on jobs threads and returns the list of their results or faults in order. A
// FatalError belongs to its case and is kept there; any other exception (memory exhausted) ends
// the whole call once every thread has stopped.
//
// The library's ordered runner hands the cases out a block at a time, so a slow case holds up
// one thread only, and each worker hands its block over whole. The calling thread runs no case:
// it holds the interpreter lock only to turn the blocks into Python objects, in order, which
// only it may make, and to let the interpreter run its signal handlers, after each block and at
// each of the runner's polls while it waits. Making a result costs it about as long as several
// workers take to run one, so the workers take no block more than a window ahead of the last it
// made: the results waiting stay few, whatever the number of cases, and so does what an
// interrupt has to let go. A signal pauses the workers at the case they run, so that the calling
// thread gets a processor at once; when its handler raises, the workers stop there and its
// exception is raised, and otherwise they go on.
py::list runAll(const std::vector<BoundCase>& cases, std::size_t jobs, const Wanted& wanted) {
    // Blocks small enough that every thread gets several, so that a short list is spread too.
    const std::size_t blockCases =
        std::clamp<std::size_t>(cases.size() / (4 * jobs), 1, kMostCasesInABlock);
    const std::size_t blockCount = (cases.size() + blockCases - 1) / blockCases;
    jobs = std::min(jobs, std::max<std::size_t>(blockCount, 1));
    const std::size_t window = std::max<std::size_t>(2 * jobs, 32768 / blockCases);

    // Grown as the results are made, so that an interrupted call holds only those.
    py::list results;
    std::size_t made = 0;  // the list's size, under the interpreter lock

    std::mutex mutex;
    std::condition_variable resumed;  // the pause a signal made is over, or the workers must stop
    std::atomic<bool> paused{false};
    std::atomic<bool> stopping{false};
    const auto stopWorkers = [&] {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        resumed.notify_all();
    };

    const auto produce = [&](std::size_t b) {
        auto block = std::make_unique<Block>();
        const std::size_t first = b * blockCases;
        const std::size_t end = std::min(first + blockCases, cases.size());
        for (std::size_t i = first; i < end; ++i) {
            if (paused.load(std::memory_order_relaxed)) {
                std::unique_lock lock(mutex);
                resumed.wait(lock, [&] { return stopping.load() || !paused.load(); });
            }
            if (stopping.load(std::memory_order_relaxed)) {
                break;  // the call is over: the block is let go unmade
            }
            Outcome& outcome = block->outcomes[i - first];
            try {
                outcome.result = runCase(cases[i], wanted);
            } catch (const FatalError& error) {
                outcome.error = error;
            }
        }
        return block;
    };
    // Thrown by the calling thread when a signal's handler raised, its exception pending.
    struct Interrupted {};
    // The blocks handed over and not yet made into results: taking the interpreter lock costs
    // about as much as making a block's results, so it is taken once for several.
    std::vector<std::unique_ptr<Block>> pending;
    pending.reserve(kBlocksMadeAtOnce);
    // Under the interpreter lock.
    const auto makeResults = [&] {
        for (const std::unique_ptr<Block>& block : pending) {
            const std::size_t end = std::min(made + blockCases, cases.size());
            for (std::size_t i = 0; made < end; ++made, ++i) {
                Outcome& outcome = block->outcomes[i];
                results.append(outcome.result ? py::cast(std::move(*outcome.result))
                                              : toPython(*outcome.error));
            }
        }
        pending.clear();
        if (PyErr_CheckSignals() != 0) {
            throw Interrupted{};
        }
    };
    const auto take = [&](std::unique_ptr<Block> block) {
        pending.push_back(std::move(block));
        if (pending.size() < kBlocksMadeAtOnce) {
            return;
        }
        const py::gil_scoped_acquire held;
        try {
            makeResults();
        } catch (...) {
            stopWorkers();
            throw;
        }
    };
    // Under the interpreter lock: whether a signal's handler raised. A pause the watcher made
    // ends here when none did.
    const auto stopRequested = [&] {
        const py::gil_scoped_acquire held;
        const bool wasPaused = paused.load();
        if (PyErr_CheckSignals() != 0) {
            stopWorkers();
            return true;
        }
        if (wasPaused) {
            {
                const std::lock_guard lock(mutex);
                paused = false;
            }
            resumed.notify_all();
        }
        return false;
    };
    bool interrupted = false;
    {
#ifdef __linux__
        // With one job the calling thread runs the cases itself, and takes the signals itself.
        std::optional<SignalWatcher> watcher;
        if (jobs > 1 && inMainThread()) {
            watcher.emplace([&] { paused = true; });
        }
#endif
        const py::gil_scoped_release released;
        try {
            interrupted = !runChunksInOrder(
                {.chunkCount = blockCount,
                 .jobs = static_cast<unsigned>(jobs),
                 .windowPerJob = (window + jobs - 1) / jobs,
                 .mostInFlight = window},
                [](std::size_t b) { return b; }, produce, take, stopRequested);
        } catch (const Interrupted&) {
            interrupted = true;
        }
    }
    if (!interrupted) {
        try {
            makeResults();
        } catch (const Interrupted&) {
            interrupted = true;
        }
    }
    if (interrupted) {
        // The handler's exception, still pending on this thread, is taken aside while the list
        // is handed over.
        py::error_already_set raised;
        letGoLater(results);
        throw raised;
    }
    return results;
}

// The threads of a call that takes jobs=: 0 is one per core, and no more than the library's
// kMaxJobs, the most the command-line tools' -j takes: each thread holds a stack until the call
// ends, and tens of thousands of them exhaust what a process may map.
unsigned threadCount(const GivenInteger& given) {
    const std::optional<long long> jobs = integerOf(given.value, "jobs");
    if (!jobs || *jobs < 0) {
        throw py::value_error(
            "jobs must be 0 (every core) or a positive number of threads, not "
            + (jobs ? std::to_string(*jobs) : std::string("an integer beyond 64 bits")));
    }
    return *jobs > 0 ? static_cast<unsigned>(std::min<long long>(*jobs, kMaxJobs))
                     : jobsOrDefault(0);
}

// run_many starts no more threads than there are cases.
std::size_t threadCount(const GivenInteger& jobs, std::size_t caseCount) {
    return std::min<std::size_t>(threadCount(jobs), std::max<std::size_t>(caseCount, 1));
}

// The stage counts a case may hold: the engine's arrays have kMaxStages slots.
std::int32_t checkedStageCount(std::optional<long long> count, const std::string& name) {
    if (!count || *count < 0 || *count > kMaxStages) {
        throw py::value_error(name + " must be 0 to " + std::to_string(kMaxStages) + ", not "
                              + (!count ? "an integer that large" : std::to_string(*count)));
    }
    return static_cast<std::int32_t>(*count);
}

// A property's value as Python shows it: a float, the count as an int, a tuple of floats.
py::object propertyValue(const edge::CaseProperty& property, const FluidCase& fluid) {
    if (property.isList()) {
        py::tuple values(property.rows.size());
        for (std::size_t i = 0; i < property.rows.size(); ++i) {
            values[i] = py::float_(property.rows[i]->read(fluid));
        }
        return values;
    }
    const double value = property.rows.front()->read(fluid);
    if (property.kind() == FigureKind::count) {
        return py::int_(static_cast<long long>(value));
    }
    return py::float_(value);
}

// Sets a property from a Python value as an answer with that value would set it. A list takes
// one value per row, or, per stage, one for each stage of the case, the rest keeping theirs;
// every value is checked before any is stored, so a refused one leaves the property as it was.
void setProperty(const edge::CaseProperty& property, FluidCase& fluid, py::handle value) {
    const std::string& name = property.name;
    if (!property.isList()) {
        const CaseField& row = *property.rows.front();
        if (property.kind() == FigureKind::count) {
            row.write(fluid, checkedStageCount(integerOf(value, name), name));
        } else {
            row.write(fluid, static_cast<double>(toSingle(realOf(value, name), name.c_str())));
        }
        return;
    }
    const std::vector<double> given = realsOf(value, name.c_str());
    const std::size_t all = property.rows.size();
    if (property.perStage()) {
        const std::size_t held = property.heldBy(fluid);
        if (given.size() != held && given.size() != all) {
            std::string allowed = std::to_string(all);
            if (held != all) {
                allowed = std::to_string(held) + " (one per stage of "
                          + edge::stageCountProperty().name + ") or " + allowed;
            }
            throw py::value_error(name + " takes " + allowed + " values, not "
                                  + std::to_string(given.size()));
        }
    } else if (given.size() != all) {
        throw py::value_error(name + " takes exactly " + std::to_string(all) + " values, not "
                              + std::to_string(given.size()));
    }
    std::vector<float> singles;
    singles.reserve(given.size());
    for (const double real : given) {
        singles.push_back(toSingle(real, name.c_str()));
    }
    for (std::size_t i = 0; i < singles.size(); ++i) {
        property.rows[i]->write(fluid, static_cast<double>(singles[i]));
    }
}

// The case as Python writes it: every property by its keyword, a stage property with the values
// of the case's stages, each value in its shortest form, so that it evaluates back to the case
// (but for the slots past the stage count and the reader's warnings).
std::string caseRepr(const BoundCase& c) {
    std::string text = "Case(";
    for (const edge::CaseProperty& property : edge::caseProperties()) {
        text += text.size() > 5 ? ", " : "";
        text += property.name + "=";
        if (!property.isList()) {
            appendValue(text, property.rows.front()->read(c.fluid), property.kind(), kPythonFormat);
            continue;
        }
        const std::size_t shown =
            property.perStage() ? property.heldBy(c.fluid) : property.rows.size();
        text += "(";
        for (std::size_t i = 0; i < shown; ++i) {
            text += i > 0 ? ", " : "";
            appendValue(text, property.rows[i]->read(c.fluid), property.kind(), kPythonFormat);
        }
        text += shown == 1 ? ",)" : ")";
    }
    return text + ")";
}

// A pickle's state holds the values' bits, little-endian on every machine, so that a pickle made
// on one loads with the same bits on another, a NaN's payload and all. The number first says
// which layout follows. From 1.5 a state names its values by the schema's names (a case's
// fields; a result's and a stage's figures and compositions), so that a pickle still loads
// after a row is added to the schema or the rows are reordered, and each warning is a Warning.
// The layouts before held the values in an order of their own, kept below as the names of what
// they held, and the warnings' texts alone, which load with an empty code and subject.
constexpr int kCaseLayout = 2;
constexpr int kStageLayout = 3;
constexpr int kResultLayout = 4;
constexpr int kWarningLayout = 1;

class StateWriter {
public:
    void word(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_ += static_cast<char>((value >> shift) & 0xFFU);
        }
    }
    void real(float value) { word(std::bit_cast<std::uint32_t>(value)); }
    template <std::size_t n>
    void reals(const std::array<float, n>& values) {
        for (const float value : values) {
            real(value);
        }
    }
    void integer(std::int32_t value) { word(static_cast<std::uint32_t>(value)); }
    void flag(bool value) { word(value ? 1 : 0); }
    void wide(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        word(static_cast<std::uint32_t>(bits));
        word(static_cast<std::uint32_t>(bits >> 32));
    }
    // A value of a row of that kind: a real's bits, a count's integer, a flag's 0 or 1.
    void value(FigureKind kind, double value) {
        switch (kind) {
            case FigureKind::count:
                integer(static_cast<std::int32_t>(value));
                break;
            case FigureKind::flag:
                flag(value != 0);
                break;
            case FigureKind::real:
                real(static_cast<float>(value));
                break;
        }
    }
    py::bytes bytes() const { return py::bytes(bytes_); }

    // A field of a struct, as the field lists of the fit name them for both directions.
    void operator()(const float& value) { real(value); }
    void operator()(const std::int32_t& value) { integer(value); }
    void operator()(const double& value) { wide(value); }

private:
    std::string bytes_;
};

py::value_error malformedState(const char* type) {
    return py::value_error(std::string("not the state of a pickled sepflash.") + type);
}

class StateReader {
public:
    StateReader(std::string_view bytes, const char* type) : rest_(bytes), type_(type) {}
    std::uint32_t word() {
        if (rest_.size() < 4) {
            throw malformed();
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
        }
        rest_.remove_prefix(4);
        return value;
    }
    float real() { return std::bit_cast<float>(word()); }
    template <std::size_t n>
    void reals(std::array<float, n>& values) {
        for (float& value : values) {
            value = real();
        }
    }
    std::int32_t integer() { return static_cast<std::int32_t>(word()); }
    bool flag() {
        const std::uint32_t value = word();
        if (value > 1) {
            throw malformed();
        }
        return value == 1;
    }
    double wide() {
        const std::uint64_t low = word();
        return std::bit_cast<double>(low | (std::uint64_t{word()} << 32));
    }
    double value(FigureKind kind) {
        switch (kind) {
            case FigureKind::count:
                return integer();
            case FigureKind::flag:
                return flag() ? 1.0 : 0.0;
            case FigureKind::real:
                break;
        }
        return static_cast<double>(real());
    }

    void operator()(float& value) { value = real(); }
    void operator()(std::int32_t& value) { value = integer(); }
    void operator()(double& value) { value = wide(); }

    void finish() const {
        if (!rest_.empty()) {
            throw malformed();
        }
    }
    py::value_error malformed() const { return malformedState(type_); }

private:
    std::string_view rest_;
    const char* type_;
};

struct StateBytes {
    int layout = 0;
    std::string_view bytes;
};

// The layout of a state, from 1 to newest.
int stateLayout(const py::tuple& state, const char* type, int newest) {
    if (state.empty() || !py::isinstance<py::int_>(state[0])
        || py::isinstance<py::bool_>(state[0])) {
        throw malformedState(type);
    }
    int overflow = 0;
    const long long layout = PyLong_AsLongLongAndOverflow(state[0].ptr(), &overflow);
    if (overflow != 0 || layout < 1 || layout > newest) {
        throw malformedState(type);
    }
    return static_cast<int>(layout);
}

std::string_view bytesItem(py::handle item, const char* type) {
    if (!py::isinstance<py::bytes>(item)) {
        throw malformedState(type);
    }
    char* data = nullptr;
    Py_ssize_t length = 0;
    if (PyBytes_AsStringAndSize(item.ptr(), &data, &length) != 0) {
        throw py::error_already_set();
    }
    return {data, static_cast<std::size_t>(length)};
}

void expectItems(const py::tuple& state, std::size_t size, const char* type) {
    if (state.size() != size) {
        throw malformedState(type);
    }
}

// The bytes of a state of this many items, of a layout from 1 to newest.
StateBytes stateBytes(const py::tuple& state, std::size_t size, const char* type, int newest) {
    const int layout = stateLayout(state, type, newest);
    expectItems(state, size, type);
    return {layout, bytesItem(state[1], type)};
}

std::int32_t stateInteger(py::handle item, const char* owner) {
    if (!py::isinstance<py::int_>(item) || py::isinstance<py::bool_>(item)) {
        throw malformedState(owner);
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(item.ptr(), &overflow);
    if (overflow != 0 || value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
        throw malformedState(owner);
    }
    return static_cast<std::int32_t>(value);
}

// An item of a pickled state that must be an instance of the module's class T holding a value,
// which one made by __new__ alone does not.
template <class T>
const T& boundItem(py::handle item, const char* owner) {
    if (!py::isinstance<T>(item)) {
        throw malformedState(owner);
    }
    try {
        return item.cast<const T&>();
    } catch (const py::type_error&) {
        throw malformedState(owner);
    }
}

// The fit's warnings, texts alone: each as bytes, since they need not be UTF-8.
py::tuple warningBytes(const std::vector<std::string>& lines) {
    py::tuple tuple(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        tuple[i] = py::bytes(lines[i]);
    }
    return tuple;
}

py::tuple warningsState(const std::vector<Warning>& warnings) {
    return toTuple(warnings);
}

// The warnings of a state: Warning objects, or in a layout before them the texts alone, as bytes.
std::vector<Warning> stateWarnings(py::handle item, const char* type, bool asTexts) {
    if (!py::isinstance<py::tuple>(item)) {
        throw malformedState(type);
    }
    std::vector<Warning> warnings;
    for (const py::handle warning : item) {
        if (asTexts) {
            Warning text;
            text.text = std::string(bytesItem(warning, type));
            warnings.push_back(std::move(text));
        } else {
            warnings.push_back(boundItem<Warning>(warning, type));
        }
    }
    return warnings;
}

bool sameObject(py::handle a, py::handle b) {
    return a.ptr() == b.ptr();
}

// The names a state holds its values by, a tuple of str, made once so that a pickle of many
// objects holds it once.
py::tuple namesTuple(const std::vector<std::string_view>& names) {
    py::tuple tuple(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        tuple[i] = py::str(names[i].data(), names[i].size());
    }
    return tuple;
}

std::vector<std::string> stateNames(py::handle item, const char* type) {
    if (!py::isinstance<py::tuple>(item)) {
        throw malformedState(type);
    }
    std::vector<std::string> names;
    for (const py::handle name : item) {
        if (!py::isinstance<py::str>(name)) {
            throw malformedState(type);
        }
        names.push_back(name.cast<std::string>());
    }
    return names;
}

// The case's fields in the order its states hold them, and the tuple of their names.
const py::tuple& caseFieldNames() {
    static const py::tuple& names = *new py::tuple([] {
        std::vector<std::string_view> all;
        for (const CaseField& field : caseFields()) {
            all.push_back(field.name);
        }
        return namesTuple(all);
    }());
    return names;
}

// The order of a case's fields in layout 1, by the Python names of their properties.
constexpr std::array<std::string_view, 10> kCaseLayout1 = {
    "feed_composition",   "plus_molecular_weight", "plus_specific_gravity", "stage_count",
    "reservoir_pressure", "reservoir_temperature", "stage_pressure",        "stage_temperature",
    "standard_pressure",  "standard_temperature",
};

std::vector<const CaseField*> caseLayout1Fields() {
    std::vector<const CaseField*> fields;
    for (const std::string_view python : kCaseLayout1) {
        for (const edge::CaseProperty& property : edge::caseProperties()) {
            if (property.name == python) {
                fields.insert(fields.end(), property.rows.begin(), property.rows.end());
            }
        }
    }
    return fields;
}

const edge::CaseProperty& propertyOf(const CaseField& field) {
    for (const edge::CaseProperty& property : edge::caseProperties()) {
        if (std::find(property.rows.begin(), property.rows.end(), &field) != property.rows.end()) {
            return property;
        }
    }
    throw std::logic_error("a case field of no property");
}

void writeFluid(StateWriter& out, const FluidCase& fluid) {
    for (const CaseField& field : caseFields()) {
        out.value(field.kind, field.read(fluid));
    }
}

// The fields of a case read from a pickle, each through the checks of its setter, which store it
// as it is stored: a pickle's bytes may have been made by anyone, and the engine indexes its
// stage arrays by the stage count, so a case holds nothing its setters would refuse. A field a
// state does not hold is 0, as in Case().
FluidCase readFluid(StateReader& in, const std::vector<const CaseField*>& fields) {
    FluidCase fluid;
    for (const CaseField* field : fields) {
        const double value = in.value(field->kind);
        const std::string& name = propertyOf(*field).name;
        try {
            if (field->kind == FigureKind::count) {
                field->write(fluid, checkedStageCount(static_cast<long long>(value), name));
            } else {
                field->write(fluid, static_cast<double>(toSingle(value, name.c_str())));
            }
        } catch (const py::value_error& refused) {
            throw py::value_error(std::string(in.malformed().what()) + ": " + refused.what());
        }
    }
    return fluid;
}

std::vector<const CaseField*> fieldsNamed(const std::vector<std::string>& names) {
    std::vector<const CaseField*> fields;
    for (const std::string& name : names) {
        const CaseField* field = findCaseField(name);
        if (field == nullptr || std::find(fields.begin(), fields.end(), field) != fields.end()) {
            throw malformedState("Case");
        }
        fields.push_back(field);
    }
    return fields;
}

BoundCase caseFromState(const py::tuple& state) {
    constexpr const char* kType = "Case";
    const int layout = stateLayout(state, kType, kCaseLayout);
    if (layout == 1) {
        expectItems(state, 3, kType);
        StateReader in(bytesItem(state[1], kType), kType);
        static const std::vector<const CaseField*> fields = caseLayout1Fields();
        BoundCase c{readFluid(in, fields), stateWarnings(state[2], kType, true)};
        in.finish();
        return c;
    }
    expectItems(state, 4, kType);
    std::vector<const CaseField*> fields;
    if (sameObject(state[1], caseFieldNames())) {
        for (const CaseField& field : caseFields()) {
            fields.push_back(&field);
        }
    } else {
        fields = fieldsNamed(stateNames(state[1], kType));
    }
    StateReader in(bytesItem(state[2], kType), kType);
    BoundCase c{readFluid(in, fields), stateWarnings(state[3], kType, false)};
    in.finish();
    return c;
}

// pybind11's pickling works from protocol 2 on; protocols 0 and 1 would rebuild the object with
// object.__new__, which pybind11 answers by ending the interpreter. Reduced to the __newobj__ of
// protocol 2, every protocol builds it with the class's own __new__ and then __setstate__.
template <class T, class GetState, class SetState>
void definePickle(py::class_<T>& cls, GetState getState, SetState setState) {
    cls.def(py::pickle(std::move(getState), std::move(setState)));
    cls.def(
        "__reduce_ex__",
        [](const py::object& self, int /*protocol*/) {
            return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                                  py::make_tuple(py::type::of(self)), self.attr("__getstate__")());
        },
        py::arg("protocol"));
}

// The slots an evaluation holds for each stage, by the stage figures' rows.
std::size_t stageSlots() {
    std::size_t slots = 0;
    for (const StageFigure& figure : stageFigures()) {
        slots = std::max(slots, static_cast<std::size_t>(std::max(figure.slot + 1, 0)));
    }
    return slots;
}

// The composition a row places, to be set.
template <class Source>
Composition& compositionIn(const CompositionRow<Source>& row, Source& source) {
    return row.place(source);
}

// What a state of a result or a stage holds of each, in its order: a figure or a composition.
template <class FigureRow, class CompositionRow>
struct StateItem {
    const FigureRow* figure = nullptr;
    const CompositionRow* composition = nullptr;
};
using CaseItem = StateItem<CaseFigure, TrainComposition>;
using StageItem = StateItem<StageFigure, StageComposition>;

template <class Item, class Figures, class Compositions>
std::vector<Item> itemsNamed(const std::vector<std::string_view>& names, Figures figures,
                             Compositions compositions, const char* type) {
    std::vector<Item> items;
    for (const std::string_view name : names) {
        Item item;
        for (const auto& figure : figures) {
            item.figure = figure.name == name ? &figure : item.figure;
        }
        for (const auto& composition : compositions) {
            item.composition = composition.name == name ? &composition : item.composition;
        }
        const bool twice = std::any_of(items.begin(), items.end(), [&](const Item& other) {
            return (item.figure != nullptr && other.figure == item.figure)
                   || (item.composition != nullptr && other.composition == item.composition);
        });
        if ((item.figure == nullptr && item.composition == nullptr) || twice) {
            throw malformedState(type);
        }
        items.push_back(item);
    }
    // A state without a figure of the train's own would leave it 0: a result of no train.
    for (const auto& figure : figures) {
        const bool held = std::any_of(items.begin(), items.end(),
                                      [&](const Item& item) { return item.figure == &figure; });
        if (!held && figure.slot < 0) {
            throw malformedState(type);
        }
    }
    for (const auto& composition : compositions) {
        if (std::none_of(items.begin(), items.end(),
                         [&](const Item& item) { return item.composition == &composition; })) {
            throw malformedState(type);
        }
    }
    return items;
}

std::vector<CaseItem> caseItems(const std::vector<std::string_view>& names) {
    return itemsNamed<CaseItem>(names, caseFigures(), trainCompositions(), "Result");
}

std::vector<StageItem> stageItems(const std::vector<std::string_view>& names, const char* type) {
    return itemsNamed<StageItem>(names, stageFigures(), stageCompositions(), type);
}

template <class Rows, class Compositions>
std::vector<std::string_view> namesOfRows(Rows figures, Compositions compositions) {
    std::vector<std::string_view> names;
    for (const auto& figure : figures) {
        names.push_back(figure.name);
    }
    for (const auto& composition : compositions) {
        names.push_back(composition.name);
    }
    return names;
}

// The names of what today's states hold, and their tuples.
const std::vector<std::string_view>& resultNames() {
    static const std::vector<std::string_view> names =
        namesOfRows(caseFigures(), trainCompositions());
    return names;
}
const std::vector<std::string_view>& stageNames() {
    static const std::vector<std::string_view> names =
        namesOfRows(stageFigures(), stageCompositions());
    return names;
}
const py::tuple& resultNamesTuple() {
    static const py::tuple& names = *new py::tuple(namesTuple(resultNames()));
    return names;
}
const py::tuple& stageNamesTuple() {
    static const py::tuple& names = *new py::tuple(namesTuple(stageNames()));
    return names;
}

// The layouts before names: what they held, in their order. A result's held its own figures and
// compositions, the stage count and each stage's; then (from layout 2) a word of the keywords it
// was made with, a bit each in the order below, and (from layout 3) the figure of each keyword
// given that names one, in that order.
constexpr std::array<std::string_view, 10> kResultLayout1 = {
    "oil_formation_volume_factor",
    "stock_tank_oil_gravity",
    "gas_oil_ratio",
    "separator_gas_gravity",
    "separator_gas_heating_value",
    "oil_composition",
    "gas_composition",
    "stock_tank_oil_moles",
    "stock_tank_oil_density",
    "true_vapor_pressure",
};
constexpr std::array<std::string_view, 14> kStageLayout1 = {
    "pressure",       "temperature",       "vapor_fraction",     "iteration_count",
    "converged",      "gas_moles",         "liquid_composition", "vapor_composition",
    "gas_gravity",    "gas_heating_value", "gas_oil_ratio",      "cumulative_gas_oil_ratio",
    "liquid_density", "shrinkage_factor",
};
struct OldKeyword {
    std::string_view word;
    std::string_view figure;  // the figure held after the keywords' word, or none
};
constexpr std::array<OldKeyword, 4> kOldKeywords = {{
    {"stage_figures", ""},
    {"tvp", ""},
    {"pb", "bubble_point_pressure"},
    {"vl4", "vapor_pressure_vl4"},
}};
// The keywords a result's layout 2 knew.
constexpr std::size_t kLayout2Keywords = 2;

std::vector<std::string_view> viewsOf(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

template <std::size_t n>
std::vector<std::string_view> namesOf(const std::array<std::string_view, n>& names) {
    return {names.begin(), names.end()};
}

// The keywords of an old layout's word, refusing one at or past the first it did not know.
Wanted oldKeywords(StateReader& in, std::size_t known) {
    const std::uint32_t word = in.word();
    if ((word >> known) != 0) {
        throw in.malformed();
    }
    Wanted made;
    for (std::size_t k = 0; k < known; ++k) {
        if (((word >> k) & 1U) != 0) {
            made.ask(kOldKeywords[k].word);
        }
    }
    return made;
}

// The words of a state: those of the asks it was made with.
py::tuple wordsOf(const Wanted& made) {
    py::list words;
    for (const std::string& word : runKeywords()) {
        if (made.asked(word)) {
            words.append(py::str(word));
        }
    }
    return py::tuple(words);
}

Wanted wantedOf(py::handle item, const char* type) {
    Wanted made;
    for (const std::string& word : stateNames(item, type)) {
        if (std::find(runKeywords().begin(), runKeywords().end(), word) == runKeywords().end()) {
            throw malformedState(type);
        }
        made.ask(word);
    }
    return made;
}

void writeStageValues(StateWriter& out, const EvaluatedStage& stage) {
    for (const StageFigure& figure : stageFigures()) {
        out.value(figure.kind, static_cast<double>(figure.read(stage)));
    }
    for (const StageComposition& composition : stageCompositions()) {
        out.reals(composition.read(stage.stage()));
    }
}

void readStageValues(StateReader& in, const std::vector<StageItem>& items, Evaluation& evaluation,
                     std::size_t stage) {
    for (const StageItem& item : items) {
        if (item.figure != nullptr) {
            setStageFigure(evaluation, stage, *item.figure,
                           static_cast<float>(in.value(item.figure->kind)));
        } else {
            in.reals(compositionIn(*item.composition, evaluation.result.stages[stage]));
        }
    }
}

// An evaluation of that many stages, each holding the slots of the stage figures, NaN.
void holdStages(Evaluation& evaluation, std::size_t stages) {
    evaluation.result.stages.resize(stages);
    evaluation.stageFigureSlots = stageSlots();
    evaluation.stageFigureValues.assign(stages * evaluation.stageFigureSlots,
                                        std::numeric_limits<float>::quiet_NaN());
}

void writeResult(StateWriter& out, const BoundResult& r) {
    const Evaluation& e = r.evaluation;
    for (const CaseFigure& figure : caseFigures()) {
        out.value(figure.kind, static_cast<double>(figure.read(e)));
    }
    for (const TrainComposition& composition : trainCompositions()) {
        out.reals(composition.read(e.result));
    }
    out.word(static_cast<std::uint32_t>(e.result.stages.size()));
    for (std::size_t s = 0; s < e.result.stages.size(); ++s) {
        writeStageValues(out, {&e, s});
    }
}

// The asks of a layout 1, which did not say: those of the figures it holds.
Wanted heldAsks(const Evaluation& evaluation) {
    Wanted made;
    for (const CaseFigure& figure : caseFigures()) {
        if (figure.ask >= 0 && !std::isnan(figure.read(evaluation))) {
            made.ask(figure.option);
        }
    }
    for (std::size_t s = 0; s < evaluation.result.stages.size(); ++s) {
        for (const StageFigure& figure : stageFigures()) {
            if (figure.ask >= 0 && !std::isnan(figure.read({&evaluation, s}))) {
                made.ask(figure.option);
            }
        }
    }
    return made;
}

// A result of any layout: the bytes, what they hold, and for the old layouts their keywords.
BoundResult readResult(StateReader& in, int layout, const std::vector<CaseItem>& items,
                       const std::vector<StageItem>& stages, py::handle words) {
    BoundResult r;
    Evaluation& e = r.evaluation;
    for (const CaseItem& item : items) {
        if (item.figure != nullptr) {
            setFigure(e, *item.figure, static_cast<float>(in.value(item.figure->kind)));
        } else {
            in.reals(compositionIn(*item.composition, e.result));
        }
    }
    // A result has a stage for each of its case's, which are kMaxStages at most.
    const std::uint32_t stageCount = in.word();
    if (stageCount > static_cast<std::uint32_t>(kMaxStages)) {
        throw in.malformed();
    }
    holdStages(e, stageCount);
    for (std::uint32_t s = 0; s < stageCount; ++s) {
        readStageValues(in, stages, e, s);
    }
    Wanted& made = r.made;
    if (layout >= kResultLayout) {
        made = wantedOf(words, "Result");
    } else if (layout >= 2) {
        made = oldKeywords(in, layout >= 3 ? kOldKeywords.size() : kLayout2Keywords);
        for (const OldKeyword& keyword : kOldKeywords) {
            if (!keyword.figure.empty() && made.asked(keyword.word)) {
                setFigure(e, *findCaseFigure(keyword.figure), in.real());
            }
        }
    } else {
        made = heldAsks(e);
    }
    return r;
}

BoundResult resultFromState(const py::tuple& state) {
    constexpr const char* kType = "Result";
    const int layout = stateLayout(state, kType, kResultLayout);
    if (layout < kResultLayout) {
        expectItems(state, 3, kType);
        static const std::vector<CaseItem> items = caseItems(namesOf(kResultLayout1));
        static const std::vector<StageItem> stages = stageItems(namesOf(kStageLayout1), kType);
        StateReader in(bytesItem(state[1], kType), kType);
        BoundResult r = readResult(in, layout, items, stages, py::none());
        in.finish();
        r.warnings = stateWarnings(state[2], kType, true);
        return r;
    }
    expectItems(state, 6, kType);
    static const std::vector<CaseItem> items = caseItems(resultNames());
    static const std::vector<StageItem> stages = stageItems(stageNames(), kType);
    const std::vector<CaseItem> given = sameObject(state[1], resultNamesTuple())
                                            ? items
                                            : caseItems(viewsOf(stateNames(state[1], kType)));
    const std::vector<StageItem> givenStages =
        sameObject(state[2], stageNamesTuple())
            ? stages
            : stageItems(viewsOf(stateNames(state[2], kType)), kType);
    StateReader in(bytesItem(state[4], kType), kType);
    BoundResult r = readResult(in, layout, given, givenStages, state[3]);
    in.finish();
    r.warnings = stateWarnings(state[5], kType, false);
    return r;
}

BoundStage stageFromState(const py::tuple& state) {
    constexpr const char* kType = "Stage";
    const int layout = stateLayout(state, kType, kStageLayout);
    auto evaluation = std::make_shared<Evaluation>();
    holdStages(*evaluation, 1);
    Wanted made;
    if (layout < kStageLayout) {
        expectItems(state, 2, kType);
        static const std::vector<StageItem> items = stageItems(namesOf(kStageLayout1), kType);
        StateReader in(bytesItem(state[1], kType), kType);
        readStageValues(in, items, *evaluation, 0);
        // A stage holds the stage figures alone, the first keyword.
        made = layout >= 2 ? oldKeywords(in, 1) : heldAsks(*evaluation);
        in.finish();
    } else {
        expectItems(state, 4, kType);
        static const std::vector<StageItem> today = stageItems(stageNames(), kType);
        const std::vector<StageItem> items =
            sameObject(state[1], stageNamesTuple())
                ? today
                : stageItems(viewsOf(stateNames(state[1], kType)), kType);
        made = wantedOf(state[2], kType);
        if ((made.asks & ~stageAsks()) != 0) {
            throw malformedState(kType);
        }
        StateReader in(bytesItem(state[3], kType), kType);
        readStageValues(in, items, *evaluation, 0);
        in.finish();
    }
    const Evaluation* held = evaluation.get();
    return {py::none(), std::move(evaluation), held, 0, made};
}

constexpr const char* kCaseDoc =
    R"(A separator case: the feed, the stages, the reservoir and the standard conditions.

Case() is all zero; Case(stage_count=2, stage_pressure=(500, 14.7), ...)
sets the properties given by keyword, the others 0, in the order of the
properties (so stage_count before the stage properties), as setting each
would; read_case and read_case_file fill one from the answers of the
dialogue. Every real field holds a single-precision value: a float set
here is rounded once to the nearest single, ties to even, exactly as an
answer with that value would be, and a magnitude below the smallest normal
single becomes 0. A NaN, an infinity or a magnitude above the largest
answer the reader accepts raises ValueError.

Fields that share a property (the twelve mole fractions, each stage's
pressure and temperature) read as tuples and are set whole
(case.stage_pressure = (...)), so that an element assignment is an error
rather than a silent edit of a copy. A stage property takes one value per
stage of stage_count, the slots past it keeping theirs, or all 10. A value
of the wrong type raises TypeError naming the property. case_fields() gives
every field with its property.

A case pickles with every bit of its fields and its reader warnings;
unpickling checks the state as the setters check their values, and a state
holding what they refuse (a stage count outside 0 to 10, a NaN) raises
ValueError. to_answers gives the answers that read back as it.)";

void defineCase(py::module_& m) {
    py::class_<BoundCase> cls(m, "Case", kCaseDoc);
    static const std::string initDoc = edge::caseInitDoc();
    cls.def(py::init([](const py::args& args, const py::kwargs& keywords) {
                if (!args.empty()) {
                    throw py::type_error("Case() takes its fields by keyword only, not "
                                         + std::to_string(args.size()) + " positional");
                }
                for (const auto& [key, value] : keywords) {
                    const std::string name = py::str(key);
                    const auto& properties = edge::caseProperties();
                    if (std::none_of(properties.begin(), properties.end(),
                                     [&](const edge::CaseProperty& p) { return p.name == name; })) {
                        throw py::type_error("Case() got an unexpected keyword argument '" + name
                                             + "'");
                    }
                }
                BoundCase c;
                for (const edge::CaseProperty& property : edge::caseProperties()) {
                    if (keywords.contains(property.name)) {
                        setProperty(property, c.fluid, keywords[py::str(property.name)]);
                    }
                }
                return c;
            }),
            initDoc.c_str());
    for (const edge::CaseProperty& property : edge::caseProperties()) {
        const std::string doc = edge::wrapped(property.doc);
        cls.def_property(
            property.name.c_str(),
            [row = &property](const BoundCase& c) { return propertyValue(*row, c.fluid); },
            [row = &property](BoundCase& c, const py::object& value) {
                setProperty(*row, c.fluid, value);
            },
            doc.c_str());
    }
    cls.def_property_readonly(
        "reader_warnings", [](const BoundCase& c) { return toTuple(c.readerWarnings); },
        "What the reader warned of when it read this case (tuple of Warning; empty for Case()). "
        "Bytes of\nthe answers that are not UTF-8 show as U+FFFD.");
    cls.def("__repr__", &caseRepr);
    cls.def(
        "__eq__",
        [](const BoundCase& a, const BoundCase& b) {
            return sameBits(a.fluid, b.fluid) && sameWarnings(a.readerWarnings, b.readerWarnings);
        },
        py::is_operator(), "Equal when every field holds the same bits.");
    cls.def(
        "to_answers", [](const BoundCase& c) { return answersOfCase(c.fluid); },
        R"(The case as answers of the dialogue, one a line in the order of its
questions, each line ending in "\n" (a str), which read_case reads back
with every bit of every field: each real in a text that reads back as the
same single, its shortest but for the very few singles whose shortest the
reader, rounding to double first, would take for a neighbour. Only the
stages of stage_count have questions, so the slots past it read back as
0; and reader_warnings, which belong to the text the case was read from,
are not written. write_case_file writes it to a file.)");
    definePickle(
        cls,
        [](const BoundCase& c) {
            StateWriter out;
            writeFluid(out, c.fluid);
            return py::make_tuple(kCaseLayout, caseFieldNames(), out.bytes(),
                                  warningsState(c.readerWarnings));
        },
        [](const py::tuple& state) { return caseFromState(state); });
    cls.def(
        "__copy__", [](const BoundCase& c) { return c; }, "A copy: a case holds only values.");
    cls.def(
        "__deepcopy__", [](const BoundCase& c, const py::dict&) { return c; }, py::arg("memo"),
        "A copy: a case holds only values.");
    // Mutable and compared by value, so not hashable.
    cls.attr("__hash__") = py::none();
}

void defineWarning(py::module_& m) {
    static const std::string doc = edge::wrapped(edge::warningDoc());
    py::class_<Warning> cls(m, "Warning", doc.c_str());
    for (const edge::WarningProperty& property : edge::warningProperties()) {
        const std::string doc = edge::wrapped(property.doc);
        cls.def_property_readonly(
            std::string(property.name).c_str(),
            [member = property.member](const Warning& w) { return toStr(w.*member); }, doc.c_str());
    }
    cls.def("__str__", [](const Warning& w) { return toStr(w.text); });
    cls.def("__repr__", [](const Warning& w) {
        return "Warning(code=" + objectRepr(py::str(w.code)) + ", subject="
               + objectRepr(py::str(w.subject)) + ", text=" + objectRepr(toStr(w.text)) + ")";
    });
    cls.def(
        "__eq__", [](const Warning& a, const Warning& b) { return sameWarning(a, b); },
        py::is_operator(), "Equal when the code, the subject and the text are.");
    cls.def("__hash__", [](const Warning& w) {
        return py::hash(py::make_tuple(w.code, w.subject, py::bytes(w.text)));
    });
    definePickle(
        cls,
        [](const Warning& w) {
            return py::make_tuple(kWarningLayout, w.code, w.subject, py::bytes(w.text),
                                  static_cast<int>(w.about));
        },
        [](const py::tuple& state) {
            constexpr const char* kType = "Warning";
            stateLayout(state, kType, kWarningLayout);
            expectItems(state, 5, kType);
            if (!py::isinstance<py::str>(state[1]) || !py::isinstance<py::str>(state[2])) {
                throw malformedState(kType);
            }
            Warning w;
            w.code = state[1].cast<std::string>();
            w.subject = state[2].cast<std::string>();
            w.text = std::string(bytesItem(state[3], kType));
            // Where it comes from, which the programs use to show it once: the library's own
            // number for it.
            const std::int32_t about = stateInteger(state[4], kType);
            if (about > static_cast<std::int32_t>(WarningAbout::study)) {
                throw malformedState(kType);
            }
            w.about = static_cast<WarningAbout>(about);
            return w;
        });
}

// The figures' attributes. The table's rows live as long as the library, so the getters hold
// pointers to them.
template <class Bound, class Source, class SourceOf>
void defineFigures(py::class_<Bound>& cls,
                   const std::vector<edge::FigureAttribute<Source>>& attributes,
                   SourceOf sourceOf) {
    for (const edge::FigureAttribute<Source>& attribute : attributes) {
        const std::string doc = edge::wrapped(attribute.doc);
        cls.def_property_readonly(
            attribute.name.c_str(),
            [row = &attribute, sourceOf](const Bound& bound) {
                return attributeObject(*row, sourceOf(bound));
            },
            doc.c_str());
    }
}

// The compositions' attributes, read from what sourceOf gives.
template <class Bound, class Source, class SourceOf>
void defineCompositions(py::class_<Bound>& cls, std::span<const CompositionRow<Source>> rows,
                        SourceOf sourceOf) {
    for (const CompositionRow<Source>& row : rows) {
        const std::string doc = edge::wrapped(edge::compositionDoc(row.description));
        cls.def_property_readonly(
            std::string(row.name).c_str(),
            [read = row.read, sourceOf](const Bound& bound) {
                return toTuple(read(sourceOf(bound)));
            },
            doc.c_str());
    }
}

constexpr const char* kFiguresDoc =
    R"(The figures, a dict {name: value}: the default figures, then those the run
was asked for, each in the unit system units (one of unit_systems), named
for its unit, where that system converts its quantity, and as the method
gives it otherwise ("metric": oil_formation_volume_factor_rm3_sm3, ...,
stock_tank_oil_gravity). With both=True, every column of the tools' CSV
in their order instead: the figures, with units other than "field" those
that stand beside the converted ones, then each again converted. The
values are the attributes of those names. An unknown unit system raises
ValueError.)";

// The default figures by name, as a repr shows them.
template <class Source>
std::string defaultFigures(std::span<const Figure<Source>> figures, const Source& source) {
    std::string text;
    for (const Figure<Source>& figure : figures) {
        if (figure.defaultColumn) {
            text += std::string(figure.name) + "=";
            appendValue(text, figure.read(source), figure.kind, kPythonFormat);
            text += ", ";
        }
    }
    return text;
}

void defineStage(py::module_& m) {
    py::class_<BoundStage> cls(m, "Stage",
                               "One separator stage of a result: its flash and its gas. "
                               "Read-only; every float is the exact\nsingle the engine "
                               "computed, and each converted one the library's conversion in "
                               "double\nrounded to the nearest single. Pickles with every "
                               "bit.");
    defineFigures(cls, edge::stageFigureAttributes(),
                  [](const BoundStage& s) { return s.source(); });
    defineCompositions(cls, stageCompositions(),
                       [](const BoundStage& s) -> const StageResult& { return s.stage(); });
    cls.def(
        "figures",
        [](const BoundStage& s, std::string_view units, bool both) {
            return figureDict(stageFigureColumns(s.made, &unitSystemNamed(units)), s.source(),
                              both);
        },
        py::arg("units") = "field", py::kw_only(), py::arg("both") = false, kFiguresDoc);
    cls.def("__repr__", [](const BoundStage& s) {
        std::string text = "Stage(" + defaultFigures(stageFigures(), s.source());
        text.resize(text.size() - 2);
        return text + ")";
    });
    cls.def(
        "__eq__",
        [](const BoundStage& a, const BoundStage& b) {
            return sameBits(a.source(), b.source()) && a.made.asks == b.made.asks;
        },
        py::is_operator(), "Equal when every value holds the same bits.");
    definePickle(
        cls,
        [](const BoundStage& s) {
            StateWriter out;
            writeStageValues(out, s.source());
            return py::make_tuple(kStageLayout, stageNamesTuple(), wordsOf(s.made), out.bytes());
        },
        [](const py::tuple& state) { return stageFromState(state); });
    cls.attr("__hash__") = py::none();
}

void defineResult(py::module_& m) {
    py::class_<BoundResult> cls(
        m, "Result",
        "What run gives for a case: the five answers of the report, the stock tank oil and "
        "separator\ngas compositions, each stage, and the warnings. Read-only; every float is "
        "the exact single\nthe engine computed, and each converted one the library's "
        "conversion in double rounded to\nthe nearest single, as the batch and sweep tools "
        "write it. Pickles with every bit.");
    defineFigures(cls, edge::resultFigures(),
                  [](const BoundResult& r) -> const Evaluation& { return r.evaluation; });
    defineCompositions(cls, trainCompositions(),
                       [](const BoundResult& r) -> const TrainResult& { return r.train(); });
    cls.def_property_readonly(
        "stages",
        [](const py::object& self) {
            const auto& r = self.cast<const BoundResult&>();
            const std::size_t stages = r.train().stages.size();
            py::tuple tuple(stages);
            for (std::size_t i = 0; i < stages; ++i) {
                tuple[i] = py::cast(boundStage(self, r, i));
            }
            return tuple;
        },
        "Each stage's flash and gas, stage 1 first (tuple of Stage).");
    cls.def_property_readonly(
        "warnings", [](const BoundResult& r) { return toTuple(r.warnings); },
        "What a person should look at before trusting the figures (tuple of Warning): the "
        "reader's\nwarnings of the case, then suspicious input and results, then the figures'. "
        "A warning never\nchanges a result.");
    cls.def(
        "figures",
        [](const BoundResult& r, std::string_view units, bool both) {
            return figureDict(caseFigureColumns(r.made, &unitSystemNamed(units)), r.evaluation,
                              both);
        },
        py::arg("units") = "field", py::kw_only(), py::arg("both") = false, kFiguresDoc);
    cls.def("__repr__", [](const BoundResult& r) {
        return "Result(" + defaultFigures(caseFigures(), r.evaluation)
               + "stages=" + std::to_string(r.train().stages.size()) + ")";
    });
    cls.def(
        "__eq__",
        [](const BoundResult& a, const BoundResult& b) {
            return sameBits(a.evaluation, b.evaluation) && sameWarnings(a.warnings, b.warnings)
                   && a.made.asks == b.made.asks;
        },
        py::is_operator(), "Equal when every value holds the same bits and the warnings agree.");
    definePickle(
        cls,
        [](const BoundResult& r) {
            StateWriter out;
            writeResult(out, r);
            return py::make_tuple(kResultLayout, resultNamesTuple(), stageNamesTuple(),
                                  wordsOf(r.made), out.bytes(), warningsState(r.warnings));
        },
        [](const py::tuple& state) { return resultFromState(state); });
    cls.attr("__hash__") = py::none();
}

// ---------------------------------------------------------------------------------------------
// The studies: sweeps, grids and the optimiser, run by the library as sepflash-sweep runs them.

SweptQuantity sweptQuantityOf(std::string_view vary) {
    if (vary == "pressure") {
        return SweptQuantity::pressure;
    }
    if (vary == "temperature") {
        return SweptQuantity::temperature;
    }
    throw py::value_error("vary must be 'pressure' or 'temperature', not '" + std::string(vary)
                          + "'");
}

Objective objectiveOf(std::string_view objective) {
    if (objective == "api") {
        return Objective::highestGravity;
    }
    if (objective == "fvf") {
        return Objective::lowestFormationVolumeFactor;
    }
    throw py::value_error(
        "objective must be 'api' (the highest stock tank oil gravity) or 'fvf' "
        "(the lowest oil formation volume factor), not '"
        + std::string(objective) + "'");
}

// A value given in psia or deg F, rounded to single as a case's fields are.
std::optional<float> optionalSingle(const std::optional<GivenReal>& value, const char* what) {
    if (!value) {
        return std::nullopt;
    }
    return toSingle(realOf(value->value, what), what);
}

// The library judges stages and point counts against its own ranges; one beyond an int32_t is
// out of every one of them.
std::int32_t narrowed(std::optional<long long> value, const std::string& what) {
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max()) {
        throw py::value_error(what
                              + (value ? " " + std::to_string(*value) : " an integer that large")
                              + " is out of range");
    }
    return static_cast<std::int32_t>(*value);
}

// A stage of a grid: (stage, start, stop) or (stage, start, stop, points), start and stop None
// for the default range.
StageSweep stageSweepOf(py::handle given, const char* which) {
    const std::string what = std::string(which) + " stage";
    const bool sequence = py::isinstance<py::sequence>(given) && !py::isinstance<py::str>(given)
                          && !py::isinstance<py::bytes>(given);
    const std::size_t size = sequence ? py::len(given) : 0;
    if (size != 3 && size != 4) {
        throw py::type_error(what + " takes (stage, start, stop) or (stage, start, stop, points), "
                             + "not "
                             + (sequence ? std::to_string(size) + " items" : typeName(given)));
    }
    const auto items = py::reinterpret_borrow<py::sequence>(given);
    StageSweep stage;
    stage.stage = narrowed(integerOf(items[0], what + "'s stage"), "stage");
    auto end = [&](std::size_t i, const char* name) -> std::optional<float> {
        const py::object item = items[i];
        if (item.is_none()) {
            return std::nullopt;
        }
        return toSingle(realOf(item, what + "'s " + name), name);
    };
    stage.from = end(1, "start");
    stage.to = end(2, "stop");
    if (size == 4) {
        stage.points = narrowed(integerOf(items[3], what + "'s points"), "points");
    }
    return stage;
}

// Keeps every point, as sweepPoints does, and every so often lets the interpreter run its
// signal handlers, as run_many does: a handler that raises stops the sweep.
class PointKeeper : public SweepObserver {
public:
    struct Interrupted {};

    void takePoint(const SweepPoint& point) override {
        points.push_back(point);
        const auto now = std::chrono::steady_clock::now();
        if (now < nextCheck_) {
            return;
        }
        nextCheck_ = now + kSignalSlice;
        const py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) {
            throw Interrupted{};
        }
    }

    std::vector<SweepPoint> points;

private:
    std::chrono::steady_clock::time_point nextCheck_ = std::chrono::steady_clock::now();
};

// The points work out the figures wanted asks for, asked of the grid rather than by the
// request's, so that each keyword reaches the points the same way.
py::object runStudySweep(const BoundCase& bound, SweepRequest request, const Wanted& wanted,
                         const GivenInteger& jobs) {
    const unsigned threads = threadCount(jobs);
    // A copy, so that another Python thread may edit the case while this one sweeps it.
    const FluidCase fluid = bound.fluid;
    ResolvedSweep resolved;
    PointKeeper keeper;
    SweepSummary summary;
    Evaluation own;  // the case as entered, for the plot's legend and case_result
    bool interrupted = false;
    request.words = kPythonWords;
    {
        py::gil_scoped_release released;
        resolved = resolveSweep(fluid, request);
        if (resolved.grid) {
            resolved.grid->want(wanted);
            keeper.points.reserve(static_cast<std::size_t>(resolved.grid->pointCount()));
            SweepObserver* const observers[] = {&keeper};
            try {
                summary = runSweep(fluid, *resolved.grid, observers, threads);
                own = evaluate(fluid, wanted);
            } catch (const PointKeeper::Interrupted&) {
                interrupted = true;
            }
        }
    }
    if (interrupted) {
        // The handler's exception, still pending on this thread.
        throw py::error_already_set();
    }
    if (!resolved.grid) {
        throw py::value_error(resolved.error);
    }
    const std::size_t swept = request.stages.size();
    py::list points;
    for (SweepPoint& point : keeper.points) {
        py::tuple values(swept);
        for (std::size_t k = 0; k < swept; ++k) {
            values[k] = py::float_(static_cast<double>(point.pressure[k]));
        }
        py::object result = py::none();
        py::object error = py::none();
        if (point.fault()) {
            error = toPython(*point.fault());
        } else {
            result = py::cast(boundResult(std::move(point.evaluation), {}, wanted));
        }
        points.append(BoundSweepPoint{point.index, std::move(values), std::move(result),
                                      std::move(error), point.atCasePressure});
    }
    // What the plot needs beside the points: the ranges as resolved, the case's own values and
    // train, and the summary's optima, which are points of the list (in sweep order, a point's
    // index is its place).
    const SweepGrid& grid = *resolved.grid;
    py::tuple ranges(swept);
    py::tuple caseValues(swept);
    for (std::size_t k = 0; k < swept; ++k) {
        const PressureRange& range = grid.ranges()[k];
        ranges[k] = py::make_tuple(range.stage, static_cast<double>(range.from),
                                   static_cast<double>(range.to), range.points);
        caseValues[k] =
            py::float_(static_cast<double>(caseValueOf(fluid, range.stage, range.quantity)));
    }
    const auto pointOf = [&](const std::optional<SweepPoint>& optimum) -> py::object {
        return optimum ? py::object(points[static_cast<std::size_t>(optimum->index)]) : py::none();
    };
    py::object caseResult =
        own.error ? toPython(*own.error)
                  : py::cast(boundResult(std::move(own), bound.readerWarnings, wanted));
    return py::module_::import("sepflash._points")
        .attr("SweepPoints")(std::move(points), toTuple(summary.warnings),
                             quantityName(grid.quantity()), std::move(ranges),
                             std::move(caseValues), pointOf(summary.highestGravity),
                             pointOf(summary.lowestFormationVolumeFactor), std::move(caseResult));
}

// A single of a study's plot, as a SweepPoints holds it: a float.
float plotSingle(py::handle value, const char* what) {
    return toSingle(realOf(value, what), what);
}

// The optimum a SweepPoints names, as its plot marks it: the point's values and its figure.
std::optional<PlotMark> plotMark(py::handle item, float TrainResult::*figure) {
    if (item.is_none()) {
        return std::nullopt;
    }
    const auto& point = boundItem<BoundSweepPoint>(item, "SweepPoints");
    if (point.result.is_none()) {
        return std::nullopt;
    }
    PlotMark mark;
    for (std::size_t k = 0; k < kMaxSweptStages && k < point.stageValues.size(); ++k) {
        mark.values[k] = plotSingle(point.stageValues[k], "stage_values");
    }
    mark.figure = point.result.cast<const BoundResult&>().train().*figure;
    return mark;
}

// The plot of a SweepPoints: of a sweep or of a grid, as sepflash-sweep --svg draws it, from
// the points of the list and what the object carries of its study.
py::str studySvg(const py::object& points) {
    const py::tuple ranges = py::tuple(points.attr("ranges"));
    if (ranges.empty() || ranges.size() > kMaxSweptStages) {
        throw py::value_error(
            "these points carry no sweep or grid to plot: sweep and grid give points that do "
            "(points pickled by sepflash 1.5 do not)");
    }
    const SweptQuantity quantity =
        sweptQuantityOf(py::str(points.attr("vary")).cast<std::string>());
    std::vector<PressureRange> resolved;
    for (const py::handle given : ranges) {
        const py::tuple range(py::reinterpret_borrow<py::object>(given));
        if (range.size() != 4) {
            throw py::value_error("a range of SweepPoints is (stage, start, stop, points)");
        }
        resolved.push_back({.stage = narrowed(integerOf(range[0], "a range's stage"), "stage"),
                            .from = plotSingle(range[1], "a range's start"),
                            .to = plotSingle(range[2], "a range's stop"),
                            .points = narrowed(integerOf(range[3], "a range's points"), "points"),
                            .quantity = quantity});
    }
    const py::tuple caseValues = py::tuple(points.attr("case_values"));
    if (caseValues.size() != resolved.size()) {
        throw py::value_error("SweepPoints holds one case value for each range");
    }
    PlotOptima optima;
    optima.highestGravity =
        plotMark(points.attr("highest_gravity"), &TrainResult::stockTankOilGravity);
    optima.lowestFormationVolumeFactor =
        plotMark(points.attr("lowest_fvf"), &TrainResult::oilFormationVolumeFactor);
    const auto list = py::reinterpret_borrow<py::list>(points);
    std::string svg;
    if (resolved.size() == 1) {
        SweepPlotData data{.range = resolved[0],
                           .caseValue = plotSingle(caseValues[0], "case_values"),
                           .points = {},
                           .optima = optima};
        data.points.reserve(list.size());
        for (const py::handle item : list) {
            const auto& point = boundItem<BoundSweepPoint>(item, "SweepPoints");
            const float value = plotSingle(point.stageValues[0], "stage_values");
            data.points.push_back(
                point.result.is_none()
                    ? SweepPlotPoint{.value = value}
                    : sweepPlotPoint(value, point.result.cast<const BoundResult&>().train()));
        }
        const py::gil_scoped_release released;
        svg = sweepPlotSvg(data);
    } else {
        GridPlotData data = gridPlotData(SweepGrid(resolved));
        for (std::size_t k = 0; k < kMaxSweptStages; ++k) {
            data.caseValues[k] = plotSingle(caseValues[k], "case_values");
        }
        data.optima = optima;
        for (const py::handle item : list) {
            const auto& point = boundItem<BoundSweepPoint>(item, "SweepPoints");
            if (point.stageValues.size() != kMaxSweptStages) {
                throw py::value_error("a point of a grid has two stage values");
            }
            if (point.result.is_none()) {
                data.addFault({plotSingle(point.stageValues[0], "stage_values"),
                               plotSingle(point.stageValues[1], "stage_values")},
                              point.error.attr("code").cast<std::uint16_t>());
            } else {
                data.addComputed(
                    point.index,
                    point.result.cast<const BoundResult&>().train().stockTankOilGravity);
            }
        }
        const py::object caseResult = points.attr("case_result");
        if (py::isinstance<BoundResult>(caseResult)) {
            data.caseGravity = caseResult.cast<const BoundResult&>().train().stockTankOilGravity;
        } else if (!caseResult.is_none()) {
            // A FatalError: its message as a line of text says it, without the blank that ends
            // an arithmetic fault's.
            std::string message = py::str(caseResult.attr("message")).cast<std::string>();
            message.erase(message.find_last_not_of(' ') + 1);
            data.caseFault = std::move(message);
        }
        const py::gil_scoped_release released;
        svg = gridPlotSvg(data);
    }
    return toStr(svg);
}

SweepRequest sweepRequest(std::string_view vary, const std::optional<GivenReal>& maxTemperature) {
    SweepRequest request;
    request.vary = sweptQuantityOf(vary);
    request.maxTemperature = optionalSingle(maxTemperature, "max_temperature");
    return request;
}

// What the result of an optimum under a limit is made for: the figure the limit is on.
Wanted limitWanted(VaporPressureKind kind) {
    return Wanted().ask(kind == VaporPressureKind::vl4 ? "vl4" : "tvp");
}

py::object runOptimize(const BoundCase& bound, OptimizeRequest request, const GivenInteger& jobs) {
    request.words = kPythonWords;
    const unsigned threads = threadCount(jobs);
    const BoundCase fixed = bound;  // NOLINT(performance-unnecessary-copy-initialization)
    ResolvedPlan resolved;
    std::int32_t trains = 0;
    std::int32_t faults = 0;
    bool active = false;
    std::optional<BoundCase> found;
    std::optional<BoundResult> result;
    std::vector<Warning> doubts;
    std::string svg;
    {
        py::gil_scoped_release released;
        resolved = resolveOptimizePlan(fixed.fluid, request);
        if (resolved.error.empty()) {
            const OptimizePlan& plan = resolved.plan;
            // The one limited optimum of every front end; without a limit, the optimum.
            LimitedOptimum limited = optimizeUnderLimit(fixed.fluid, plan, threads);
            svg = optimumPlotSvg(
                optimumPlotData(fixed.fluid, plan, limited, evaluateTrain(fixed.fluid)));
            trains = limited.trains();
            faults = limited.faults();
            active = limited.active;
            doubts = std::move(limited.warnings);
            OptimumFound optimum = std::move(limited.limited);
            if (optimum.point) {
                // Its answers are the train the search ran, so run gives its very result, with
                // the case's own warnings that the search's point leaves out.
                found = BoundCase{caseOfOptimum(fixed.fluid, optimum), fixed.readerWarnings};
                result = runCase(
                    *found, plan.vaporPressure ? limitWanted(plan.vaporPressure->kind) : Wanted());
            }
        }
    }
    if (!resolved.error.empty()) {
        throw py::value_error(resolved.error);
    }
    py::object optimumCase = found ? py::cast(std::move(*found)) : py::none();
    py::object optimumResult = result ? py::cast(std::move(*result)) : py::none();
    return py::cast(BoundOptimum{std::move(optimumCase), std::move(optimumResult), trains, faults,
                                 active, toTuple(doubts), std::move(svg)});
}

// An item of a pickled state that must be None or an instance of a Python class.
py::object noneOr(py::handle item, py::handle type, const char* owner) {
    if (!item.is_none() && PyObject_IsInstance(item.ptr(), type.ptr()) != 1) {
        throw malformedState(owner);
    }
    return py::reinterpret_borrow<py::object>(item);
}

// An item that must be None or as boundItem takes it.
template <class T>
py::object noneOrBound(py::handle item, const char* owner) {
    if (!item.is_none()) {
        boundItem<T>(item, owner);
    }
    return py::reinterpret_borrow<py::object>(item);
}

bool stateFlag(py::handle item, const char* owner) {
    if (!py::isinstance<py::bool_>(item)) {
        throw malformedState(owner);
    }
    return item.cast<bool>();
}

void defineSweepPoint(py::module_& m) {
    py::class_<BoundSweepPoint> cls(
        m, "SweepPoint",
        "One point of a sweep or a grid, as sweep and grid give them in sweep order. Read-only; "
        "equal\nwhen every value is, results bit for bit. Pickles with every bit.");
    cls.def_readonly("index", &BoundSweepPoint::index,
                     "Its place in sweep order: in a grid, row * columns + column, the outer "
                     "stage's values\nbeing the rows.");
    cls.def_readonly("stage_values", &BoundSweepPoint::stageValues,
                     "The swept stages' values here [psia, or deg F sweeping temperatures], in "
                     "the order given:\none float for a sweep, two for a grid.");
    cls.def_readonly("result", &BoundSweepPoint::result,
                     "The Result of the train here, or None where it met a fault. Its warnings "
                     "are the point's\nown, the result's and the figures': not the case's as "
                     "entered, the same at every point.");
    cls.def_readonly("error", &BoundSweepPoint::error,
                     "The FatalError the train met here, or None.");
    cls.def_readonly("at_case_value", &BoundSweepPoint::atCaseValue,
                     "Every swept stage is at the case's own value.");
    cls.def("__repr__", [](const BoundSweepPoint& p) {
        return "SweepPoint(index=" + std::to_string(p.index)
               + ", stage_values=" + objectRepr(p.stageValues) + ", result=" + objectRepr(p.result)
               + ", error=" + objectRepr(p.error)
               + ", at_case_value=" + (p.atCaseValue ? "True" : "False") + ")";
    });
    cls.def(
        "__eq__",
        [](const BoundSweepPoint& a, const BoundSweepPoint& b) {
            return a.index == b.index && a.stageValues.equal(b.stageValues)
                   && a.result.equal(b.result) && a.error.equal(b.error)
                   && a.atCaseValue == b.atCaseValue;
        },
        py::is_operator(), "Equal when every value is, results bit for bit.");
    definePickle(
        cls,
        [](const BoundSweepPoint& p) {
            return py::make_tuple(p.index, p.stageValues, p.result, p.error, p.atCaseValue);
        },
        [](const py::tuple& state) {
            constexpr const char* kType = "SweepPoint";
            // A sweep's point has the value of its one stage, a grid's those of its two.
            if (state.size() != 5 || !py::isinstance<py::tuple>(state[1])
                || (py::len(state[1]) != 1 && py::len(state[1]) != 2)) {
                throw malformedState(kType);
            }
            for (const py::handle value : state[1]) {
                if (!py::isinstance<py::float_>(value)) {
                    throw malformedState(kType);
                }
            }
            return BoundSweepPoint{
                stateInteger(state[0], kType), py::reinterpret_borrow<py::tuple>(state[1]),
                noneOrBound<BoundResult>(state[2], kType),
                noneOr(state[3], py::handle(fatalErrorType), kType), stateFlag(state[4], kType)};
        });
    cls.attr("__hash__") = py::none();
}

void defineOptimum(py::module_& m) {
    py::class_<BoundOptimum> cls(m, "Optimum",
                                 "What optimize found. Read-only; equal when every value is, "
                                 "results bit for bit.\nPickles with every bit.");
    cls.def_readonly("case", &BoundOptimum::fluidCase,
                     "The case with the optimum's stage values (under max_tvp or max_vl4, its "
                     "last stage heated\nas the search found it), or None when no train of the "
                     "search could be computed, or none\nmet the limit.");
    cls.def_readonly("result", &BoundOptimum::result,
                     "run(case, tvp=max_tvp is not None, vl4=max_vl4 is not None) of that case, "
                     "warnings and\nall; None with case.");
    cls.def_readonly("trains", &BoundOptimum::trains,
                     "The trains the search ran, every heating step counted; under a limit, "
                     "those of the search\nwithout it and of the search under it.");
    cls.def_readonly("faults", &BoundOptimum::faults,
                     "The trains (and true vapour pressures) of the search that met a fault and "
                     "counted as worst.");
    cls.def_readonly("limit_active", &BoundOptimum::limitActive,
                     "The optimum without the limit (max_tvp or max_vl4) breaks it, so the limit "
                     "decides the\noptimum; False without one.");
    cls.def_readonly("warnings", &BoundOptimum::warnings,
                     "What makes the optimum doubtful (a stage at a bound of the search, stages "
                     "as close as they\nmay come, a result with a warning, an infeasible limit), "
                     "and the search's faults, as\nWarnings of the study (tuple).");
    cls.def("__repr__", [](const BoundOptimum& o) {
        return "Optimum(case=" + objectRepr(o.fluidCase) + ", result=" + objectRepr(o.result)
               + ", trains=" + std::to_string(o.trains) + ", faults=" + std::to_string(o.faults)
               + ", limit_active=" + (o.limitActive ? "True" : "False")
               + ", warnings=" + objectRepr(o.warnings) + ")";
    });
    const auto svgOf = [](const BoundOptimum& o) {
        if (o.svg.empty()) {
            throw py::value_error(
                "this Optimum holds no plot: optimize draws one, an Optimum pickled by sepflash "
                "1.5 has none");
        }
        return toStr(o.svg);
    };
    cls.def("svg", svgOf,
            "The optimum's plot as the text of an SVG document, 800 by 420: each stage's value "
            "in the\ncase and at the optimum, the stages the search varied shaded, under a limit "
            "the last\nstage's temperature where it was heated, and the objective's figure in "
            "the case and at\nthe optimum. Raises ValueError for an Optimum pickled by 1.5, "
            "which holds none.");
    cls.def(
        "_repr_svg_",
        [](const BoundOptimum& o) -> py::object {
            return o.svg.empty() ? py::none() : py::object(toStr(o.svg));
        },
        "The plot, for Jupyter; None where there is none.");
    cls.def(
        "__eq__",
        [](const BoundOptimum& a, const BoundOptimum& b) {
            return a.fluidCase.equal(b.fluidCase) && a.result.equal(b.result)
                   && a.trains == b.trains && a.faults == b.faults && a.limitActive == b.limitActive
                   && a.warnings.equal(b.warnings) && a.svg == b.svg;
        },
        py::is_operator(), "Equal when every value is, results bit for bit.");
    definePickle(
        cls,
        [](const BoundOptimum& o) {
            return py::make_tuple(o.fluidCase, o.result, o.trains, o.faults, o.limitActive,
                                  o.warnings, py::bytes(o.svg));
        },
        [](const py::tuple& state) {
            constexpr const char* kType = "Optimum";
            // 1.4's had no warnings, 1.5's no plot.
            if (state.size() < 5 || state.size() > 7) {
                throw malformedState(kType);
            }
            py::tuple warnings;
            if (state.size() >= 6) {
                if (!py::isinstance<py::tuple>(state[5])) {
                    throw malformedState(kType);
                }
                for (const py::handle item : state[5]) {
                    boundItem<Warning>(item, kType);
                }
                warnings = py::reinterpret_borrow<py::tuple>(state[5]);
            }
            std::string svg;
            if (state.size() == 7) {
                svg = bytesItem(state[6], kType);
            }
            return BoundOptimum{noneOrBound<BoundCase>(state[0], kType),
                                noneOrBound<BoundResult>(state[1], kType),
                                stateInteger(state[2], kType),
                                stateInteger(state[3], kType),
                                stateFlag(state[4], kType),
                                std::move(warnings),
                                std::move(svg)};
        });
    cls.attr("__hash__") = py::none();
}

void defineStudies(py::module_& m) {
    defineSweepPoint(m);
    defineOptimum(m);
    m.def("_study_svg", &studySvg, py::arg("points"),
          "The plot of a SweepPoints as SVG text: SweepPoints.svg() calls it.");

    defineWithFigures<const BoundCase&, const GivenInteger&, const std::optional<GivenReal>&,
                      const std::optional<GivenReal>&, const GivenInteger&, std::string_view,
                      const std::optional<GivenReal>&, const GivenInteger&>(
        m, "sweep",
        [](const BoundCase& bound, const GivenInteger& stage, const std::optional<GivenReal>& start,
           const std::optional<GivenReal>& stop, const GivenInteger& points, std::string_view vary,
           const std::optional<GivenReal>& maxTemperature, const GivenInteger& jobs,
           const Wanted& wanted) {
            SweepRequest request = sweepRequest(vary, maxTemperature);
            StageSweep swept;
            swept.stage = narrowed(integerOf(stage.value, "stage"), "stage");
            swept.from = optionalSingle(start, "start");
            swept.to = optionalSingle(stop, "stop");
            swept.points = narrowed(integerOf(points.value, "points"), "points");
            request.stages.push_back(swept);
            return runStudySweep(bound, request, wanted, jobs);
        },
        studyKeywords(),
        R"(Runs the case with one stage's pressure (vary="temperature": its
temperature, deg F) at each of points values evenly spaced from start to
stop, and returns a list of SweepPoint in that order: each point's
result the very bits sepflash-sweep gives, and run gives for the case
with that value, on any number of threads.

stage counts from 1. start and stop default as sepflash-sweep's --from
and --to: pressures from a quarter of the stage's own (kept above the
next stage's) to four times it; temperatures from the stage's own to
max_temperature (default 200 deg F). points is 2 to 100000. tvp, pb and
vl4 work out each point's true_vapor_pressure, bubble_point_pressure and
vapor_pressure_vl4, as for run.

The list is a SweepPoints, which also carries the sweep's doubts, its
ranges, its optima and the case's own result; its svg() is the plot
sepflash-sweep --svg draws of the same sweep, byte for byte.

A point whose train meets a fault holds its FatalError, never raised. A
request the case cannot take (a stage outside it, start not below stop,
...) raises ValueError saying why. jobs is the number of threads (0: one
per core; at most 1024). The interpreter lock is released while the
points run, and a signal whose handler raises, such as Ctrl-C's
KeyboardInterrupt, stops the sweep within a fraction of a second.)",
        py::arg("case"), py::arg("stage"), py::arg("start") = py::none(),
        py::arg("stop") = py::none(), py::arg("points") = kDefaultSweepPoints, py::kw_only(),
        py::arg("vary") = "pressure", py::arg("max_temperature") = py::none(), py::arg("jobs") = 0);

    defineWithFigures<const BoundCase&, const py::object&, const py::object&, std::string_view,
                      const std::optional<GivenReal>&, const GivenInteger&>(
        m, "grid",
        [](const BoundCase& bound, const py::object& outer, const py::object& inner,
           std::string_view vary, const std::optional<GivenReal>& maxTemperature,
           const GivenInteger& jobs, const Wanted& wanted) {
            SweepRequest request = sweepRequest(vary, maxTemperature);
            request.stages.push_back(stageSweepOf(outer, "the outer"));
            request.stages.push_back(stageSweepOf(inner, "the inner"));
            return runStudySweep(bound, request, wanted, jobs);
        },
        studyKeywords(),
        R"(Runs the case over a grid of two stages' values, as sweep does one's, and
returns a list of SweepPoint in sweep order: every value of the inner
stage for the first value of the outer, then for the next, and so on,
as sepflash-sweep --stage A --stage B runs them.

outer and inner are each (stage, start, stop) or (stage, start, stop,
points): start and stop None for the default range, points 41 when left
out. The grid holds at most 1000000 points. vary, max_temperature, jobs,
tvp, pb and vl4 are those of sweep; so are the errors, and the
SweepPoints, whose svg() is the tool's contour map of the grid.)",
        py::arg("case"), py::arg("outer"), py::arg("inner"), py::kw_only(),
        py::arg("vary") = "pressure", py::arg("max_temperature") = py::none(), py::arg("jobs") = 0);

    m.def(
        "optimize",
        [](const BoundCase& bound, const std::optional<GivenIntegers>& stages,
           std::string_view objective, const std::optional<GivenReal>& minimum,
           const std::optional<GivenReal>& maximum, std::string_view vary,
           const std::optional<GivenReal>& maxTvp, const std::optional<GivenReal>& maxVl4,
           const std::optional<GivenReal>& maxTemperature, const GivenInteger& jobs) {
            if (maxTvp && maxVl4) {
                throw py::value_error(
                    "max_tvp and max_vl4 each heat the last stage to meet their limit: give one "
                    "of them");
            }
            OptimizeRequest request;
            request.objective = objectiveOf(objective);
            request.vary = sweptQuantityOf(vary);
            if (stages) {
                for (const std::optional<long long>& stage : integersOf(stages->value, "stages")) {
                    request.stages.push_back(narrowed(stage, "stage"));
                }
            }
            request.lowest = optionalSingle(minimum, "minimum");
            request.highest = optionalSingle(maximum, "maximum");
            if (maxVl4) {
                request.maxTrueVaporPressure = optionalSingle(maxVl4, "max_vl4");
                request.vaporPressureKind = VaporPressureKind::vl4;
            } else {
                request.maxTrueVaporPressure = optionalSingle(maxTvp, "max_tvp");
            }
            request.maxTemperature = optionalSingle(maxTemperature, "max_temperature");
            return runOptimize(bound, request, jobs);
        },
        py::arg("case"), py::kw_only(), py::arg("stages") = py::none(),
        py::arg("objective") = "api", py::arg("minimum") = py::none(),
        py::arg("maximum") = py::none(), py::arg("vary") = "pressure",
        py::arg("max_tvp") = py::none(), py::arg("max_vl4") = py::none(),
        py::arg("max_temperature") = py::none(), py::arg("jobs") = 0,
        R"(Searches the separator pressures that give the highest stock tank oil
gravity (objective="api") or the lowest oil formation volume factor
("fvf"), as sepflash-sweep --optimize does, and returns an Optimum.

stages are the stages to vary, counted from 1 (None: every stage but the
last), each kept between minimum and maximum (default: the standard and
the reservoir pressure) and above the stage after it; the search works
on whole tenths of a psia. vary="temperature" searches the stages'
temperatures instead, on tenths of a deg F.

max_tvp [psia] keeps the stock tank oil's true vapour pressure at or
below it, heating the last stage from its own temperature as far as
max_temperature (default 200 deg F) where it must; the optimum's result
then holds its true_vapor_pressure. max_vl4 [psia] does the same for the
vapour pressure at V/L = 4, the result then holding vapor_pressure_vl4;
giving both raises ValueError.

A request the case cannot take raises ValueError saying why. The
optimum's case and result are None when no train of the search could be
computed, or none met the limit. jobs is the number of threads of the
coarse grid (0: one per core; at most 1024): the optimum is the same
whatever it is. The interpreter lock is released while the search runs.
The Optimum's svg() plots each stage's value in the case and at the
optimum beside the objective's figure in both.)");
}

// ---------------------------------------------------------------------------------------------
// The fit of the heptanes plus to separator tests, as sepflash-fit makes it.

constexpr int kFitLayout = 1;

bool sameBits(const FittedFigure& a, const FittedFigure& b) {
    return a.test == b.test && a.line == b.line && a.name == b.name
           && sameBits(a.measured, b.measured) && sameBits(a.weight, b.weight)
           && sameBits(a.before, b.before) && sameBits(a.after, b.after)
           && sameBits(a.residualBefore, b.residualBefore)
           && sameBits(a.residualAfter, b.residualAfter);
}

template <class Io, class Figure>
void fittedFigureFields(Io& io, Figure& f) {
    io(f.test);
    io(f.line);
    io(f.measured);
    io(f.weight);
    io(f.before);
    io(f.after);
    io(f.residualBefore);
    io(f.residualAfter);
}

template <class Io, class Fit>
void fitFields(Io& io, Fit& f) {
    io(f.objectiveBefore);
    io(f.objectiveAfter);
    io(f.candidates);
    io(f.trains);
    io(f.faults);
}

// A figure of the method's, None where it is NaN: not computed.
template <class Real>
py::object realOrNone(Real value) {
    if (std::isnan(value)) {
        return py::none();
    }
    return py::float_(static_cast<double>(value));
}

// The text of the tests: bytes, or a str empty or holding a line feed, is the text itself; an
// os.PathLike, or a str of one line naming a file that exists ("mytests.csv"), names the file,
// read whole, and where says so in a message. A str of one line that names no file is neither,
// and says so rather than being read as a header. The name is kept as Python decodes it: a
// path's bytes need not be UTF-8.
std::string testsText(const py::object& tests, py::str& where) {
    const py::module_ os = py::module_::import("os");
    const bool itself = py::isinstance<py::bytes>(tests)
                        || (py::isinstance<py::str>(tests)
                            && (tests.cast<std::string>().empty()
                                || tests.cast<std::string>().find('\n') != std::string::npos));
    if (itself) {
        return tests.cast<std::string>();
    }
    if (py::isinstance<py::str>(tests) && !os.attr("path").attr("isfile")(tests).cast<bool>()) {
        throw py::value_error(
            py::str("tests {!r} is neither the CSV text of separator tests (it holds no line "
                    "feed) nor the name of a file that exists")
                .format(tests)
                .cast<std::string>());
    }
    if (!py::isinstance<py::str>(tests) && !py::hasattr(tests, "__fspath__")) {
        throw py::type_error(
            "tests takes the CSV text (str or bytes) or the path of a file (os.PathLike), not "
            + typeName(tests));
    }
    const py::object path = os.attr("fspath")(tests);
    where = py::str("'{}', ").format(os.attr("fsdecode")(path));
    const py::object file = py::module_::import("io").attr("open")(path, "rb");
    py::object text;
    try {
        text = file.attr("read")();
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return text.cast<std::string>();
}

py::object runFit(const BoundCase& bound, const py::object& tests, const FitRequest& request,
                  const GivenInteger& jobs) {
    py::str where("");
    const std::string text = testsText(tests, where);
    const unsigned threads = threadCount(jobs);
    const BoundCase fixed = bound;  // NOLINT(performance-unnecessary-copy-initialization)
    ParsedTests parsed;
    FitResult result;
    {
        py::gil_scoped_release released;
        parsed = parseSeparatorTests(text);
        if (parsed.error.empty()) {
            result = fitHeptanesPlus(fixed.fluid, parsed.tests, request, threads);
        }
    }
    if (!parsed.error.empty()) {
        raiseValueError(where + toStr(parsed.error));
    }
    if (!result.error.empty()) {
        raiseValueError(toStr(result.error));
    }
    BoundFit fit;
    if (result.found) {
        fit.fittedCase = py::cast(BoundCase{result.fitted, fixed.readerWarnings});
    }
    fit.objectiveBefore = result.objectiveBefore;
    fit.objectiveAfter = result.objectiveAfter;
    fit.candidates = result.candidates;
    fit.trains = result.trains;
    fit.faults = result.faults;
    // The case's own, as sepflash-fit gives them, then the fit's.
    fit.warnings = textsOf(fixed.readerWarnings);
    for (Warning& warning : caseWarnings(fixed.fluid)) {
        fit.warnings.push_back(std::move(warning.text));
    }
    fit.warnings.insert(fit.warnings.end(), result.warnings.begin(), result.warnings.end());
    fit.figures = std::move(result.figures);
    return py::cast(std::move(fit));
}

// The shortest text of a single or of a double, or None where it is NaN.
std::string optionalText(float value) {
    return std::isnan(value) ? std::string("None") : shortest(value);
}

std::string optionalText(double value) {
    return std::isnan(value) ? std::string("None") : objectRepr(py::float_(value));
}

std::string fitFigureRepr(const FittedFigure& f) {
    const auto optional = [](auto value) { return optionalText(value); };
    return "FitFigure(test=" + std::to_string(f.test)
           + ", line=" + (f.line > 0 ? std::to_string(f.line) : std::string("None"))
           + ", figure=" + objectRepr(toStr(f.name)) + ", weight=" + shortest(f.weight)
           + ", measured=" + shortest(f.measured) + ", before=" + optional(f.before)
           + ", after=" + optional(f.after) + ", residual_before=" + optional(f.residualBefore)
           + ", residual_after=" + optional(f.residualAfter) + ")";
}

void defineFitFigure(py::module_& m) {
    py::class_<FittedFigure> cls(
        m, "FitFigure",
        "One measured figure of one test with the method's before and after the fit: a row of "
        "the CSV of\nsepflash-fit --csv, its attributes named as its columns. Read-only; equal "
        "when every value\nholds the same bits. Pickles with every bit.");
    cls.def_readonly("test", &FittedFigure::test,
                     "The test's place among those given, counted from 1.");
    cls.def_property_readonly(
        "line",
        [](const FittedFigure& f) {
            return f.line > 0 ? py::object(py::int_(f.line)) : py::none();
        },
        "The test's line in the tests' text, counted from 1 (the header is line 1).");
    cls.def_property_readonly(
        "figure", [](const FittedFigure& f) { return toStr(f.name); },
        "The figure's column in the tests: \"gas_oil_ratio\", \"stage_1_gas_oil_ratio\", ...");
    cls.def_property_readonly(
        "weight", [](const FittedFigure& f) { return static_cast<double>(f.weight); },
        "Its weight, which multiplies its squared residual (above 0: a figure of weight 0 is "
        "left out).");
    cls.def_property_readonly(
        "measured", [](const FittedFigure& f) { return static_cast<double>(f.measured); },
        "The measured value, the single the reader makes of its text.");
    cls.def_property_readonly(
        "before", [](const FittedFigure& f) { return realOrNone(f.before); },
        "The method's figure with the case's own heptanes plus; None where the test's train met "
        "a fault.");
    cls.def_property_readonly(
        "after", [](const FittedFigure& f) { return realOrNone(f.after); },
        "The method's figure with the fitted heptanes plus; None where nothing was fitted.");
    cls.def_property_readonly(
        "residual_before", [](const FittedFigure& f) { return realOrNone(f.residualBefore); },
        "(before - measured) / measured, in double from the singles; None with before.");
    cls.def_property_readonly(
        "residual_after", [](const FittedFigure& f) { return realOrNone(f.residualAfter); },
        "(after - measured) / measured, in double from the singles; None with after.");
    cls.def("__repr__", &fitFigureRepr);
    cls.def(
        "__eq__", [](const FittedFigure& a, const FittedFigure& b) { return sameBits(a, b); },
        py::is_operator(), "Equal when every value holds the same bits.");
    definePickle(
        cls,
        [](const FittedFigure& f) {
            StateWriter out;
            fittedFigureFields(out, f);
            return py::make_tuple(kFitLayout, out.bytes(), py::bytes(f.name));
        },
        [](const py::tuple& state) {
            constexpr const char* kType = "FitFigure";
            StateReader in(stateBytes(state, 3, kType, kFitLayout).bytes, kType);
            if (!py::isinstance<py::bytes>(state[2])) {
                throw malformedState(kType);
            }
            FittedFigure f;
            fittedFigureFields(in, f);
            in.finish();
            f.name = state[2].cast<std::string>();
            return f;
        });
    cls.attr("__hash__") = py::none();
}

// A field of the fitted case; NaN when nothing was fitted.
float fittedValue(const BoundFit& f, float FluidCase::*field) {
    return f.fittedCase.is_none() ? std::numeric_limits<float>::quiet_NaN()
                                  : f.fittedCase.cast<const BoundCase&>().fluid.*field;
}

void defineFit(py::module_& m) {
    defineFitFigure(m);

    py::class_<BoundFit> cls(m, "Fit",
                             "What fit found. Read-only; equal when every value is, floats bit "
                             "for bit. Pickles with\nevery bit.");
    cls.def_readonly("case", &BoundFit::fittedCase,
                     "The case with the fitted heptanes plus, whose trains with each test's "
                     "stages give the\nfigures' after, bit for bit; None when no candidate of "
                     "the search had every test's train\ncomputed.");
    const auto plusValue = [](float FluidCase::*field) {
        return [field](const BoundFit& f) { return realOrNone(fittedValue(f, field)); };
    };
    cls.def_property_readonly(
        "molecular_weight", plusValue(&FluidCase::plusMolecularWeight),
        "The fitted heptanes-plus molecular weight [lb/lb-mole], a whole tenth; None with case.");
    cls.def_property_readonly("specific_gravity", plusValue(&FluidCase::plusSpecificGravity),
                              "The heptanes-plus specific gravity (water = 1): with sg=True the "
                              "fitted, a whole\nthousandth, else the case's own; None with case.");
    cls.def_property_readonly(
        "objective_before", [](const BoundFit& f) { return f.objectiveBefore; },
        "The objective with the case's own heptanes plus: the weighted sum of the squared "
        "relative\nresiduals; infinity where some test's train met a fault.");
    cls.def_property_readonly(
        "objective_after", [](const BoundFit& f) { return realOrNone(f.objectiveAfter); },
        "The objective with the fitted heptanes plus; None with case.");
    cls.def_readonly("candidates", &BoundFit::candidates, "The heptanes plus the search tried.");
    cls.def_readonly("trains", &BoundFit::trains,
                     "The trains run: one per test for each candidate and for the case's own.");
    cls.def_readonly("faults", &BoundFit::faults,
                     "The trains of the search that met a fault and counted as worst.");
    cls.def_property_readonly(
        "warnings", [](const BoundFit& f) { return toTuple(f.warnings); },
        "What makes the fit doubtful (tuple of str): the case's reader warnings and those of the "
        "case\nas entered, as for run, then the fit's: a value at a bound of the search, a "
        "molecular weight\nmoved by more than a tenth, a test whose train met a fault before "
        "the fit or warns after it.");
    cls.def_property_readonly(
        "figures",
        [](const BoundFit& f) {
            py::tuple tuple(f.figures.size());
            for (std::size_t i = 0; i < f.figures.size(); ++i) {
                tuple[i] = py::cast(f.figures[i]);
            }
            return tuple;
        },
        "Every measured figure of weight above 0 (tuple of FitFigure), test by test in the "
        "order given,\neach test's in the order of the batch's columns and then its stages'.");
    cls.def("__repr__", [](const BoundFit& f) {
        return "Fit(molecular_weight="
               + optionalText(fittedValue(f, &FluidCase::plusMolecularWeight))
               + ", specific_gravity="
               + optionalText(fittedValue(f, &FluidCase::plusSpecificGravity))
               + ", objective_before=" + optionalText(f.objectiveBefore)
               + ", objective_after=" + optionalText(f.objectiveAfter)
               + ", figures=" + std::to_string(f.figures.size()) + ")";
    });
    cls.def(
        "__eq__",
        [](const BoundFit& a, const BoundFit& b) {
            return a.fittedCase.equal(b.fittedCase)
                   && sameBits(a.objectiveBefore, b.objectiveBefore)
                   && sameBits(a.objectiveAfter, b.objectiveAfter) && a.candidates == b.candidates
                   && a.trains == b.trains && a.faults == b.faults && a.warnings == b.warnings
                   && std::equal(
                       a.figures.begin(), a.figures.end(), b.figures.begin(), b.figures.end(),
                       [](const FittedFigure& x, const FittedFigure& y) { return sameBits(x, y); });
        },
        py::is_operator(), "Equal when every value is, floats bit for bit.");
    definePickle(
        cls,
        [](const BoundFit& f) {
            StateWriter out;
            fitFields(out, f);
            py::tuple figures(f.figures.size());
            for (std::size_t i = 0; i < f.figures.size(); ++i) {
                figures[i] = py::cast(f.figures[i]);
            }
            return py::make_tuple(kFitLayout, out.bytes(), warningBytes(f.warnings), f.fittedCase,
                                  figures);
        },
        [](const py::tuple& state) {
            constexpr const char* kType = "Fit";
            StateReader in(stateBytes(state, 5, kType, kFitLayout).bytes, kType);
            BoundFit f;
            fitFields(in, f);
            in.finish();
            f.warnings = textsOf(stateWarnings(state[2], kType, true));
            f.fittedCase = noneOrBound<BoundCase>(state[3], kType);
            if (!py::isinstance<py::tuple>(state[4])) {
                throw malformedState(kType);
            }
            for (const py::handle figure : state[4]) {
                f.figures.push_back(boundItem<FittedFigure>(figure, kType));
            }
            return f;
        });
    cls.attr("__hash__") = py::none();

    m.def(
        "fit",
        [](const BoundCase& bound, const py::object& tests, bool sg,
           const std::optional<GivenReal>& mwMin, const std::optional<GivenReal>& mwMax,
           const std::optional<GivenReal>& sgMin, const std::optional<GivenReal>& sgMax,
           const GivenInteger& jobs) {
            FitRequest request;
            request.fitSpecificGravity = sg;
            request.mwMin = optionalSingle(mwMin, "mw_min");
            request.mwMax = optionalSingle(mwMax, "mw_max");
            request.sgMin = optionalSingle(sgMin, "sg_min");
            request.sgMax = optionalSingle(sgMax, "sg_max");
            return runFit(bound, tests, request, jobs);
        },
        py::arg("case"), py::arg("tests"), py::kw_only(), py::arg("sg") = false,
        py::arg("mw_min") = py::none(), py::arg("mw_max") = py::none(),
        py::arg("sg_min") = py::none(), py::arg("sg_max") = py::none(), py::arg("jobs") = 0,
        R"(Fits the case's heptanes-plus molecular weight, and with sg=True its
specific gravity, to measured separator tests of the fluid, as
sepflash-fit does, and returns a Fit: the values, on whole tenths of a
lb/lb-mole and whole thousandths, whose figures have the least weighted
sum of squared relative residuals.

tests is the tests file of sepflash-fit: its CSV text as bytes or a str
holding a line feed, or the file's name as an os.PathLike (a pathlib.Path)
or a str of one line, which is read. A header names the columns, one row per test:
stage_N_pressure and stage_N_temperature (psia, deg F), and any of the
measured figures oil_formation_volume_factor, stock_tank_oil_gravity,
gas_oil_ratio, separator_gas_gravity and stage_N_gas_oil_ratio (empty:
not measured), each with an optional weight_NAME (default 1). Each
test's train is the case with the test's stages.

mw_min and mw_max bound the search (default: half and twice the case's
molecular weight); sg_min and sg_max the gravity's, with sg=True only
(default 0.6 to 1.2). A malformed tests file raises ValueError with the
message of sepflash-fit, the file's name (for a path), the line and the
column, bytes of the file that are not UTF-8 showing as U+FFFD; so does
a request the case cannot take. A file that cannot be read raises
OSError. jobs is the number of threads of the
coarse grid (0: one per core; at most 1024): the fit is the same
whatever it is. The interpreter lock is released while the fit runs.)");
}

// The schema's rows as Python sees them, for a program that lays out a table or a form of
// them: named tuples of the package's.
py::object namedTuple(const char* name, const std::vector<const char*>& fields, const char* doc) {
    py::list names;
    for (const char* field : fields) {
        names.append(field);
    }
    py::object type = py::module_::import("collections").attr("namedtuple")(name, names);
    type.attr("__module__") = "sepflash";
    type.attr("__doc__") = doc;
    return type;
}

py::str text(std::string_view view) {
    return {view.data(), view.size()};
}

py::object wordOrNone(std::string_view view) {
    return view.empty() ? py::object(py::none()) : py::object(text(view));
}

template <class Source, class Composed>
void addFigureRows(py::list& rows, const py::object& type, const char* owner,
                   std::span<const Figure<Source>> figures,
                   std::span<const CompositionRow<Composed>> compositions) {
    for (const Figure<Source>& figure : figures) {
        rows.append(type(text(figure.name), owner, text(kindName(figure.kind)), text(figure.label),
                         text(fieldUnits().unit(figure.quantity)), figure.decimals,
                         wordOrNone(figure.option), figure.mayBeAbsent, text(figure.description),
                         text(figure.heading), figure.defaultColumn));
    }
    for (const auto& composition : compositions) {
        rows.append(type(text(composition.name), owner, "composition", py::none(), py::none(),
                         py::none(), py::none(), false, text(composition.description), py::none(),
                         false));
    }
}

// ---------------------------------------------------------------------------------------------
// Frames: many cases in columns and their figures in columns, for pandas. The rows are cut into
// chunks run on every core; each worker writes its rows' figures straight into the output's
// arrays, at the rows' own places, and keeps aside only the text of the few rows that have any
// (a warning, a fault), which the calling thread makes into Python strings once every row has
// run. So no Python object is made for a row's figures, and the calling thread runs no case.

// The rows a worker takes at once: many hundreds of microseconds of work, so that the threads
// meet seldom, and enough chunks for every thread of a partition of a few thousand rows.
constexpr std::size_t kMostRowsInAChunk = 64;

// The text columns' cells of one row, held only for a row that has some.
struct RowText {
    std::size_t row = 0;
    std::string message;
    std::string warnings;
    std::string codes;
    std::string errorText;
};

// What a chunk hands back: its text rows, and its stage rows, whose places in the stage output
// are known only once the chunks before it are counted.
struct FrameChunk {
    std::vector<RowText> texts;
    std::vector<std::size_t> stageRows;  // the case row of each stage row
    std::vector<double> stageValues;     // a stage row's columns after another's
};

// A column of the output: its name and what pandas makes of it.
enum class CellKind : std::uint8_t { real, integer, flag, nullableInteger, text };

CellKind cellKind(FigureKind kind) {
    switch (kind) {
        case FigureKind::count:
            return CellKind::integer;
        case FigureKind::flag:
            return CellKind::flag;
        case FigureKind::real:
            break;
    }
    return CellKind::real;
}

// A figure column's value as the batch's CSV writes it and pandas reads it back: the single
// itself, a converted figure the single nearest its conversion.
template <class Source>
double cellValue(const FigureColumn<Figure<Source>>& column, const Source& source) {
    const double value = columnValue(column, source);
    return column.units == nullptr ? value : static_cast<double>(static_cast<float>(value));
}

template <class Row>
std::vector<const FigureColumn<Row>*> allColumns(const FigureColumns<Row>& columns) {
    std::vector<const FigureColumn<Row>*> all;
    for (const auto* part : {&columns.defaults, &columns.extras, &columns.converted}) {
        for (const FigureColumn<Row>& column : *part) {
            all.push_back(&column);
        }
    }
    return all;
}

// A text cell as pandas reads the batch's CSV: NaN where the cell is empty.
py::object textCell(const std::string& text, const py::object& empty) {
    if (text.empty()) {
        return empty;
    }
    const std::string valid = validUtf8Text(text);
    return py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(valid.data(), static_cast<Py_ssize_t>(valid.size()), "replace"));
}

// One run of many rows, its output arrays made before the workers start and filled by them.
class FrameRun {
public:
    FrameRun(std::size_t rows, const Wanted& wanted, const UnitSystem* units, bool stages)
        : rows_(rows),
          wanted_(wanted),
          caseColumns_(caseFigureColumns(wanted, units)),
          stageColumns_(stageFigureColumns(wanted, units)),
          stages_(stages),
          ok_(static_cast<py::ssize_t>(rows)),
          code_(static_cast<py::ssize_t>(rows)),
          codeAbsent_(static_cast<py::ssize_t>(rows)),
          errorLine_(static_cast<py::ssize_t>(rows)),
          errorLineAbsent_(static_cast<py::ssize_t>(rows)) {
        for (const FigureColumn<CaseFigure>* column : allColumns(caseColumns_)) {
            figureArrays_.emplace_back(static_cast<py::ssize_t>(rows));
            figureColumns_.push_back(column);
        }
        for (py::array_t<double>& array : figureArrays_) {
            figureData_.push_back(array.mutable_data());
        }
        stageFigureColumns_ = allColumns(stageColumns_);
        okData_ = ok_.mutable_data();
        codeData_ = code_.mutable_data();
        codeAbsentData_ = codeAbsent_.mutable_data();
        errorLineData_ = errorLine_.mutable_data();
        errorLineAbsentData_ = errorLineAbsent_.mutable_data();
    }

    const Wanted& wanted() const { return wanted_; }

    // Records row's outcome, on a worker: only its own places of the arrays are written.
    void record(std::size_t row, const Evaluation& evaluation, bool ok, std::string message,
                FrameChunk& chunk) const {
        okData_[row] = ok;
        const std::optional<FatalError>& error = evaluation.error;
        codeData_[row] = error ? error->code() : 0;
        codeAbsentData_[row] = !error;
        const std::int32_t line = error ? error->answerLine() : 0;
        errorLineData_[row] = line;
        errorLineAbsentData_[row] = line <= 0;
        if (error) {
            message = error->messageText();
        }
        for (std::size_t k = 0; k < figureColumns_.size(); ++k) {
            figureData_[k][row] = ok ? cellValue(*figureColumns_[k], evaluation)
                                     : std::numeric_limits<double>::quiet_NaN();
        }
        if (!message.empty() || !evaluation.warnings.empty() || line > 0) {
            RowText text{row, std::move(message), {}, {}, {}};
            for (const Warning& warning : evaluation.warnings) {
                if (!text.warnings.empty()) {
                    text.warnings += '\n';
                    text.codes += '\n';
                }
                text.warnings += warning.text;
                text.codes += warning.code;
            }
            if (line > 0) {
                text.errorText = error->answerText();
            }
            chunk.texts.push_back(std::move(text));
        }
        if (stages_ && ok) {
            for (std::size_t s = 0; s < evaluation.result.stages.size(); ++s) {
                const EvaluatedStage stage{&evaluation, s};
                chunk.stageRows.push_back(row);
                for (const FigureColumn<StageFigure>* column : stageFigureColumns_) {
                    chunk.stageValues.push_back(cellValue(*column, stage));
                }
            }
        }
    }

    // Takes a chunk's rest, on the calling thread, in the chunks' order.
    void take(FrameChunk&& chunk) {
        std::move(chunk.texts.begin(), chunk.texts.end(), std::back_inserter(texts_));
        stageRows_.insert(stageRows_.end(), chunk.stageRows.begin(), chunk.stageRows.end());
        stageValues_.insert(stageValues_.end(), chunk.stageValues.begin(), chunk.stageValues.end());
    }

    // The columns as (name, values, kind) in the batch's order but its case, under the
    // interpreter lock: a nullable integer column as (values, absent), a text column as a list.
    py::list caseOutput() const {
        py::list out;
        const py::object empty = py::float_(std::numeric_limits<double>::quiet_NaN());
        const auto textColumn = [&](std::string RowText::*part) {
            py::list cells(static_cast<py::ssize_t>(rows_));
            for (std::size_t i = 0; i < rows_; ++i) {
                cells[i] = empty;
            }
            for (const RowText& text : texts_) {
                cells[text.row] = textCell(text.*part, empty);
            }
            return cells;
        };
        const auto add = [&](std::string_view name, const py::object& values, CellKind kind) {
            out.append(
                py::make_tuple(py::str(name.data(), name.size()), values, static_cast<int>(kind)));
        };
        const py::str ok("ok");
        const py::str error("error");
        py::list status(static_cast<py::ssize_t>(rows_));
        for (std::size_t i = 0; i < rows_; ++i) {
            status[i] = okData_[i] ? ok : error;
        }
        add("status", status, CellKind::text);
        add("code", py::make_tuple(code_, codeAbsent_), CellKind::nullableInteger);
        add("message", textColumn(&RowText::message), CellKind::text);
        std::size_t k = 0;
        const auto addFigures = [&](std::size_t count) {
            for (std::size_t end = k + count; k < end; ++k) {
                add(figureColumns_[k]->name, figureArrays_[k], CellKind::real);
            }
        };
        addFigures(caseColumns_.defaults.size());
        add("warnings", textColumn(&RowText::warnings), CellKind::text);
        add("error_line", py::make_tuple(errorLine_, errorLineAbsent_), CellKind::nullableInteger);
        add("error_text", textColumn(&RowText::errorText), CellKind::text);
        addFigures(caseColumns_.extras.size() + caseColumns_.converted.size());
        add("warning_codes", textColumn(&RowText::codes), CellKind::text);
        return out;
    }

    // The stages' columns, after the case row of each ("row") and the stage's number.
    py::list stageOutput() const {
        py::list out;
        const std::size_t count = stageRows_.size();
        const std::size_t width = stageFigureColumns_.size();
        py::array_t<std::int64_t> row(static_cast<py::ssize_t>(count));
        py::array_t<std::int64_t> stage(static_cast<py::ssize_t>(count));
        std::int64_t* rowData = row.mutable_data();
        std::int64_t* stageData = stage.mutable_data();
        for (std::size_t i = 0; i < count; ++i) {
            rowData[i] = static_cast<std::int64_t>(stageRows_[i]);
            stageData[i] = i > 0 && stageRows_[i - 1] == stageRows_[i] ? stageData[i - 1] + 1 : 1;
        }
        out.append(py::make_tuple("row", row, static_cast<int>(CellKind::integer)));
        out.append(py::make_tuple("stage", stage, static_cast<int>(CellKind::integer)));
        for (std::size_t k = 0; k < width; ++k) {
            const FigureColumn<StageFigure>& column = *stageFigureColumns_[k];
            const CellKind kind =
                column.units == nullptr ? cellKind(column.figure->kind) : CellKind::real;
            py::object values;
            const auto fill = [&]<class T>(T /*type*/) {
                py::array_t<T> array(static_cast<py::ssize_t>(count));
                T* data = array.mutable_data();
                for (std::size_t i = 0; i < count; ++i) {
                    data[i] = static_cast<T>(stageValues_[(i * width) + k]);
                }
                values = array;
            };
            if (kind == CellKind::integer) {
                fill(std::int64_t{});
            } else if (kind == CellKind::flag) {
                fill(bool{});
            } else {
                fill(double{});
            }
            out.append(py::make_tuple(py::str(column.name), values, static_cast<int>(kind)));
        }
        return out;
    }

private:
    std::size_t rows_;
    Wanted wanted_;
    FigureColumns<CaseFigure> caseColumns_;
    FigureColumns<StageFigure> stageColumns_;
    bool stages_;
    std::vector<const FigureColumn<CaseFigure>*> figureColumns_;
    std::vector<const FigureColumn<StageFigure>*> stageFigureColumns_;
    std::vector<py::array_t<double>> figureArrays_;
    std::vector<double*> figureData_;
    py::array_t<bool> ok_;
    py::array_t<std::int64_t> code_;
    py::array_t<bool> codeAbsent_;
    py::array_t<std::int64_t> errorLine_;
    py::array_t<bool> errorLineAbsent_;
    bool* okData_ = nullptr;
    std::int64_t* codeData_ = nullptr;
    bool* codeAbsentData_ = nullptr;
    std::int64_t* errorLineData_ = nullptr;
    bool* errorLineAbsentData_ = nullptr;
    std::vector<RowText> texts_;
    std::vector<std::size_t> stageRows_;
    std::vector<double> stageValues_;
};

// Runs rows 0 to count - 1 on jobs threads, recordRow(row, chunk) recording each on a worker;
// the interpreter lock is let go meanwhile, and taken back every kStopPollInterval to let the
// interpreter run its signal handlers: one that raises ends the call with its exception.
template <class RecordRow>
void runRows(FrameRun& run, std::size_t count, unsigned jobs, const RecordRow& recordRow) {
    const std::size_t chunkRows =
        std::clamp<std::size_t>(count / (4 * std::size_t{jobs}), 1, kMostRowsInAChunk);
    const std::size_t chunks = (count + chunkRows - 1) / chunkRows;
    const auto produce = [&](std::size_t c) {
        FrameChunk chunk;
        const std::size_t end = std::min(count, (c + 1) * chunkRows);
        for (std::size_t row = c * chunkRows; row < end; ++row) {
            recordRow(row, chunk);
        }
        return chunk;
    };
    const auto stopRequested = [] {
        const py::gil_scoped_acquire held;
        return PyErr_CheckSignals() != 0;
    };
    bool finished = false;
    {
        const py::gil_scoped_release released;
        finished = runChunksInOrder(
            {.chunkCount = chunks, .jobs = jobs}, [](std::size_t c) { return c; }, produce,
            [&](FrameChunk&& chunk) { run.take(std::move(chunk)); }, stopRequested);
    }
    if (!finished) {
        throw py::error_already_set();
    }
}

// A frame's columns as the module receives them: one per field of the case, in the fields'
// order, nullptr for a stage's column the frame leaves out (no row has that stage), and the
// cells the caller found unusable, by row and field, with why ("methane: 'abc' is not a
// number"). Such a cell costs its row only where the row uses it.
struct FrameInput {
    std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> arrays;
    std::vector<const double*> fields;
    std::size_t rows = 0;
    std::unordered_map<std::size_t, std::string> refused;  // by row * fields + field

    const std::string* refusal(std::size_t row, std::size_t field) const {
        const auto found = refused.find((row * fields.size()) + field);
        return found == refused.end() ? nullptr : &found->second;
    }
};

FrameInput frameInput(const py::list& columns, std::size_t rows, const py::dict& refused) {
    const std::span<const CaseField> fields = caseFields();
    if (columns.size() != fields.size()) {
        throw py::value_error("a frame's columns are the case's " + std::to_string(fields.size())
                              + " fields");
    }
    FrameInput in;
    in.rows = rows;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (columns[i].is_none()) {
            in.fields.push_back(nullptr);
            continue;
        }
        auto array =
            columns[i].cast<py::array_t<double, py::array::c_style | py::array::forcecast>>();
        if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows) {
            throw py::value_error(std::string(fields[i].name) + ": a column of "
                                  + std::to_string(rows) + " rows is wanted");
        }
        in.fields.push_back(array.data());
        in.arrays.push_back(std::move(array));
    }
    for (const auto& [cell, why] : refused) {
        const auto [row, field] = cell.cast<std::pair<std::size_t, std::size_t>>();
        if (row >= rows || field >= fields.size()) {
            throw py::value_error("a refused cell lies outside the frame");
        }
        in.refused.emplace((row * fields.size()) + field, why.cast<std::string>());
    }
    return in;
}

// A cell's value as the tools' messages quote a number: its shortest text.
std::string doubleText(double value) {
    std::string text;
    appendShortestText(text, value);
    return text;
}

// The case a frame's row holds, as answers of those values would give it; or why it holds none.
// The stage count comes first, since it says which stages' cells the row uses: those of the
// stages past it may hold anything, an empty cell (NaN) most often.
std::string caseOfRow(const FrameInput& in, std::size_t row, FluidCase& fluid) {
    const std::span<const CaseField> fields = caseFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CaseField& field = fields[i];
        if (field.kind != FigureKind::count) {
            continue;
        }
        if (const std::string* refusal = in.refusal(row, i)) {
            return *refusal;
        }
        const double value = in.fields[i][row];
        if (std::isnan(value)) {
            return std::string(field.name) + " has no value";
        }
        // What the reader takes: a whole number of 32 bits up to the limit. One below 1 is a
        // case, whose train then meets its fault as the program's does.
        if (value != std::floor(value) || value < std::numeric_limits<std::int32_t>::min()
            || value > kMaxStages) {
            return std::string(field.name) + " must be a whole number no greater than "
                   + std::to_string(kMaxStages) + ", not " + doubleText(value);
        }
        field.write(fluid, value);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CaseField& field = fields[i];
        if (field.kind == FigureKind::count || !field.heldBy(fluid)) {
            continue;
        }
        if (in.fields[i] == nullptr) {
            return std::string(field.name) + " has no column";
        }
        if (const std::string* refusal = in.refusal(row, i)) {
            return *refusal;
        }
        const double value = in.fields[i][row];
        std::string why;
        if (std::isnan(value)) {
            return std::string(field.name) + " has no value";
        }
        if (!std::isfinite(value)) {
            why = " is not a finite real";
        } else if (std::fabs(value) > kLargestAnswerMagnitude) {
            why = " is beyond the range of a single-precision answer";
        }
        if (!why.empty()) {
            return std::string(field.name) + ": " + doubleText(value) + why;
        }
        // Rounded once to single and flushed below the smallest normal, as the reader does.
        const auto single = static_cast<float>(value);
        field.write(fluid, std::fabs(single) < FLT_MIN ? 0.0 : static_cast<double>(single));
    }
    return {};
}

Wanted wantedOfWords(const std::vector<std::string>& words) {
    Wanted wanted;
    for (const std::string& word : words) {
        wanted.ask(word);
    }
    return wanted;
}

void defineFrames(py::module_& m) {
    // The rows of a frame's columns run as cases; the stages' columns instead with stages.
    m.def(
        "_run_columns",
        [](const py::list& columns, std::size_t rows, const py::dict& refused,
           const std::vector<std::string>& words, std::string_view units, const GivenInteger& jobs,
           bool stages) {
            const FrameInput in = frameInput(columns, rows, refused);
            Wanted wanted = wantedOfWords(words);
            if (stages) {
                wanted.ask("stage_figures");
            }
            FrameRun run(rows, wanted, &unitSystemNamed(units), stages);
            runRows(run, rows, threadCount(jobs, rows), [&](std::size_t row, FrameChunk& chunk) {
                Evaluation evaluation;
                FluidCase fluid;
                std::string problem = caseOfRow(in, row, fluid);
                if (problem.empty()) {
                    evaluation = evaluate(fluid, run.wanted());
                }
                const bool ok = problem.empty() && !evaluation.error;
                run.record(row, evaluation, ok, std::move(problem), chunk);
            });
            return stages ? run.stageOutput() : run.caseOutput();
        },
        py::arg("columns"), py::arg("rows"), py::arg("refused"), py::arg("words"), py::arg("units"),
        py::arg("jobs"), py::arg("stages"));

    // The case files at paths (bytes, as the system names them) run as the batch runs them.
    m.def(
        "_run_files",
        [](const std::vector<std::string>& paths, const std::vector<std::string>& words,
           std::string_view units, const GivenInteger& jobs, bool stages) {
            Wanted wanted = wantedOfWords(words);
            if (stages) {
                wanted.ask("stage_figures");
            }
            FrameRun run(paths.size(), wanted, &unitSystemNamed(units), stages);
            runRows(run, paths.size(), threadCount(jobs, paths.size()),
                    [&](std::size_t row, FrameChunk& chunk) {
                        Evaluation evaluation;
                        std::string problem;
                        NamedInput file = NamedInput::open(paths[row]);
                        std::string answers;
                        if (file.isOpen() && file.readAll(answers, kLargestCaseFile)) {
                            evaluation = evaluateAnswers(answers, run.wanted());
                        } else {
                            problem = file.problem();
                        }
                        const bool ok = problem.empty() && !evaluation.error;
                        run.record(row, evaluation, ok, std::move(problem), chunk);
                    });
            return stages ? run.stageOutput() : run.caseOutput();
        },
        py::arg("paths"), py::arg("words"), py::arg("units"), py::arg("jobs"), py::arg("stages"));

    // The cases' fields as columns: a stage count's as integers, a stage's past the count NaN.
    m.def(
        "_case_columns",
        [](const std::vector<const BoundCase*>& cases) {
            py::list out;
            const auto count = static_cast<py::ssize_t>(cases.size());
            for (const CaseField& field : caseFields()) {
                py::object values;
                if (field.kind == FigureKind::count) {
                    py::array_t<std::int64_t> array(count);
                    std::int64_t* data = array.mutable_data();
                    for (std::size_t i = 0; i < cases.size(); ++i) {
                        data[i] = static_cast<std::int64_t>(field.read(cases[i]->fluid));
                    }
                    values = array;
                } else {
                    py::array_t<double> array(count);
                    double* data = array.mutable_data();
                    for (std::size_t i = 0; i < cases.size(); ++i) {
                        const FluidCase& fluid = cases[i]->fluid;
                        data[i] = field.heldBy(fluid) ? field.read(fluid)
                                                      : std::numeric_limits<double>::quiet_NaN();
                    }
                    values = array;
                }
                out.append(py::make_tuple(py::str(std::string(field.name)), values));
            }
            return out;
        },
        py::arg("cases"));

    // The cases of a frame's rows, or the first row that holds none and why: (cases, row, why).
    m.def(
        "_cases_of_columns",
        [](const py::list& columns, std::size_t rows, const py::dict& refused) {
            const FrameInput in = frameInput(columns, rows, refused);
            py::list cases;
            for (std::size_t row = 0; row < rows; ++row) {
                BoundCase bound;
                const std::string problem = caseOfRow(in, row, bound.fluid);
                if (!problem.empty()) {
                    return py::make_tuple(py::none(), row, problem);
                }
                cases.append(py::cast(std::move(bound)));
            }
            return py::make_tuple(cases, py::none(), py::none());
        },
        py::arg("columns"), py::arg("rows"), py::arg("refused"));

    // The words run's keywords ask by, in the order of their asks.
    m.def("_figure_keywords", [] {
        py::list words;
        for (const edge::FigureKeyword& keyword : edge::figureKeywords()) {
            words.append(py::make_tuple(keyword.word, keyword.ofResult, keyword.doc));
        }
        return words;
    });
}

void defineSchema(py::module_& m) {
    const py::object caseField = namedTuple(
        "CaseField",
        {"name", "python", "index", "stage", "kind", "label", "unit", "decimals", "description"},
        "A field of the case: its name in the schema (the batch's column), the Case property "
        "that holds it and its place there (None for a property of one field), its stage "
        "(0: the whole case's), \"real\" or \"count\", its label, unit and decimals for people "
        "(in field units), and its description.");
    m.attr("CaseField") = caseField;
    m.def(
        "case_fields",
        [caseField] {
            py::list rows;
            for (const CaseField& field : caseFields()) {
                rows.append(caseField(
                    text(field.name), text(field.python),
                    field.index >= 0 ? py::object(py::int_(field.index)) : py::object(py::none()),
                    field.stage, text(kindName(field.kind)), text(field.label),
                    text(fieldUnits().unit(field.quantity)), field.decimals,
                    text(field.description)));
            }
            return py::tuple(rows);
        },
        "Every field of the case in the order of the dialogue's questions (tuple of CaseField).");
    const py::object figureRow = namedTuple(
        "FigureRow",
        {"name", "owner", "kind", "label", "unit", "decimals", "option", "may_be_absent",
         "description", "heading", "default_column"},
        "A figure of a result or of a stage: its name (the attribute's and the column's), "
        "\"Result\" or \"Stage\", \"real\", \"count\", \"flag\" or \"composition\", its label, "
        "unit and decimals for people (in field units; None for a composition), the keyword "
        "that asks for it (None: every result has it), whether it may have no value, its "
        "description, its heading in a narrow table column (None for a composition), and "
        "whether every row of the tools' CSV has it.");
    m.attr("FigureRow") = figureRow;
    m.def(
        "figures",
        [figureRow] {
            py::list rows;
            addFigureRows(rows, figureRow, "Result", caseFigures(), trainCompositions());
            addFigureRows(rows, figureRow, "Stage", stageFigures(), stageCompositions());
            return py::tuple(rows);
        },
        "Every figure and composition of a result, then of a stage, in the order of their "
        "attributes (tuple of FigureRow).");
    m.def(
        "warning_codes",
        [] {
            py::dict codes;
            for (const WarningCode& code : kWarningCodes) {
                codes[text(code.code)] = text(code.meaning);
            }
            return codes;
        },
        "Every code a Warning may have, with what it means (dict {code: meaning}), in the order "
        "of the README's list.");
}

// The names the warnings use (run/warnings.cpp), in the order of every composition.
py::tuple componentNames() {
    py::tuple names(kComponents.size());
    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        names[i] = py::str(kComponents[i].name.data(), kComponents[i].name.size());
    }
    return names;
}

// The names units= takes, field first.
py::tuple unitSystemNames() {
    const std::span<const UnitSystem> systems = unitSystems();
    py::tuple names(systems.size());
    for (std::size_t i = 0; i < systems.size(); ++i) {
        names[i] = py::str(systems[i].name.data(), systems[i].name.size());
    }
    return names;
}

}  // namespace
}  // namespace sepflash

PYBIND11_MODULE(_sepflash, m) {
    using namespace sepflash;
    m.doc() = "The sepflash engine: read a case, run the separator train, format the report.";

    fatalErrorType =
        py::object(py::module_::import("sepflash._errors").attr("FatalError")).release().ptr();
    m.attr("FatalError") = py::handle(fatalErrorType);
    // A list of points with the sweep's doubts, written in Python as FatalError is.
    m.attr("SweepPoints") = py::module_::import("sepflash._points").attr("SweepPoints");
    // A fault of read_case, run or results_report becomes the Python exception; run_many keeps
    // each case's fault as its outcome instead. The translator's type takes the pointer by value.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    py::register_local_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
        } catch (const FatalError& error) {
            PyErr_SetObject(fatalErrorType, toPython(error).ptr());
        }
    });

    defineWarning(m);
    defineCase(m);
    defineStage(m);
    defineResult(m);
    defineStudies(m);
    defineFit(m);
    defineSchema(m);
    defineFrames(m);

    m.attr("__version__") = std::string(version());
    m.attr("COMPONENT_COUNT") = kComponentCount;
    m.attr("MAX_STAGES") = kMaxStages;
    m.attr("component_names") = componentNames();
    m.attr("unit_systems") = unitSystemNames();

    m.def(
        "read_case",
        [](std::string_view answers) {
            BoundCase bound;
            bound.fluid = readCase(answers, bound.readerWarnings);
            return bound;
        },
        py::arg("answers"),
        R"(Reads a case from the answers of the dialogue, one per line in the order of
the questions, as the sepflash program reads its standard input.

answers is a str (encoded as UTF-8) or bytes. Raises FatalError with the
code of the program's error report for an answer that cannot be read,
or for answers that end before the last question (1298). An answer line
holding more than one value is read by its first; the case's
reader_warnings say so, quoting the line, where bytes that are not
UTF-8 show as U+FFFD.)");

    static const std::string runDoc = edge::wrapped(
        "Flashes one mole of the case's fluid through its stages and returns the Result.\n\n"
        + edge::keywordsSentence()
        + " None ever raises: a figure that cannot be worked out is None and the result's "
          "warnings say why, after the others.\n\n"
          "Raises FatalError for a fault of the arithmetic (2100 division by zero, 2101 "
          "overflow, 2133 and 2134 for powers) or a liquid density below 0 (2140), the first "
          "met in the order of the method; its context says in which step it arose. The "
          "interpreter lock is held: one case costs less than giving it up; run_many releases "
          "it.",
        72);
    defineWithFigures<const BoundCase&>(
        m, "run",
        [](const BoundCase& bound, const Wanted& wanted) {
            // Holding the interpreter lock: one case takes microseconds, less than giving the
            // lock up and taking it back, which beside a busy Python thread waits for that
            // thread's switch interval each time. run_many and the studies release it.
            return runCase(bound, wanted);
        },
        runKeywords(), runDoc.c_str(), py::arg("case"), py::kw_only());

    m.def(
        "bubble_point_residual",
        [](const GivenReals& composition, const GivenReal& pressure, const GivenReal& temperature) {
            const Composition liquid = toSingles<kComponentCount>(
                realsOf(composition.value, "composition"), "composition");
            return bubblePointResidual(
                liquid, toSingle(realOf(pressure.value, "pressure"), "pressure"),
                toSingle(realOf(temperature.value, "temperature"), "temperature"));
        },
        py::arg("composition"), py::arg("pressure"), py::arg("temperature"),
        R"(The sum of x_i K_i(p, T) over the twelve components, minus 1, in the
method's arithmetic: 0 at the liquid's bubble point, so a check of
true_vapor_pressure (at 100 deg F). pressure [psia] and temperature
[deg F] are rounded to single as a case's fields are. Raises FatalError
as the equilibrium ratios do (a pressure of 0).)");

    m.def(
        "results_report",
        [](const BoundCase& bound, const BoundResult& result) {
            return py::bytes(formatResultsReport(bound.fluid, result.train()));
        },
        py::arg("case"), py::arg("result"),
        R"(The exact bytes the sepflash program writes to its report file for this case
and its result: every line ending in CR LF, then the byte 0x1A.)");

    defineWithFigures<const py::iterable&, const GivenInteger&>(
        m, "run_many",
        [](const py::iterable& cases, const GivenInteger& jobs, const Wanted& wanted) {
            std::vector<BoundCase> fixed;
            struct FreedApart {
                std::vector<BoundCase>& cases;
                ~FreedApart() { freeApart(std::move(cases)); }
            } const freed{fixed};
            if (py::isinstance<py::sequence>(cases)) {
                fixed.reserve(py::len(cases));
            }
            for (const py::handle item : cases) {
                if (!py::isinstance<BoundCase>(item)) {
                    throw py::type_error("run_many takes Case objects, not "
                                         + py::str(py::type::of(item)).cast<std::string>());
                }
                fixed.push_back(item.cast<const BoundCase&>());
                // Millions of cases take a while to copy.
                if (fixed.size() % kCasesBetweenChecks == 0 && PyErr_CheckSignals() != 0) {
                    throw py::error_already_set();
                }
            }
            const std::size_t threads = threadCount(jobs, fixed.size());
            return runAll(fixed, threads, wanted);
        },
        runKeywords(),
        R"(Runs every case and returns a list in their order holding, for each, its
Result or the FatalError that ended it; one case's fault never raises.
stage_figures, tvp, pb and vl4 ask for the extra figures, as for run.

jobs is the number of threads (0: one per core), at most 1024 as for the
programs' -j, and never more than there are cases: a larger number is
taken as 1024, one below 0 or beyond 64 bits raises ValueError. The
cases are copied first and the interpreter lock is released while they
run: no worker ever holds it. run itself keeps the lock, since one case
costs less than giving it up. The results are the same bits whatever the
number of threads.

Called in the main thread, where Python runs signal handlers, it raises
the exception of a signal whose handler raises, such as Ctrl-C's
KeyboardInterrupt, within a few hundredths of a second of the signal,
whatever the number of cases and of threads: the workers stop at the
case each is running, and the results made so far are let go by a
thread of their own. While the cases run, a thread of the call's
receives the signals sent to the process (the calling thread and the
workers block them); a handler that does not raise lets the cases go
on, with the same results.)",
        py::arg("cases"), py::arg("jobs") = 0, py::kw_only());
}
