// The fit of the heptanes plus to separator tests, on the optimiser's lattice search, and the
// case written back as answers.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "report/fixed_editing.hpp"
#include "studies/fit_figures.hpp"
#include "studies/lattice_search.hpp"

namespace sepflash {

namespace {

// The lattice: tenths of a lb/lb-mole, thousandths of the gravity.
constexpr double kTenthsPerUnit = 10.0;
constexpr double kThousandthsPerUnit = 1000.0;
// Far above any heptanes plus, and small enough that every lattice coordinate is exact.
constexpr float kHighestMolecularWeight = 100000.0f;
constexpr float kLowestMolecularWeight = 0.1f;  // one step of the lattice
constexpr float kLowestSpecificGravity = 0.001f;
constexpr float kHighestSpecificGravity = 10.0f;
// A candidate with a fault scores this, and since it beats nothing strictly, it can never become
// the best.
constexpr double kWorst = -std::numeric_limits<double>::infinity();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The single nearest to steps / per: what the reader makes of that decimal, since the division
// gives the double nearest to it, as the reader's first rounding does.
float valueOfSteps(std::int64_t steps, double per) {
    // 2153 steps at 10 per unit are divided as doubles and only then rounded to the single nearest
    // 215.3.
    return static_cast<float>(static_cast<double>(steps) / per);
}

// The first step whose value is at least v, and the last whose value is at most v.
std::int64_t firstStepFrom(float v, double per) {
    // The floor is only a first guess, since v is a single and seldom the exact decimal. 0.8f is
    // slightly above 0.8, so 0.8f * 1000 is about 800.00001; rounding up would give 801, although
    // step 800 has exactly the value 0.8f. The loops settle it by comparing the singles
    // themselves. v must be finite and of moderate size, which boundOf ensures.
    auto t = static_cast<std::int64_t>(std::floor(static_cast<double>(v) * per));
    while (valueOfSteps(t, per) < v) {
        ++t;
    }
    while (valueOfSteps(t - 1, per) >= v) {
        --t;
    }
    return t;
}

// The mirror of firstStepFrom. 0.7f is slightly below 0.7, so 0.7f * 1000 is about 699.99999;
// rounding down would lose step 700, whose value is exactly 0.7f. Starting from the ceiling and
// comparing singles keeps it.
std::int64_t lastStepTo(float v, double per) {
    auto t = static_cast<std::int64_t>(std::ceil(static_cast<double>(v) * per));
    while (valueOfSteps(t, per) > v) {
        --t;
    }
    while (valueOfSteps(t + 1, per) <= v) {
        ++t;
    }
    return t;
}

std::string weightText(float molecularWeight) {
    return concat(shortestDecimal(molecularWeight), " lb/lb-mole");
}

std::string testName(std::size_t index, const SeparatorTest& test) {
    std::string name = concat("test ", std::to_string(index + 1));
    if (test.line > 0) {
        name += concat(" (line ", std::to_string(test.line), ")");
    }
    return name;
}

// What is wrong with a test as the library is given it; the file's reader has said so already
// with a line and a column for a test it read.
std::string testProblem(const SeparatorTest& test) {
    // Returns the first problem found, or an empty text. The stage count is checked first because
    // the loops below use it to index the arrays.
    if (test.stageCount < 1 || test.stageCount > kMaxStages) {
        return concat("has ", std::to_string(test.stageCount), " stages: a test has 1 to ",
                      std::to_string(kMaxStages));
    }
    for (std::int32_t stage = 1; stage <= test.stageCount; ++stage) {
        const auto slot = static_cast<std::size_t>(stage - 1);
        // Written as the negation of what is wanted, so that a NaN, for which each comparison is
        // false, is refused too. The temperature, weight and bound checks do the same.
        if (!(test.pressure[slot] > 0.0f && std::isfinite(test.pressure[slot]))) {
            return concat("stage ", std::to_string(stage), " pressure ",
                          shortestDecimal(test.pressure[slot]), " is not a positive pressure");
        }
        if (!(test.temperature[slot] > kAbsoluteZeroFahrenheit
              && std::isfinite(test.temperature[slot]))) {
            return concat("stage ", std::to_string(stage), " temperature ",
                          shortestDecimal(test.temperature[slot]),
                          " is not above absolute zero, -459.67 deg F");
        }
    }
    // Slots past the last stage must be empty: a ratio there belongs to a stage the train does not
    // have, so no computed figure could answer it.
    for (std::int32_t stage = test.stageCount + 1; stage <= kMaxStages; ++stage) {
        if (test.stageGasOilRatio[static_cast<std::size_t>(stage - 1)]) {
            return concat("has a gas-oil ratio of stage ", std::to_string(stage), " but ",
                          std::to_string(test.stageCount),
                          test.stageCount == 1 ? " stage" : " stages");
        }
    }
    for (const TestFigure& figure : testFigures(test)) {
        // The residual is relative to the measured figure, so 0 cannot be used. A negative figure
        // passes.
        if (!std::isfinite(figure.measured) || figure.measured == 0.0f) {
            return concat(figure.name, " ", shortestDecimal(figure.measured),
                          " has no relative residual: a measured figure is finite and not 0");
        }
        // A weight of 0 is allowed. Such a figure is still worked out, and still makes a fault if
        // it comes out as NaN, but it gets no row in the result.
        if (!(figure.weight >= 0.0f && std::isfinite(figure.weight))) {
            return concat("the weight of ", figure.name, ", ", shortestDecimal(figure.weight),
                          ", is not 0 or more");
        }
    }
    return {};
}

// A bound as given, or its default, checked; problem is set when it will not do.
// A bound of the search: given, or the default, from one step of the lattice (a bound between
// 0 and there would quietly become that step) to highest.
float boundOf(const std::optional<float>& given, float byDefault, std::string_view name,
              float lowest, float highest, std::string& problem) {
    const float value = given.value_or(byDefault);
    if (problem.empty() && !(value >= lowest && value <= highest)) {
        problem = concat(
            given ? "the " : "the default ", name, " ", shortestDecimal(value),
            value > highest
                ? concat(" is above the ", shortestDecimal(highest), " the search takes")
            : value > 0.0f
                ? concat(" is below the ", shortestDecimal(lowest), " the search starts from")
                : std::string(" is not above 0"));
    }
    return value;
}

// The figures of one test's train at one candidate, in testFigures' order, or the fault that
// kept them from being worked out; and the first warning of the train's result. Not the
// evaluation itself: the tests' runs of a candidate are held while the search goes on, and a
// whole train per test and candidate grew the memory by tens of kilobytes a test row.
struct TestRun {
    std::vector<float> figures;
    std::string fault;          // empty when every figure is a number
    std::string resultWarning;  // the text of the first, or empty
};

TestRun runTest(const FluidCase& candidate, const SeparatorTest& test,
                const std::vector<TestFigure>& figures) {
    TestRun run;
    Wanted wanted;
    wanted.inputWarnings = false;
    const Evaluation evaluation = evaluate(caseOfTest(candidate, test), wanted);
    if (const std::optional<FatalError>& error = evaluation.error) {
        run.fault =
            concat(error->messageText(), " (Error Code ", std::to_string(error->code()), ")");
        return run;
    }
    if (const Warning* doubt = evaluation.firstWarning(WarningAbout::result)) {
        run.resultWarning = doubt->text;
    }
    run.figures.reserve(figures.size());
    for (const TestFigure& figure : figures) {
        const float value = figure.read(evaluation);
        if (std::isnan(value) && run.fault.empty()) {
            run.fault = concat("its ", figure.name, " could not be worked out");
        }
        run.figures.push_back(value);
    }
    return run;
}

// Each test's measured figures.
using TestsFigures = std::vector<std::vector<TestFigure>>;

// The weighted sum of squared relative residuals, in the order of the tests and their figures;
// infinity when some test's train met a fault.
// One test's terms of the objective, added to sum in the order of its figures.
double addTestTerms(double sum, const TestRun& run, const std::vector<TestFigure>& figures) {
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const double residual = relativeResidual(run.figures[f], figures[f].measured);
        sum += static_cast<double>(figures[f].weight) * residual * residual;
    }
    return sum;
}

double objectiveOf(const TestsFigures& measured, const std::vector<TestRun>& runs) {
    double sum = 0.0;
    for (std::size_t t = 0; t < measured.size(); ++t) {
        if (!runs[t].fault.empty()) {
            return kInfinity;
        }
        sum = addTestTerms(sum, runs[t], measured[t]);
    }
    return sum;
}

class FitSearch : public LatticeScore {
public:
    FitSearch(const FluidCase& fluidCase, std::span<const SeparatorTest> tests,
              const TestsFigures& measured, bool fitSpecificGravity, unsigned jobs)
        : fluidCase_(fluidCase),
          tests_(tests),
          measured_(measured),
          fitSpecificGravity_(fitSpecificGravity),
          jobs_(jobs) {}

