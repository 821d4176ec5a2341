// The optimiser: a coarse grid, then coordinate-wise golden-section search on whole tenths, as
// the public header tells.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>
#include <tuple>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "run/ordered_runner.hpp"

namespace sepflash {

namespace {

// The coarse grid: at most this many trains, and this many pressures per stage.
constexpr std::int64_t kCoarseTrains = 400;
constexpr std::int32_t kMostCoarseLevels = 64;
// A guard far beyond what any search has needed: each round moves some stage or narrows a
// bracket, and brackets narrow by half.
constexpr std::int32_t kMostRounds = 1000;
constexpr double kGoldenShare = 0.61803398874989484820;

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
                concat("--stage ", std::to_string(given), " is outside the case's ",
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
            options.lowest ? "--min " : "the default --min, the case's standard temperature of ",
            degreesF(plan.lowest), ", is not below ",
            options.highest ? "--max " : "the default --max, ", degreesF(plan.highest),
            ": give --min and --max");
        return resolved;
    }
    for (std::int32_t stage : stages) {
        plan.varied.push_back({.stage = stage,
                               .lowest = firstTenthFrom(plan.lowest, false),
                               .highest = lastTenthTo(plan.highest, false),
                               .lowestIsMin = true,
                               .highestIsMax = true});
        if (plan.varied.back().lowest > plan.varied.back().highest) {
            resolved.error = concat("no temperatures lie between ", shortestDecimal(plan.lowest),
                                    " and ", degreesF(plan.highest),
                                    " on whole tenths of a deg F: widen --min and --max");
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
            "the case's one stage is its last, which --optimize never varies: its liquid is "
            "taken as the stock tank oil as it stands";
        return resolved;
    }
    std::vector<std::int32_t> stages;
    for (const std::int32_t given : options.stages) {
        if (given > stageCount || given < 1) {
            resolved.error = concat("--stage ", std::to_string(given), " is outside the case's ",
                                    std::to_string(stageCount), " stages");
            return resolved;
        }
        if (given == stageCount) {
            resolved.error =
                concat("--stage ", std::to_string(given),
                       " is the case's last stage, which --optimize never varies: its liquid is "
                       "taken as the stock tank oil as it stands");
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
        resolved.error =
            concat("the default --min, ", standard, ", is not a positive pressure: give --min");
        return resolved;
    }
    if (!(plan.highest > plan.lowest)) {
        if (options.lowest) {
            resolved.error = concat("--min ", psia(plan.lowest),
                                    " is not below the default --max, ", reservoir, ": give --max");
        } else if (options.highest) {
            resolved.error = concat("--max ", psia(plan.highest),
                                    " is not above the default --min, ", standard, ": give --min");
        } else {
            resolved.error =
                concat("the default --max, ", reservoir, ", is not above the default --min, ",
                       standard, ": give --min and --max");
        }
        return resolved;
    }
    if (!(plan.highest <= kHighestSearchPressure)) {
        resolved.error =
            concat(options.highest ? "--max " : "the default --max, ",
                   options.highest ? psia(plan.highest) : concat(reservoir, ","), " is above the ",
                   psia(kHighestSearchPressure), " the search takes: give a lower --max");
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
                " on whole tenths of a psia, with the other stages as the case has them: widen "
                "--min and --max");
            return resolved;
        }
    }
    if (options.maxTrueVaporPressure) {
        const float coolest = fluidCase.stageTemperature[static_cast<std::size_t>(stageCount - 1)];
        float hottest = options.maxTemperature.value_or(kDefaultMaxTemperature);
        if (options.maxTemperature && hottest < coolest) {
            resolved.error =
                concat("--max-temperature ", degreesF(hottest), " is below the last stage's own ",
                       degreesF(coolest), ": the stage may be heated, not cooled");
            return resolved;
        }
        // A case whose stock tank already runs above the default has no heating to offer.
        hottest = std::max(hottest, coolest);
        plan.vaporPressure = VaporPressureLimit{
            .limit = *options.maxTrueVaporPressure, .coolest = coolest, .hottest = hottest};
    }
    return resolved;
}

namespace {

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

class Search {
public:
    Search(const FluidCase& fluidCase, const OptimizePlan& plan, unsigned jobs)
        : fluidCase_(fluidCase), plan_(plan), varied_(plan.varied), jobs_(jobs) {}

