// The optimiser: a coarse grid, then coordinate-wise golden-section search on whole tenths, as
// the public header tells; the search itself is the lattice search the fit shares, and this is
// how a set of stage values scores.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "studies/lattice_search.hpp"
#include "studies/stage_checks.hpp"

namespace sepflash {

namespace {

std::string psia(float pressure) {
    return concat(shortestDecimal(pressure), " psia");
}

// Values beyond these bound nothing the search can reach, and would not fit in the tenths; the
// lowest lies below absolute zero, for temperatures.
constexpr float kLowestBound = -1000.0f;
constexpr float kHighestBound = 2.0f * kHighestSearchPressure;

// The first tenth whose pressure is at least p (or, when strictly, above p).
std::int64_t firstTenthFrom(float p, bool strictly) {
    p = std::clamp(p, kLowestBound, kHighestBound);
    auto t = static_cast<std::int64_t>(std::floor(static_cast<double>(p) * 10.0));
    const auto fits = [&](std::int64_t tenth) {
        return strictly ? pressureOfTenths(tenth) > p : pressureOfTenths(tenth) >= p;
    };
    while (!fits(t)) {
        ++t;
    }
    while (fits(t - 1)) {
        --t;
    }
    return t;
}

// The last tenth whose pressure is at most p (or, when strictly, below p).
std::int64_t lastTenthTo(float p, bool strictly) {
    p = std::clamp(p, kLowestBound, kHighestBound);
    auto t = static_cast<std::int64_t>(std::ceil(static_cast<double>(p) * 10.0));
    const auto fits = [&](std::int64_t tenth) {
        return strictly ? pressureOfTenths(tenth) < p : pressureOfTenths(tenth) <= p;
    };
    while (!fits(t)) {
        --t;
    }
    while (fits(t + 1)) {
        ++t;
    }
    return t;
}

std::string stageList(const std::vector<VariedStage>& varied) {
    std::string text = varied.size() == 1 ? "stage " : "stages ";
    for (std::size_t i = 0; i < varied.size(); ++i) {
        if (i > 0) {
            text += i + 1 == varied.size() ? " and " : ", ";
        }
        text += std::to_string(varied[i].stage);
    }
    return text;
}

std::string degreesF(float temperature) {
    return concat(shortestDecimal(temperature), " deg F");
}

// The search of temperatures: any stage may be varied, the last too (a heated stock tank), and
// the stages need no order.
ResolvedPlan resolveTemperaturePlan(const FluidCase& fluidCase, const OptimizeRequest& options) {
    const StudyWords& words = options.words;
    ResolvedPlan resolved;
    OptimizePlan& plan = resolved.plan;
    plan.quantity = SweptQuantity::temperature;
    plan.objective = options.objective;
    const std::int32_t stageCount = fluidCase.stageCount;
    if (stageCount < 1) {
        resolved.error = concat("the case has no separator stage to vary (number of separators ",
                                std::to_string(stageCount), ")");
        return resolved;
    }
    std::vector<std::int32_t> stages;
    for (const std::int32_t given : options.stages) {
        if (given > stageCount || given < 1) {
            resolved.error =
                concat(words.stage, std::to_string(given), " is outside the case's ",
                       std::to_string(stageCount), stageCount == 1 ? " stage" : " stages");
            return resolved;
        }
        stages.push_back(given);
    }
    if (stages.empty()) {
        for (std::int32_t stage = 1; stage < std::max(stageCount, 2); ++stage) {
            stages.push_back(stage);
        }
    }
    std::sort(stages.begin(), stages.end());
    plan.lowest = options.lowest.value_or(fluidCase.standardTemperature);
    plan.highest =
        options.highest.value_or(options.maxTemperature.value_or(kDefaultMaxTemperature));
    if (!(plan.lowest < plan.highest)) {
        resolved.error = concat(
            options.lowest
                ? concat(words.lowest, " ")
                : concat("the default ", words.lowest, ", the case's standard temperature of "),
            degreesF(plan.lowest), ", is not below ",
            options.highest ? concat(words.highest, " ")
                            : concat("the default ", words.highest, ", "),
            degreesF(plan.highest), ": give ", words.lowest, " and ", words.highest);
        return resolved;
    }
    for (std::int32_t stage : stages) {
        plan.varied.push_back({.stage = stage,
                               .lowest = firstTenthFrom(plan.lowest, false),
                               .highest = lastTenthTo(plan.highest, false),
                               .lowestIsMin = true,
                               .highestIsMax = true});
        if (plan.varied.back().lowest > plan.varied.back().highest) {
            resolved.error =
                concat("no temperatures lie between ", shortestDecimal(plan.lowest), " and ",
                       degreesF(plan.highest), " on whole tenths of a deg F: widen ", words.lowest,
                       " and ", words.highest);
            return resolved;
        }
    }
    return resolved;
}

}  // namespace

float pressureOfTenths(std::int64_t tenths) {
    return static_cast<float>(static_cast<double>(tenths) / 10.0);
}

float temperatureOfHundredths(std::int64_t hundredths) {
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

namespace {

// What a command line judges before it reads the case, for a request made otherwise.
std::string givenValueProblem(const OptimizeRequest& request) {
    const bool pressures = request.vary == SweptQuantity::pressure;
    const auto outside = [](float value, bool pressure) {
        return pressure ? !(value > 0.0f && std::isfinite(value))
                        : !(value > kAbsoluteZeroFahrenheit && std::isfinite(value));
    };
    const auto problem = [](std::string_view name, float value, bool pressure) {
        return concat(name, " ", shortestDecimal(value),
                      pressure ? " is not a positive pressure"
                               : " is not a temperature above absolute zero, -459.67 deg F");
    };
    for (const auto& [name, value, pressure] :
         {std::tuple{"the minimum", request.lowest, pressures},
          std::tuple{"the maximum", request.highest, pressures},
          std::tuple{"the vapour pressure limit", request.maxTrueVaporPressure, true},
          std::tuple{"the maximum temperature", request.maxTemperature, false}}) {
        if (value && outside(*value, pressure)) {
            return problem(name, *value, pressure);
        }
    }
    if (request.lowest && request.highest && !(*request.lowest < *request.highest)) {
        return concat("the minimum ", shortestDecimal(*request.lowest),
                      " is not below the maximum ", shortestDecimal(*request.highest),
                      ": there is no ", quantityName(request.vary), " to search");
    }
    for (const std::int32_t stage : request.stages) {
        if (stage < 1 || stage > kMaxStages) {
            return concat("stage ", std::to_string(stage), " is out of range 1 to ",
                          std::to_string(kMaxStages));
        }
    }
    std::vector<std::int32_t> stages = request.stages;
    std::sort(stages.begin(), stages.end());
    if (const auto twice = std::adjacent_find(stages.begin(), stages.end());
        twice != stages.end()) {
        return concat("stage ", std::to_string(*twice), " is given twice");
    }
    return {};
}

}  // namespace

ResolvedPlan resolveOptimizePlan(const FluidCase& fluidCase, const OptimizeRequest& options) {
    const StudyWords& words = options.words;
    checkStageCount(fluidCase);
    if (std::string problem = givenValueProblem(options); !problem.empty()) {
        ResolvedPlan resolved;
        resolved.error = std::move(problem);
        return resolved;
    }
    if (options.vary == SweptQuantity::temperature) {
        return resolveTemperaturePlan(fluidCase, options);
    }
    ResolvedPlan resolved;
    OptimizePlan& plan = resolved.plan;
    const std::int32_t stageCount = fluidCase.stageCount;
    if (stageCount < 1) {
        resolved.error = concat("the case has no separator stage to vary (number of separators ",
                                std::to_string(stageCount), ")");
        return resolved;
    }
    if (stageCount == 1) {
        resolved.error =
            concat("the case's one stage is its last, which ", words.optimizer,
                   " never varies: its liquid is taken as the stock tank oil as it stands");
        return resolved;
    }
    std::vector<std::int32_t> stages;
    for (const std::int32_t given : options.stages) {
        if (given > stageCount || given < 1) {
            resolved.error = concat(words.stage, std::to_string(given), " is outside the case's ",
                                    std::to_string(stageCount), " stages");
            return resolved;
        }
        if (given == stageCount) {
            resolved.error =
                concat(words.stage, std::to_string(given), " is the case's last stage, which ",
                       words.optimizer,
                       " never varies: its liquid is taken as the stock tank oil as it stands");
            return resolved;
        }
        stages.push_back(given);
    }
    if (stages.empty()) {
        for (std::int32_t stage = 1; stage < stageCount; ++stage) {
            stages.push_back(stage);
        }
    }
    std::sort(stages.begin(), stages.end());

    plan.objective = options.objective;
    plan.lowest = options.lowest.value_or(fluidCase.standardPressure);
    plan.highest = options.highest.value_or(fluidCase.reservoirPressure);
    // Given bounds were judged with the options; a default may still be at fault.
    const std::string standard = concat("the case's standard pressure of ", psia(plan.lowest));
    const std::string reservoir = concat("the case's reservoir pressure of ", psia(plan.highest));
    if (!(plan.lowest > 0.0f)) {
        resolved.error = concat("the default ", words.lowest, ", ", standard,
                                ", is not a positive pressure: give ", words.lowest);
        return resolved;
    }
    if (!(plan.highest > plan.lowest)) {
        if (options.lowest) {
            resolved.error =
                concat(words.lowest, " ", psia(plan.lowest), " is not below the default ",
                       words.highest, ", ", reservoir, ": give ", words.highest);
        } else if (options.highest) {
            resolved.error =
                concat(words.highest, " ", psia(plan.highest), " is not above the default ",
                       words.lowest, ", ", standard, ": give ", words.lowest);
        } else {
            resolved.error = concat("the default ", words.highest, ", ", reservoir,
                                    ", is not above the default ", words.lowest, ", ", standard,
                                    ": give ", words.lowest, " and ", words.highest);
        }
        return resolved;
    }
    if (!(plan.highest <= kHighestSearchPressure)) {
        resolved.error =
            concat(options.highest ? concat(words.highest, " ")
                                   : concat("the default ", words.highest, ", "),
                   options.highest ? psia(plan.highest) : concat(reservoir, ","), " is above the ",
                   psia(kHighestSearchPressure), " the search takes: give a lower ", words.highest);
        return resolved;
    }

    const auto pressureOf = [&](std::int32_t stage) {
        return fluidCase.stagePressure[static_cast<std::size_t>(stage - 1)];
    };
    const auto isVaried = [&](std::int32_t stage) {
        return std::binary_search(stages.begin(), stages.end(), stage);
    };
    for (std::int32_t stage : stages) {
        VariedStage v{.stage = stage,
                      .lowest = firstTenthFrom(plan.lowest, false),
                      .highest = lastTenthTo(plan.highest, false),
                      .lowestIsMin = true,
                      .highestIsMax = true};
        // A kept stage next to a varied one bounds it: the train falls through both.
        if (stage < stageCount && !isVaried(stage + 1)) {
            const std::int64_t above = firstTenthFrom(pressureOf(stage + 1), true);
            if (above >= v.lowest) {
                v.lowest = above;
                v.lowestIsMin = false;
            }
        }
        if (stage > 1 && !isVaried(stage - 1)) {
            const std::int64_t below = lastTenthTo(pressureOf(stage - 1), true);
            if (below <= v.highest) {
                v.highest = below;
                v.highestIsMax = false;
            }
        }
        plan.varied.push_back(v);
    }
    // Neighbouring varied stages need a tenth between them: the bounds narrow from the last up
    // and from the first down.
    std::vector<VariedStage>& varied = plan.varied;
    std::vector<VariedStage> room = varied;
    for (std::size_t i = room.size() - 1; i > 0; --i) {
        if (room[i - 1].stage + 1 == room[i].stage) {
            room[i - 1].lowest = std::max(room[i - 1].lowest, room[i].lowest + 1);
        }
    }
    for (std::size_t i = 1; i < room.size(); ++i) {
        if (room[i - 1].stage + 1 == room[i].stage) {
            room[i].highest = std::min(room[i].highest, room[i - 1].highest - 1);
        }
    }
    for (const VariedStage& v : room) {
        if (v.lowest > v.highest) {
            resolved.error = concat(
                "no pressures of ", stageList(varied),
                varied.size() > 1 ? " that fall from stage to stage" : "", " lie between ",
                shortestDecimal(plan.lowest), " and ", psia(plan.highest),
                " on whole tenths of a psia, with the other stages as the case has them: widen ",
                words.lowest, " and ", words.highest);
            return resolved;
        }
    }
    if (options.maxTrueVaporPressure) {
        const float coolest = fluidCase.stageTemperature[static_cast<std::size_t>(stageCount - 1)];
        float hottest = options.maxTemperature.value_or(kDefaultMaxTemperature);
        if (options.maxTemperature && hottest < coolest) {
            resolved.error = concat(words.maxTemperature, " ", degreesF(hottest),
                                    " is below the last stage's own ", degreesF(coolest),
                                    ": the stage may be heated, not cooled");
            return resolved;
        }
        // A case whose stock tank already runs above the default has no heating to offer.
        hottest = std::max(hottest, coolest);
        plan.vaporPressure = VaporPressureLimit{.limit = *options.maxTrueVaporPressure,
                                                .coolest = coolest,
                                                .hottest = hottest,
                                                .kind = options.vaporPressureKind};
    }
    return resolved;
}

namespace {

// That figure of a train's evaluation.
float limitedFigure(const Evaluation& evaluation, VaporPressureKind kind) {
    return limitFigure(kind).read(evaluation);
}

// The train of run, and with a limit the figure it is on.
SweepPoint limitedTrain(const FluidCase& run, const VaporPressureLimit* limit) {
    if (limit == nullptr || limit->kind == VaporPressureKind::trueVaporPressure) {
        return evaluateTrain(run, limit != nullptr);
    }
    SweepPoint point;
    Wanted wanted;
    wanted.ask("vl4");
    wanted.inputWarnings = false;
    point.evaluation = evaluate(run, wanted);
    return point;
}

// What a lost train met: its fault, or why it has no true vapour pressure.
std::string faultOf(const SweepPoint& point) {
    if (const std::optional<FatalError>& fault = point.fault()) {
        return concat(fault->messageText(), " (Error Code ", std::to_string(fault->code()), ")");
    }
    for (const Warning& warning : point.evaluation.warnings) {
        if (warning.about == WarningAbout::figure) {
            return warning.text;
        }
    }
    return "no true vapour pressure";
}

class Search : public LatticeScore {
public:
    Search(const FluidCase& fluidCase, const OptimizePlan& plan, unsigned jobs)
        : fluidCase_(fluidCase), plan_(plan), varied_(plan.varied), jobs_(jobs) {}

    OptimumFound run() {
        // Each varied stage a coordinate in tenths; neighbouring stages' pressures fall.
        std::vector<LatticeAxis> axes;
        Tenths own;
        const StageValues& values =
            movesPressures() ? fluidCase_.stagePressure : fluidCase_.stageTemperature;
        for (std::size_t i = 0; i < varied_.size(); ++i) {
            LatticeAxis& axis = axes.emplace_back();
            axis.lowest = varied_[i].lowest;
            axis.highest = varied_[i].highest;
            axis.logarithmic = movesPressures();
            axis.aboveNext = movesPressures() && i + 1 < varied_.size()
                             && varied_[i].stage + 1 == varied_[i + 1].stage;
            own.push_back(std::llround(
                static_cast<double>(values[static_cast<std::size_t>(varied_[i].stage - 1)])
                * 10.0));
        }
        // The case's own values, to the nearest tenth, are tried first.
        const std::optional<Tenths> found = searchLattice(axes, own, *this);
        found_.pressure = fluidCase_.stagePressure;
        found_.temperature = fluidCase_.stageTemperature;
        if (found) {
            const FluidCase best = caseAt(*found);
            found_.pressure = best.stagePressure;
            found_.temperature = best.stageTemperature;
            found_.temperature[lastSlot()] = bestTemperature_;
            found_.point = bestPoint_;
        }
        return found_;
    }

private:
    using Tenths = std::vector<std::int64_t>;  // of each varied stage, in stage order

    static constexpr double kWorst = -std::numeric_limits<double>::infinity();

    std::size_t lastSlot() const { return static_cast<std::size_t>(fluidCase_.stageCount - 1); }
    bool movesPressures() const { return plan_.quantity == SweptQuantity::pressure; }
    // The vapour pressure limit, or nullptr for a search without one.
    const VaporPressureLimit* vaporLimit() const {
        return plan_.vaporPressure ? &*plan_.vaporPressure : nullptr;
    }

    FluidCase caseAt(const Tenths& x) const {
        FluidCase run = fluidCase_;
        StageValues& values = movesPressures() ? run.stagePressure : run.stageTemperature;
        for (std::size_t i = 0; i < varied_.size(); ++i) {
            values[static_cast<std::size_t>(varied_[i].stage - 1)] = pressureOfTenths(x[i]);
        }
        return run;
    }

    SweepPoint train(const FluidCase& run, bool vaporPressure) {
        ++found_.trains;
        // A train of the coarse grid may have been run ahead, on another thread.
        SweepPoint point = pending_ ? std::move(*pending_)
                                    : limitedTrain(run, vaporPressure ? vaporLimit() : nullptr);
        pending_.reset();
        const bool lost =
            !point.computed()
            || (vaporPressure && std::isnan(limitedFigure(point.evaluation, vaporLimit()->kind)));
        if (lost) {
            const StageValues& values = movesPressures() ? run.stagePressure : run.stageTemperature;
            found_.faultRanges.resize(varied_.size(), {INFINITY, -INFINITY});
            for (std::size_t i = 0; i < varied_.size(); ++i) {
                const float value = values[static_cast<std::size_t>(varied_[i].stage - 1)];
                auto& [lowest, highest] = found_.faultRanges[i];
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
            if (found_.faults++ == 0) {
                found_.firstFault = faultOf(point);
            }
        }
        return point;
    }

    // Whether a computed train's oil meets the limit.
    bool meets(const SweepPoint& point) const {
        return point.computed()
               && limitedFigure(point.evaluation, vaporLimit()->kind) <= plan_.vaporPressure->limit;
    }

    // The train of run with the last stage at the lowest temperature that meets the limit, from
    // the case's own up to the hottest; unset when even the hottest does not.
    std::optional<SweepPoint> heatedToLimit(FluidCase& run, float& temperature) {
        const VaporPressureLimit& limit = *plan_.vaporPressure;
        float& last = run.stageTemperature[lastSlot()];
        last = limit.coolest;
        SweepPoint point = train(run, true);
        if (!point.computed() || meets(point)) {
            temperature = last;
            return point.computed() ? std::optional(std::move(point)) : std::nullopt;
        }
        if (!(limit.hottest > limit.coolest)) {
            ++found_.infeasible;
            noteLowest(limitedFigure(point.evaluation, limit.kind));
            return std::nullopt;
        }
        last = limit.hottest;
        SweepPoint hottest = train(run, true);
        if (!meets(hottest)) {
            if (hottest.computed()) {
                ++found_.infeasible;
                noteLowest(limitedFigure(hottest.evaluation, limit.kind));
            }
            return std::nullopt;
        }
        // Bisection on hundredths: below is known to break the limit, above to meet it (above
        // stands for the hottest itself, which need not lie on a hundredth). A train or a vapour
        // pressure that fails on the way counts as breaking it, so that heating goes on.
        auto below =
            static_cast<std::int64_t>(std::floor(static_cast<double>(limit.coolest) * 100.0));
        auto above =
            static_cast<std::int64_t>(std::ceil(static_cast<double>(limit.hottest) * 100.0));
        float met = limit.hottest;
        while (above - below > 1) {
            const std::int64_t middle = below + ((above - below) / 2);
            last = temperatureOfHundredths(middle);
            SweepPoint tried = train(run, true);
            if (meets(tried)) {
                above = middle;
                met = last;
                hottest = std::move(tried);
            } else {
                below = middle;
            }
        }
        temperature = met;
        return hottest;
    }

    void noteLowest(float vaporPressure) {
        if (!std::isnan(vaporPressure) && !(found_.lowestVaporPressure <= vaporPressure)) {
            found_.lowestVaporPressure = vaporPressure;
        }
    }

    // Higher is better: the gravity, or the formation volume factor with its sign turned. The
    // lattice search asks once for each set of values.
    double score(const Tenths& x) override {
        FluidCase run = caseAt(x);
        float temperature = run.stageTemperature[lastSlot()];
        if (const auto ready = prepared_.find(x); ready != prepared_.end()) {
            pending_ = std::move(ready->second);
            prepared_.erase(ready);
        }
        std::optional<SweepPoint> point;
        if (plan_.vaporPressure) {
            point = heatedToLimit(run, temperature);
        } else if (SweepPoint computed = train(run, false); computed.computed()) {
            point = std::move(computed);
        }
        double value = kWorst;
        if (point) {
            value = plan_.objective == Objective::highestGravity
                        ? static_cast<double>(point->result().stockTankOilGravity)
                        : -static_cast<double>(point->result().oilFormationVolumeFactor);
        }
        // Strictly better only, as the search judges: of equal results the first met stays.
        if (value > bestScore_) {
            bestScore_ = value;
            bestPoint_ = std::move(*point);
            bestTemperature_ = temperature;
        }
        return value;
    }

    // Runs the first train of each set of values on the threads, ahead of the search, which
    // then takes them in its own order: its counts and its choices are those of one thread.
    // Under a limit the first train is the unheated one; the heating goes on in the search.
    void prepare(const std::vector<Tenths>& tried) override {
        if (jobs_ < 2 || tried.size() < 2) {
            return;
        }
        std::vector<SweepPoint> points(tried.size());
        runChunksInOrder(
            {.chunkCount = tried.size(), .jobs = jobs_, .windowPerJob = 4, .mostInFlight = 4096},
            [](std::size_t chunk) { return chunk; },
            [&](std::size_t chunk) {
                FluidCase run = caseAt(tried[chunk]);
                if (plan_.vaporPressure) {
                    run.stageTemperature[lastSlot()] = plan_.vaporPressure->coolest;
                }
                return std::pair(chunk, limitedTrain(run, vaporLimit()));
            },
            [&](std::pair<std::size_t, SweepPoint> ready) {
                prepared_.emplace(tried[ready.first], std::move(ready.second));
            });
    }

    const FluidCase& fluidCase_;
    const OptimizePlan& plan_;
    const std::vector<VariedStage>& varied_;
    unsigned jobs_;
    std::map<Tenths, SweepPoint> prepared_;  // first trains run ahead, not yet taken
    std::optional<SweepPoint> pending_;      // the next train's, when it was run ahead
    double bestScore_ = kWorst;
    SweepPoint bestPoint_;
    float bestTemperature_ = 0;  // of the last stage, at the best
    OptimumFound found_;
};

}  // namespace

OptimumFound optimizeStages(const FluidCase& fluidCase, const OptimizePlan& plan, unsigned jobs) {
    // The search sets the varied stages' slots and, under a limit, the last stage's.
    checkStageCount(fluidCase);
    if (fluidCase.stageCount < 1) {
        refuseCount(concat("Number of separators ", std::to_string(fluidCase.stageCount),
                           ": the case has no stage to vary"));
    }
    for (const VariedStage& varied : plan.varied) {
        checkStageOfCase(fluidCase, varied.stage);
    }
    jobs = jobsOrDefault(jobs);
    OptimumFound found = Search(fluidCase, plan, std::min(jobs, kMaxJobs)).run();
    // The faults first: they are said whatever else is.
    found.warnings = searchFaultDoubts(plan, found);
    std::vector<Warning> doubts = optimumDoubts(fluidCase, plan, found);
    found.warnings.insert(found.warnings.end(), doubts.begin(), doubts.end());
    return found;
}

LimitedOptimum optimizeUnderLimit(const FluidCase& fluidCase, const OptimizePlan& plan,
                                  unsigned jobs) {
    LimitedOptimum result;
    OptimizePlan free = plan;
    free.vaporPressure.reset();
    result.unlimited = optimizeStages(fluidCase, free, jobs);
    // Without a limit there is nothing to meet: the limited optimum is the unlimited one.
    if (!result.unlimited.point || !plan.vaporPressure) {
        // The same search, not a second one: its trains are counted once, with the unlimited.
        result.limited = result.unlimited;
        result.limited.trains = 0;
        result.warnings = limitedOptimumDoubts(fluidCase, plan, result);
        return result;
    }
    // The unlimited optimum's own oil, unheated: if it meets the limit it is the best the
    // limited search could find too, since every point that meets the limit is one of its own.
    FluidCase best = fluidCase;
    best.stagePressure = result.unlimited.pressure;
    const VaporPressureKind kind = plan.vaporPressure->kind;
    SweepPoint own = limitedTrain(best, &*plan.vaporPressure);
    ++result.unlimited.trains;
    // The same train, so the same result and its warnings; the figure and its own warnings
    // are the unheated oil's.
    Evaluation& kept = result.unlimited.point->evaluation;
    const float ownVaporPressure = limitedFigure(own.evaluation, kind);
    kept.setFigureAt(static_cast<std::size_t>(limitFigure(kind).slot), ownVaporPressure);
    std::erase_if(kept.warnings,
                  [](const Warning& warning) { return warning.about == WarningAbout::figure; });
    for (Warning& warning : own.evaluation.warnings) {
        if (warning.about == WarningAbout::figure) {
            kept.warnings.push_back(std::move(warning));
        }
    }
    if (std::isnan(ownVaporPressure)) {
        ++result.unlimited.faults;
        result.unlimited.warnings = searchFaultDoubts(free, result.unlimited);
        std::vector<Warning> doubts = optimumDoubts(fluidCase, free, result.unlimited);
        result.unlimited.warnings.insert(result.unlimited.warnings.end(), doubts.begin(),
                                         doubts.end());
    }
    if (ownVaporPressure <= plan.vaporPressure->limit) {
        result.limited = result.unlimited;
        result.limited.trains = 0;
    } else {
        result.active = true;
        result.limited = optimizeStages(fluidCase, plan, jobs);
    }
    result.warnings = limitedOptimumDoubts(fluidCase, plan, result);
    return result;
}

FluidCase caseOfOptimum(const FluidCase& fluidCase, const OptimumFound& optimum) {
    FluidCase found = fluidCase;
    found.stagePressure = optimum.pressure;
    found.stageTemperature = optimum.temperature;
    return found;
}

const CaseFigure& limitFigure(VaporPressureKind kind) {
    return *findCaseFigure(kind == VaporPressureKind::vl4 ? "vapor_pressure_vl4"
                                                          : "true_vapor_pressure");
}

}  // namespace sepflash