    // The point {2150, 855} means 215.0 lb/lb-mole and gravity 0.855. Without a fit of the gravity
    // the point has one coordinate, and the case's gravity stays exactly as given, not rounded to
    // thousandths.
    FluidCase candidateAt(const LatticePoint& x) const {
        FluidCase candidate = fluidCase_;
        candidate.plusMolecularWeight = valueOfSteps(x[0], kTenthsPerUnit);
        if (fitSpecificGravity_) {
            candidate.plusSpecificGravity = valueOfSteps(x[1], kThousandthsPerUnit);
        }
        return candidate;
    }

    // Lower objectives score higher; a test with a fault makes the candidate worst.
    double score(const LatticePoint& x) override {
        ++candidates_;
        CandidateScore scored;
        if (const auto ready = prepared_.find(x); ready != prepared_.end()) {
            scored = std::move(ready->second);
            prepared_.erase(ready);
        } else {
            scored = scoreOf(candidateAt(x));
        }
        trains_ += static_cast<std::int32_t>(tests_.size());
        if (scored.faults > 0 && faults_ == 0) {
            const FluidCase candidate = candidateAt(x);
            firstFault_ = concat(testName(scored.firstFaultTest, tests_[scored.firstFaultTest]),
                                 " at ", weightText(candidate.plusMolecularWeight));
            if (fitSpecificGravity_) {
                firstFault_ += concat(" and specific gravity ",
                                      shortestDecimal(candidate.plusSpecificGravity));
            }
            firstFault_ += concat(": ", scored.firstFault);
        }
        faults_ += scored.faults;
        const double value = std::isinf(scored.objective) ? kWorst : -scored.objective;
        // Strictly better only, as the search judges: of equal results the first met stays.
        if (value > bestScore_) {
            bestScore_ = value;
            bestObjective_ = scored.objective;
        }
        return value;
    }