    OptimumFound run() {
        coarseGrid();
        if (best_) {
            refine();
        }
        found_.pressure = fluidCase_.stagePressure;
        found_.temperature = fluidCase_.stageTemperature;
        if (best_) {
            const FluidCase best = caseAt(*best_);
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
        SweepPoint point = pending_ ? std::move(*pending_) : evaluateTrain(run, vaporPressure);
        pending_.reset();
        const bool lost =
            !point.computed() || (vaporPressure && std::isnan(point.evaluation.trueVaporPressure));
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
        return point.computed() && point.evaluation.trueVaporPressure <= plan_.vaporPressure->limit;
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
            noteLowest(point.evaluation.trueVaporPressure);
            return std::nullopt;
        }
        last = limit.hottest;
        SweepPoint hottest = train(run, true);
        if (!meets(hottest)) {
            if (hottest.computed()) {
                ++found_.infeasible;
                noteLowest(hottest.evaluation.trueVaporPressure);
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

    // Higher is better: the gravity, or the formation volume factor with its sign turned.
    double score(const Tenths& x) {
        const auto known = scores_.find(x);
        if (known != scores_.end()) {
            return known->second;
        }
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
        scores_.emplace(x, value);
        // Strictly better only: of equal results the first met stays.
        if (value > bestScore_) {
            best_ = x;
            bestScore_ = value;
            bestPoint_ = std::move(*point);
            bestTemperature_ = temperature;
        }
        return value;
    }

    // Stages whose pressures must fall from the one to the next.
    bool adjacent(std::size_t i, std::size_t j) const {
        return movesPressures() && varied_[i].stage + 1 == varied_[j].stage;
    }

    // Whether x falls from stage to stage and keeps each stage within its tenths.
    bool feasible(const Tenths& x) const {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] < varied_[i].lowest || x[i] > varied_[i].highest) {
                return false;
            }
            if (i + 1 < x.size() && adjacent(i, i + 1) && !(x[i] > x[i + 1])) {
                return false;
            }
        }
        return true;
    }

    // Up to count tenths of stage i, evenly spaced over its bounds: pressures in their
    // logarithm, temperatures as they are.
    std::vector<std::int64_t> levels(std::size_t i, std::int32_t count) const {
        const auto spread = [this](double tenths) {
            return movesPressures() ? std::log(tenths) : tenths;
        };
        const double low = spread(static_cast<double>(varied_[i].lowest));
        const double high = spread(static_cast<double>(varied_[i].highest));
        std::vector<std::int64_t> tenths;
        for (std::int32_t k = 0; k < count; ++k) {
            const double share = count == 1 ? 0.0 : static_cast<double>(k) / (count - 1);
            const double place = low + (share * (high - low));
            const auto t =
                static_cast<std::int64_t>(std::llround(movesPressures() ? std::exp(place) : place));
            const std::int64_t kept = std::clamp(t, varied_[i].lowest, varied_[i].highest);
            if (tenths.empty() || kept > tenths.back()) {
                tenths.push_back(kept);
            }
        }
        return tenths;
    }

    // The falling combinations of one level per stage: counted without running any train.
    std::int64_t combinations(const std::vector<std::vector<std::int64_t>>& grid) const {
        // ways[k]: the combinations of the stages from i on with stage i at its level k.
        std::vector<std::int64_t> below;
        for (std::size_t i = grid.size(); i-- > 0;) {
            std::vector<std::int64_t> ways(grid[i].size(), 0);
            for (std::size_t k = 0; k < grid[i].size(); ++k) {
                if (i + 1 == grid.size()) {
                    ways[k] = 1;
                    continue;
                }
                for (std::size_t m = 0; m < grid[i + 1].size(); ++m) {
                    if (!adjacent(i, i + 1) || grid[i][k] > grid[i + 1][m]) {
                        ways[k] = std::min(ways[k] + below[m], kCoarseTrains + 1);
                    }
                }
            }
            below = std::move(ways);
        }
        std::int64_t total = 0;
        for (std::int64_t w : below) {
            total = std::min(total + w, kCoarseTrains + 1);
        }
        return total;
    }

