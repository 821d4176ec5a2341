// The values of a sweep: the range of each swept stage, from the request and the case.

#include <cmath>
#include <set>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "studies/stage_checks.hpp"

namespace sepflash {

// Turns a request to sweep separator stages into checked pressure or temperature ranges, and
// computes the values along such a range. In resolveSweep the request is first judged by itself,
// then each stage is resolved against the case, whose own values help fill in the ends not given,
// and the grid is built only when both passes find no problem. A problem with the request comes
// back as text in an error string, empty on success, while a stage count above kMaxStages throws.
float PressureRange::pressureAt(std::int32_t index) const {
    // The last index returns the end itself, untouched by rounding, and a range of one point never
    // reaches the division by points - 1. With 5 points from 100 to 500, index 1 gives 100 + 400 *
    // 1 / 4 = 200.
    if (index >= points - 1) {
        return to;
    }
    // In double, where the steps of a float range are exact or nearly so; one rounding to
    // single at the end.
    const auto first = static_cast<double>(from);
    const auto last = static_cast<double>(to);
    return static_cast<float>(first + ((last - first) * index) / (points - 1));
}

namespace {

std::string psia(float pressure) {
    return concat(shortestDecimal(pressure), " psia");
}

std::string degreesF(float temperature) {
    return concat(shortestDecimal(temperature), " deg F");
}

// Never a stage of any case, in the words of a request's problem rather than a fatal error.
std::string stageOutOfRange(std::int32_t stage) {
    if (stage < 1 || stage > kMaxStages) {
        return concat("stage ", std::to_string(stage), " is out of range 1 to ",
                      std::to_string(kMaxStages));
    }
    return {};
}

// Gives the problem as text, or an empty string when the stage belongs to the case. The count is
// checked against kMaxStages first and throws, so after an empty result the stage is a valid
// index, less one, into the case's stage arrays.
std::string stageOutsideCase(const FluidCase& fluidCase, std::int32_t stage,
                             const StudyWords& words) {
    checkStageCount(fluidCase);
    if (std::string problem = stageOutOfRange(stage); !problem.empty()) {
        return problem;
    }
    const std::int32_t stageCount = fluidCase.stageCount;
    // Tested before the comparison below, which would otherwise report a case without separators
    // as a stage outside 0 stages, or a negative number of them.
    if (stageCount < 1) {
        return concat("the case has no separator stage to sweep (number of separators ",
                      std::to_string(stageCount), ")");
    }
    if (stage > stageCount) {
        return concat(words.stage, std::to_string(stage), " is outside the case's ",
                      std::to_string(stageCount), stageCount == 1 ? " stage" : " stages");
    }
    return {};
}

}  // namespace

// Stages count from 1 and the arrays from 0. The check only keeps the index within the arrays: a
// stage above the case's own count still passes, so a caller that cares must compare it with
// stageCount first.
float caseValueOf(const FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity) {
    checkStageNumber(stage);
    const auto slot = static_cast<std::size_t>(stage - 1);
    return quantity == SweptQuantity::pressure ? fluidCase.stagePressure[slot]
                                               : fluidCase.stageTemperature[slot];
}

// The counterpart of caseValueOf, with the same slot and the same check. The conditional picks the
// array itself, not a copy, so the assignment lands in the case.
void setStageValue(FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity, float value) {
    checkStageNumber(stage);
    const auto slot = static_cast<std::size_t>(stage - 1);
    (quantity == SweptQuantity::pressure ? fluidCase.stagePressure
                                         : fluidCase.stageTemperature)[slot] = value;
}

// The range runs from the case's own temperature up to maxTemperature unless the options give an
// end. On a problem only the error is filled in, and the range must not be used.
ResolvedRange resolveTemperatureRange(const FluidCase& fluidCase, const StageSweep& options,
                                      float maxTemperature, bool nameTheStage,
                                      const StudyWords& words) {
    ResolvedRange resolved;
    resolved.error = stageOutsideCase(fluidCase, options.stage, words);
    if (!resolved.error.empty()) {
        return resolved;
    }
    const float own = caseValueOf(fluidCase, options.stage, SweptQuantity::temperature);
    const float from = options.from.value_or(own);
    const float to = options.to.value_or(maxTemperature);
    // Written as a negation so that a NaN end is refused along with equal or reversed ends. The
    // advice in the message depends on whether the upper end was given or came from
    // maxTemperature.
    if (!(from < to)) {
        const std::string stageName = concat("stage ", std::to_string(options.stage));
        resolved.error = concat("the range ", nameTheStage ? concat("of ", stageName, " ") : "",
                                "from ", degreesF(from), " to ", degreesF(to), " is empty",
                                options.to ? concat(": give a ", words.to, " above ", words.from)
                                           : concat(": give ", words.to, ", or a ",
                                                    words.maxTemperature, " above ", words.from));
        return resolved;
    }
    resolved.range = {.stage = options.stage,
                      .from = from,
                      .to = to,
                      .points = options.points,
                      .quantity = SweptQuantity::temperature};
    return resolved;
}

// The default range is a quarter to four times the case's pressure for the stage: 500 psia gives
// 125 to 2000. The lower end is raised when it would not stay above the next stage's pressure.
ResolvedRange resolvePressureRange(const FluidCase& fluidCase, const StageSweep& options,
                                   bool nameTheStage, const StudyWords& words) {
    ResolvedRange resolved;
    const std::int32_t stageCount = fluidCase.stageCount;
    resolved.error = stageOutsideCase(fluidCase, options.stage, words);
    if (!resolved.error.empty()) {
        return resolved;
    }
    const auto slot = static_cast<std::size_t>(options.stage - 1);
    const float own = fluidCase.stagePressure[slot];
    const std::string stageName = concat("stage ", std::to_string(options.stage));

    float from = 0.25f * own;
    if (options.stage < stageCount) {
        const float next = fluidCase.stagePressure[slot + 1];
        // With 500 psia here and 200 in the next stage, the quarter, 125, is not above 200, so the
        // sweep starts halfway, at 350. With 100 in the next stage 125 stands. A next stage at or
        // above this one leaves the quarter alone. Reading slot + 1 is within the array because
        // stage is below stageCount, which was checked against kMaxStages.
        if (next < own && !(from > next)) {
            from = static_cast<float>((static_cast<double>(next) + static_cast<double>(own)) / 2.0);
        }
    }
    // A given lower end replaces the default outright and is not compared with the next stage's
    // pressure.
    from = options.from.value_or(from);
    const float to = options.to.value_or(4.0f * own);

    // Only a default can be at fault here: given pressures were judged with the options.
    if (!(from > 0.0f)) {
        resolved.error = concat("the default ", words.from, " for ", stageName, " (case pressure ",
                                psia(own), ") is not a positive pressure: give ", words.from);
    } else if (!std::isfinite(to) || !(to > 0.0f)) {
        // Four times a very large case pressure can overflow to infinity, which is refused here.
        resolved.error = concat("the default ", words.to, " for ", stageName, " (case pressure ",
                                psia(own), ") is not a positive pressure: give ", words.to);
    } else if (!(from < to)) {
        resolved.error = concat("the range ", nameTheStage ? concat("of ", stageName, " ") : "",
                                "from ", psia(from), " to ", psia(to), " is empty",
                                options.from ? concat(": give a ", words.to, " above ", words.from)
                                             : concat(": give ", words.from));
    } else {
        resolved.range = {.stage = options.stage, .from = from, .to = to, .points = options.points};
    }
    return resolved;
}

// Resolves either quantity, as request.vary says, with one range per stage in the request's order.
// The first problem ends the loop and drops the ranges already found, so a caller never sees a
// partial list beside an error.
ResolvedRanges resolvePressureRanges(const FluidCase& fluidCase, const SweepRequest& request) {
    ResolvedRanges resolved;
    for (const StageSweep& stage : request.stages) {
        const bool nameTheStage = request.stages.size() > 1;
        ResolvedRange range =
            request.vary == SweptQuantity::pressure
                ? resolvePressureRange(fluidCase, stage, nameTheStage, request.words)
                : resolveTemperatureRange(fluidCase, stage,
                                          request.maxTemperature.value_or(kDefaultMaxTemperature),
                                          nameTheStage, request.words);
        if (!range.error.empty()) {
            resolved.error = std::move(range.error);
            resolved.ranges.clear();
            break;
        }
        resolved.ranges.push_back(range.range);
    }
    return resolved;
}

namespace {

// What a command line judges before it reads the case, for a request made otherwise.
std::string givenValueProblem(const SweepRequest& request) {
    if (request.stages.empty() || request.stages.size() > kMaxSweptStages) {
        return "a sweep varies one stage and a grid two";
    }
    const std::string_view what = quantityName(request.vary);
    const auto outside = [&](float value) {
        // The comparisons are negated so that NaN counts as outside, as infinity does.
        return request.vary == SweptQuantity::pressure
                   ? !(value > 0.0f && std::isfinite(value))
                   : !(value > kAbsoluteZeroFahrenheit && std::isfinite(value));
    };
    std::set<std::int32_t> seen;
    std::int64_t points = 1;
    for (const StageSweep& stage : request.stages) {
        const std::string name = concat("stage ", std::to_string(stage.stage));
        if (std::string problem = stageOutOfRange(stage.stage); !problem.empty()) {
            return problem;
        }
        if (!seen.insert(stage.stage).second) {
            return concat(name, " is given twice: a grid sweeps two different stages");
        }
        // This limit must come before the product below, so that no zero, negative or huge count
        // enters it.
        if (stage.points < kMinSweepPoints || stage.points > kMaxSweepPoints) {
            return concat(name, ": ", std::to_string(stage.points), " points is out of range ",
                          std::to_string(kMinSweepPoints), " to ", std::to_string(kMaxSweepPoints));
        }
        for (const std::optional<float>& end : {stage.from, stage.to}) {
            if (end && outside(*end)) {
                return concat(name, ": ", shortestDecimal(*end), " is not a ", what,
                              request.vary == SweptQuantity::pressure
                                  ? " above 0"
                                  : " above absolute zero, -459.67 deg F");
            }
        }
        if (stage.from && stage.to && !(*stage.from < *stage.to)) {
            return concat(name, ": from ", shortestDecimal(*stage.from), " is not below to ",
                          shortestDecimal(*stage.to));
        }
        points *= stage.points;
    }
    // Each stage may be within its own limit while the product is not: 200 by 300 points already
    // make 60000 runs of the grid.
    if (points > kMaxGridPoints) {
        return concat("the grid's ", std::to_string(points), " points are more than the ",
                      std::to_string(kMaxGridPoints), " a grid may hold");
    }
    if (request.maxTemperature
        && !(*request.maxTemperature > kAbsoluteZeroFahrenheit
             && std::isfinite(*request.maxTemperature))) {
        return concat("the maximum temperature, ", shortestDecimal(*request.maxTemperature),
                      " deg F, is not above absolute zero, -459.67 deg F");
    }
    return {};
}

}  // namespace

// The order matters: the ranges are resolved only from a request already judged, since the
// pressure messages blame the defaults for any end that is not positive. On a problem the function
// returns before the grid is made, so check error before using grid.
ResolvedSweep resolveSweep(const FluidCase& fluidCase, const SweepRequest& request) {
    checkStageCount(fluidCase);
    ResolvedSweep resolved;
    resolved.error = givenValueProblem(request);
    if (!resolved.error.empty()) {
        return resolved;
    }
    ResolvedRanges ranges = resolvePressureRanges(fluidCase, request);
    if (!ranges.error.empty()) {
        resolved.error = std::move(ranges.error);
        return resolved;
    }
    resolved.grid.emplace(std::move(ranges.ranges));
    // The request is const, so the figures are adjusted in a copy.
    Wanted figures = request.figures;
    figures.ask("stage_figures", false);
    resolved.grid->want(figures);
    return resolved;
}

std::string_view quantityName(SweptQuantity quantity) {
    return quantity == SweptQuantity::pressure ? "pressure" : "temperature";
}

std::string_view quantityUnit(SweptQuantity quantity) {
    return quantity == SweptQuantity::pressure ? "psia" : "deg F";
}

}  // namespace sepflash