    // The coarse grid's candidates on the threads, each with all its tests, ahead of the search,
    // which takes them in its own order.
    void prepare(const std::vector<LatticePoint>& points) override {
        if (jobs_ < 2 || points.size() < 2) {
            return;
        }
        OrderedRunPlan plan;
        plan.chunkCount = points.size();
        plan.jobs = jobs_;
        plan.windowPerJob = 4;
        plan.mostInFlight = 4096;
        runChunksInOrder(
            plan, [](std::size_t chunk) { return chunk; },
            [&](std::size_t chunk) {
                return std::pair(chunk, scoreOf(candidateAt(points[chunk])));
            },
            [&](std::pair<std::size_t, CandidateScore> ready) {
                prepared_.emplace(points[ready.first], std::move(ready.second));
            });
    }

    // Changes no member, which lets prepare call it from several threads at once. Also used
    // directly for the case's own heptanes plus, which must not enter the tallies.
    std::vector<TestRun> runAll(const FluidCase& candidate) const {
        std::vector<TestRun> runs;
        runs.reserve(tests_.size());
        for (std::size_t t = 0; t < tests_.size(); ++t) {
            runs.push_back(runTest(candidate, tests_[t], measured_[t]));
        }
        return runs;
    }

    std::int32_t candidates_ = 0;
    std::int32_t trains_ = 0;
    std::int32_t faults_ = 0;
    std::string firstFault_;
    double bestObjective_ = kInfinity;

private:
    // What the search keeps of a candidate: its objective (infinity when some test's train met
    // a fault) and its faults, the first with its test; a few bytes, whatever the tests.
    struct CandidateScore {
        double objective = 0.0;
        std::int32_t faults = 0;
        std::size_t firstFaultTest = 0;
        std::string firstFault;
    };