    void coarseGrid() {
        Tenths own;
        const StageValues& values =
            movesPressures() ? fluidCase_.stagePressure : fluidCase_.stageTemperature;
        for (const VariedStage& v : varied_) {
            own.push_back(std::llround(
                static_cast<double>(values[static_cast<std::size_t>(v.stage - 1)]) * 10.0));
        }
        std::vector<Tenths> tried;
        if (feasible(own)) {
            tried.push_back(own);
        }
        std::vector<std::vector<std::int64_t>> grid;
        for (std::int32_t count = kMostCoarseLevels; count >= 2; --count) {
            grid.clear();
            for (std::size_t i = 0; i < varied_.size(); ++i) {
                grid.push_back(levels(i, count));
            }
            if (combinations(grid) <= kCoarseTrains) {
                break;
            }
        }
        Tenths x(varied_.size());
        visit(grid, 0, x, tried);
        prepare(tried);
        for (const Tenths& each : tried) {
            score(each);
        }
        if (scores_.empty()) {
            // Bounds too narrow for the grid's levels to fall: the lowest pressures that do.
            for (std::size_t i = x.size(); i-- > 0;) {
                x[i] = varied_[i].lowest;
                if (i + 1 < x.size() && adjacent(i, i + 1)) {
                    x[i] = std::max(x[i], x[i + 1] + 1);
                }
            }
            score(x);
        }
        for (std::size_t i = 0; i < varied_.size(); ++i) {
            if (!movesPressures()) {
                // Temperatures are spaced evenly, and there is no ratio to speak of.
                spacing_.push_back(grid[i].size() > 1
                                       ? static_cast<double>(grid[i].back() - grid[i].front())
                                             / static_cast<double>(grid[i].size() - 1)
                                       : 10.0);
                continue;
            }
            spacing_.push_back(grid[i].size() > 1
                                   ? std::pow(static_cast<double>(grid[i].back())
                                                  / static_cast<double>(grid[i].front()),
                                              1.0 / static_cast<double>(grid[i].size() - 1))
                                   : 2.0);
        }
    }

    // The falling combinations of the grid, in the order they are tried.
    void visit(const std::vector<std::vector<std::int64_t>>& grid, std::size_t i, Tenths& x,
               std::vector<Tenths>& tried) const {
        if (i == grid.size()) {
            if (feasible(x)) {
                tried.push_back(x);
            }
            return;
        }
        for (std::int64_t t : grid[i]) {
            x[i] = t;
            if (i == 0 || !adjacent(i - 1, i) || x[i - 1] > t) {
                visit(grid, i + 1, x, tried);
            }
        }
    }