    // Each test run in turn and let go: the objective summed as objectiveOf sums it, term by
    // term in the same order.
    CandidateScore scoreOf(const FluidCase& candidate) const {
        CandidateScore scored;
        for (std::size_t t = 0; t < tests_.size(); ++t) {
            const TestRun run = runTest(candidate, tests_[t], measured_[t]);
            if (!run.fault.empty()) {
                if (scored.faults++ == 0) {
                    scored.firstFaultTest = t;
                    scored.firstFault = run.fault;
                }
                scored.objective = kInfinity;
                continue;
            }
            if (!std::isinf(scored.objective)) {
                scored.objective = addTestTerms(scored.objective, run, measured_[t]);
            }
        }
        return scored;
    }

    const FluidCase& fluidCase_;
    std::span<const SeparatorTest> tests_;
    const TestsFigures& measured_;
    bool fitSpecificGravity_;
    unsigned jobs_;
    std::map<LatticePoint, CandidateScore> prepared_;  // run ahead, not yet taken
    double bestScore_ = kWorst;
};

// A share of -0.25 gives "25.0": the sign is dropped, as the warning names the old and the new
// value itself. The blanks that fill the field are cut off.
std::string percentText(double share) {
    std::string text = formatFixedField(static_cast<float>(std::abs(share) * 100.0), 12, 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// What makes the fit doubtful, once it is found.
void addWarnings(FitResult& result, const FluidCase& fluidCase,
                 std::span<const SeparatorTest> tests, const FitRequest& request,
                 const std::vector<TestRun>& before, const std::vector<TestRun>& after) {
    const auto bound = [&](std::string_view what, float value, float lowest, float highest,
                           std::string_view unit) {
        if (value == lowest || value == highest) {
            const bool low = value == lowest;
            result.warnings.push_back(
                concat("the fitted heptanes-plus ", what, ", ", shortestDecimal(value), unit,
                       ", lies at the ", low ? "lowest" : "highest", " the search takes: the best ",
                       what, " may lie ", low ? "below" : "above", " it; widen the bounds"));
        }
    };
    bound("molecular weight", result.fitted.plusMolecularWeight, result.lowestMolecularWeight,
          result.highestMolecularWeight, " lb/lb-mole");
    if (request.fitSpecificGravity) {
        bound("specific gravity", result.fitted.plusSpecificGravity, result.lowestSpecificGravity,
              result.highestSpecificGravity, "");
    }
    const auto own = static_cast<double>(fluidCase.plusMolecularWeight);
    const auto fitted = static_cast<double>(result.fitted.plusMolecularWeight);
    if (own > 0.0 && std::abs(fitted - own) > kLargeMolecularWeightMove * own) {
        result.warnings.push_back(
            concat("the fit moves the heptanes-plus molecular weight by ",
                   percentText((fitted - own) / own), " %, from the case's ",
                   shortestDecimal(fluidCase.plusMolecularWeight), " to ",
                   weightText(result.fitted.plusMolecularWeight),
                   ": a change that large may rather be a fault of the tests or of the "
                   "composition"));
    }
    for (std::size_t t = 0; t < tests.size(); ++t) {
        if (!before[t].fault.empty()) {
            result.warnings.push_back(
                concat(testName(t, tests[t]),
                       " met a fault with the case's own heptanes plus: ", before[t].fault));
        }
        if (!after[t].resultWarning.empty()) {
            result.warnings.push_back(
                concat(testName(t, tests[t]),
                       " is not to be trusted at the fit: ", after[t].resultWarning));
        }
    }
}

}  // namespace

// Takes the train from the test and the rest from the case: composition, heptanes plus, reservoir
// and standard conditions. The test's measured figures are not carried over.
FluidCase caseOfTest(const FluidCase& fluidCase, const SeparatorTest& test) {
    FluidCase run = fluidCase;
    run.stageCount = test.stageCount;
    run.stagePressure = test.pressure;
    run.stageTemperature = test.temperature;
    return run;
}

FitResult fitHeptanesPlus(const FluidCase& fluidCase, std::span<const SeparatorTest> tests,
                          const FitRequest& request, unsigned jobs) {
    FitResult result;
    result.fitted = fluidCase;
    if (tests.empty()) {
        result.error = "there are no tests to fit";
        return result;
    }
    bool weighed = false;
    TestsFigures measured;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        if (std::string problem = testProblem(tests[t]); !problem.empty()) {
            result.error = concat(testName(t, tests[t]), " ", problem);
            return result;
        }
        measured.push_back(testFigures(tests[t]));
        for (const TestFigure& figure : measured.back()) {
            weighed = weighed || figure.weight > 0.0f;
        }
    }
    if (!weighed) {
        result.error = "no test has a measured figure of weight above 0: there is nothing to fit";
        return result;
    }
    if (!request.fitSpecificGravity && (request.sgMin || request.sgMax)) {
        result.error = "bounds of the specific gravity are given, but it is not fitted";
        return result;
    }
    const float own = fluidCase.plusMolecularWeight;
    if (!(own > 0.0f && std::isfinite(own)) && !(request.mwMin && request.mwMax)) {
        result.error = concat("the case's heptanes-plus molecular weight, ", shortestDecimal(own),
                              ", gives no default bounds: give both");
        return result;
    }
    std::string problem;
    const float mwMin = boundOf(request.mwMin, static_cast<float>(static_cast<double>(own) / 2.0),
                                "lowest molecular weight", kLowestMolecularWeight,
                                kHighestMolecularWeight, problem);
    const float mwMax = boundOf(request.mwMax, static_cast<float>(static_cast<double>(own) * 2.0),
                                "highest molecular weight", kLowestMolecularWeight,
                                kHighestMolecularWeight, problem);
    float sgMin = fluidCase.plusSpecificGravity;
    float sgMax = fluidCase.plusSpecificGravity;
    if (request.fitSpecificGravity) {
        sgMin = boundOf(request.sgMin, kDefaultLowestPlusSpecificGravity, "lowest specific gravity",
                        kLowestSpecificGravity, kHighestSpecificGravity, problem);
        sgMax =
            boundOf(request.sgMax, kDefaultHighestPlusSpecificGravity, "highest specific gravity",
                    kLowestSpecificGravity, kHighestSpecificGravity, problem);
    }
    if (!problem.empty()) {
        result.error = std::move(problem);
        return result;
    }
    std::vector<LatticeAxis> axes(request.fitSpecificGravity ? 2 : 1);
    axes[0].lowest = firstStepFrom(mwMin, kTenthsPerUnit);
    axes[0].highest = lastStepTo(mwMax, kTenthsPerUnit);
    axes[0].logarithmic = true;
    if (axes[0].lowest > axes[0].highest) {
        result.error = concat("no molecular weights lie from ", shortestDecimal(mwMin), " to ",
                              weightText(mwMax), " on whole tenths: widen the bounds");
        return result;
    }
    // The case's own values first, where the lattice can hold them.
    const auto startAt = [](float value, double per, float highest, std::int64_t otherwise) {
        return std::isfinite(value) && std::abs(value) <= highest
                   ? std::llround(static_cast<double>(value) * per)
                   : otherwise;
    };
    LatticePoint start = {startAt(own, kTenthsPerUnit, kHighestMolecularWeight, axes[0].lowest)};
    if (request.fitSpecificGravity) {
        axes[1].lowest = firstStepFrom(sgMin, kThousandthsPerUnit);
        axes[1].highest = lastStepTo(sgMax, kThousandthsPerUnit);
        if (axes[1].lowest > axes[1].highest) {
            result.error =
                concat("no specific gravities lie from ", shortestDecimal(sgMin), " to ",
                       shortestDecimal(sgMax), " on whole thousandths: widen the bounds");
            return result;
        }
        start.push_back(startAt(fluidCase.plusSpecificGravity, kThousandthsPerUnit,
                                kHighestSpecificGravity, axes[1].lowest));
    }
    result.lowestMolecularWeight = valueOfSteps(axes[0].lowest, kTenthsPerUnit);
    result.highestMolecularWeight = valueOfSteps(axes[0].highest, kTenthsPerUnit);
    result.lowestSpecificGravity = request.fitSpecificGravity
                                       ? valueOfSteps(axes[1].lowest, kThousandthsPerUnit)
                                       : fluidCase.plusSpecificGravity;
    result.highestSpecificGravity = request.fitSpecificGravity
                                        ? valueOfSteps(axes[1].highest, kThousandthsPerUnit)
                                        : fluidCase.plusSpecificGravity;

    jobs = jobsOrDefault(jobs);
    FitSearch search(fluidCase, tests, measured, request.fitSpecificGravity,
                     std::min(jobs, kMaxJobs));
    const std::vector<TestRun> before = search.runAll(fluidCase);
    result.objectiveBefore = objectiveOf(measured, before);
    const std::optional<LatticePoint> found = searchLattice(axes, start, search);
    result.candidates = search.candidates_;
    result.trains = search.trains_ + static_cast<std::int32_t>(tests.size());
    result.faults = search.faults_;
    result.firstFault = search.firstFault_;
    if (found) {
        result.found = true;
        result.fitted = search.candidateAt(*found);
        result.objectiveAfter = search.bestObjective_;
        result.molecularWeightAtBound =
            (*found)[0] == axes[0].lowest || (*found)[0] == axes[0].highest;
        result.specificGravityAtBound =
            request.fitSpecificGravity
            && ((*found)[1] == axes[1].lowest || (*found)[1] == axes[1].highest);
    }
    // The fitted candidate's runs, test by test: run again once the search is over, rather
    // than kept for every candidate that was the best for a while.
    const std::vector<TestRun> after =
        found ? search.runAll(search.candidateAt(*found)) : std::vector<TestRun>{};
    // Reserved whole: grown by doubling, the rows of 20,000 tests held twice their room at
    // the last growth, the largest part of the fit's memory.
    std::size_t weighted = 0;
    for (const std::vector<TestFigure>& figures : measured) {
        weighted += static_cast<std::size_t>(std::count_if(
            figures.begin(), figures.end(), [](const TestFigure& f) { return f.weight > 0.0f; }));
    }
    result.figures.reserve(weighted);
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const std::vector<TestFigure>& figures = measured[t];
        for (std::size_t f = 0; f < figures.size(); ++f) {
            if (!(figures[f].weight > 0.0f)) {
                continue;
            }
            FittedFigure& row = result.figures.emplace_back();
            row.test = static_cast<std::int32_t>(t + 1);
            row.line = tests[t].line;
            row.name = figures[f].name;
            row.measured = figures[f].measured;
            row.weight = figures[f].weight;
            if (before[t].fault.empty()) {
                row.before = before[t].figures[f];
                row.residualBefore = relativeResidual(row.before, row.measured);
            }
            if (found) {
                row.after = after[t].figures[f];
                row.residualAfter = relativeResidual(row.after, row.measured);
            }
        }
    }
    if (found) {
        addWarnings(result, fluidCase, tests, request, before, after);
    }
    return result;
}

namespace {

// The shortest text of a single does not always read back as it, since the reader rounds to a
// double first: a few singles lie so near the middle between two that their shortest decimal's
// double falls across it. The shortest text of the single's double always does, being read
// back as that very double, the single's exact value.
std::string answerText(float value) {
    std::string text = shortestDecimal(value);
    // Compared by bits, as == would take -0 for 0.
    if (const std::optional<float> read = answerValue(text);
        read && std::bit_cast<std::uint32_t>(*read) == std::bit_cast<std::uint32_t>(value)) {
        return text;
    }
    // The shortest text of a double needs at most 24 characters, so 32 are enough. to_chars writes
    // no closing zero; the string is made from the range up to ptr.
    char exact[32];
    return {exact, std::to_chars(exact, std::end(exact), static_cast<double>(value)).ptr};
}

}  // namespace

std::string answersOfCase(const FluidCase& fluidCase) {
    // The fields come in the order of the questions, those of stages the case has not left out.
    std::string text;
    for (const CaseField& field : caseFields()) {
        if (!field.heldBy(fluidCase)) {
            continue;
        }
        const double value = field.read(fluidCase);
        text += field.kind == FigureKind::count ? std::to_string(static_cast<std::int64_t>(value))
                                                : answerText(static_cast<float>(value));
        text += '\n';
    }
    return text;
}

}  // namespace sepflash