    // Runs the first train of each set of values on the threads, ahead of the search, which
    // then takes them in its own order: its counts and its choices are those of one thread.
    // Under a limit the first train is the unheated one; the heating goes on in the search.
    void prepare(const std::vector<Tenths>& tried) {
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
                return std::pair(chunk, evaluateTrain(run, plan_.vaporPressure.has_value()));
            },
            [&](std::pair<std::size_t, SweepPoint> ready) {
                prepared_.emplace(tried[ready.first], std::move(ready.second));
            });
    }

    // The tenths stage i may take with the others held at x.
    std::pair<std::int64_t, std::int64_t> roomOf(std::size_t i, const Tenths& x) const {
        std::int64_t low = varied_[i].lowest;
        std::int64_t high = varied_[i].highest;
        if (i + 1 < x.size() && adjacent(i, i + 1)) {
            low = std::max(low, x[i + 1] + 1);
        }
        if (i > 0 && adjacent(i - 1, i)) {
            high = std::min(high, x[i - 1] - 1);
        }
        return {low, high};
    }

    // The best tenth of stage i within [low, high], the others held at x: golden-section
    // search down to four tenths, then each of those.
    std::int64_t lineSearch(std::size_t i, std::int64_t low, std::int64_t high, Tenths x) {
        const auto at = [&](std::int64_t t) {
            x[i] = t;
            return score(x);
        };
        while (high - low > 3) {
            const auto reach = static_cast<std::int64_t>(
                std::llround(static_cast<double>(high - low) * kGoldenShare));
            const std::int64_t left = high - reach;
            const std::int64_t right = std::max(low + reach, left + 1);
            if (at(left) >= at(right)) {
                high = right;
            } else {
                low = left;
            }
        }
        std::int64_t best = low;
        double bestValue = at(low);
        for (std::int64_t t = low + 1; t <= high; ++t) {
            if (const double v = at(t); v > bestValue) {
                best = t;
                bestValue = v;
            }
        }
        return best;
    }

    void refine() {
        Tenths x = *best_;
        std::vector<std::int64_t> bracket;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The coarse grid's spacing about the point, as a start.
            const double start =
                movesPressures() ? static_cast<double>(x[i]) * (spacing_[i] - 1.0) : spacing_[i];
            bracket.push_back(
                std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(start))));
        }
        for (std::int32_t round = 0; round < kMostRounds; ++round) {
            const Tenths before = x;
            bool moved = false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const auto [low, high] = roomOf(i, x);
                const std::int64_t t = lineSearch(i, std::max(low, x[i] - bracket[i]),
                                                  std::min(high, x[i] + bracket[i]), x);
                Tenths candidate = x;
                candidate[i] = t;
                if (score(candidate) > score(x)) {
                    x = std::move(candidate);
                    moved = true;
                }
            }
            bool narrowest = true;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const std::int64_t move = std::abs(x[i] - before[i]);
                const auto [low, high] = roomOf(i, x);
                if (move >= bracket[i]) {
                    // Ran to the edge of its bracket: the best may lie farther.
                    bracket[i] = std::min(2 * bracket[i], std::max<std::int64_t>(high - low, 1));
                } else {
                    bracket[i] = std::max<std::int64_t>(1, std::max(2 * move, bracket[i] / 2));
                }
                narrowest = narrowest && bracket[i] == 1;
            }
            if (!moved && narrowest) {
                break;
            }
        }
    }

    const FluidCase& fluidCase_;
    const OptimizePlan& plan_;
    const std::vector<VariedStage>& varied_;
    unsigned jobs_;
    std::map<Tenths, double> scores_;
    std::map<Tenths, SweepPoint> prepared_;  // first trains run ahead, not yet taken
    std::optional<SweepPoint> pending_;      // the next train's, when it was run ahead
    std::optional<Tenths> best_;
    double bestScore_ = kWorst;
    SweepPoint bestPoint_;
    float bestTemperature_ = 0;  // of the last stage, at the best
    // The coarse grid's ratio of neighbouring pressures, or step of temperatures in tenths.
    std::vector<double> spacing_;
    OptimumFound found_;
};

}  // namespace

OptimumFound optimizeStages(const FluidCase& fluidCase, const OptimizePlan& plan, unsigned jobs) {
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    return Search(fluidCase, plan, std::min(jobs, kMaxJobs)).run();
}

LimitedOptimum optimizeUnderLimit(const FluidCase& fluidCase, const OptimizePlan& plan,
                                  unsigned jobs) {
    LimitedOptimum result;
    OptimizePlan free = plan;
    free.vaporPressure.reset();
    result.unlimited = optimizeStages(fluidCase, free, jobs);
    if (!result.unlimited.point) {
        result.limited = result.unlimited;
        return result;
    }
    // The unlimited optimum's own oil, unheated: if it meets the limit it is the best the
    // limited search could find too, since every point that meets the limit is one of its own.
    FluidCase best = fluidCase;
    best.stagePressure = result.unlimited.pressure;
    SweepPoint own = evaluateTrain(best, true);
    ++result.unlimited.trains;
    // The same train, so the same result and its warnings; the figure and its own warnings
    // are the unheated oil's.
    Evaluation& kept = result.unlimited.point->evaluation;
    const float ownVaporPressure = own.evaluation.trueVaporPressure;
    kept.trueVaporPressure = ownVaporPressure;
    std::erase_if(kept.warnings,
                  [](const Warning& warning) { return warning.about == WarningAbout::figure; });
    for (Warning& warning : own.evaluation.warnings) {
        if (warning.about == WarningAbout::figure) {
            kept.warnings.push_back(std::move(warning));
        }
    }
    if (std::isnan(ownVaporPressure)) {
        ++result.unlimited.faults;
    }
    if (ownVaporPressure <= plan.vaporPressure->limit) {
        result.limited = result.unlimited;
        result.limited.trains = 0;
        return result;
    }
    result.active = true;
    result.limited = optimizeStages(fluidCase, plan, jobs);
    return result;
}

FluidCase caseOfOptimum(const FluidCase& fluidCase, const OptimumFound& optimum) {
    FluidCase found = fluidCase;
    found.stagePressure = optimum.pressure;
    found.stageTemperature = optimum.temperature;
    return found;
}

}  // namespace sepflash
