/*
 * Turns what the options say of a swept stage into a range ready to use, taking missing bounds
 * from the case. resolvePressureRanges takes the stages in turn and sends each to the pressure or
 * the temperature resolver, which first checks the stage against the case and then fills in and
 * judges the bounds. Problems travel as text in an error member, so a caller must look at error
 * before it reads a range. Once resolved, a range yields its values through pressureAt, and
 * caseValueOf and setStageValue read and write the matching slot of a case.
 */
#include "sweep/pressure_range.hpp"

#include <cmath>

#include "sweep/text.hpp"

namespace sepflash {

// Also covers a range of one point: the early return comes before the division by points - 1,
// which would then be zero.
float PressureRange::pressureAt(std::int32_t index) const {
    if (index >= points - 1) {
        return to;
    }
    // In double, where the steps of a float range are exact or nearly so; one rounding to
    // single at the end.
    const auto first = static_cast<double>(from);
    const auto last = static_cast<double>(to);
    // Multiplying before dividing keeps whole steps exact. From 125 to 2000 in 41 points, index 8
    // gives 1875 * 8 / 40 = 375, so 500, which is the stage's own pressure under the default
    // bounds.
    return static_cast<float>(first + ((last - first) * index) / (points - 1));
}

namespace {

std::string psia(float pressure) {
    return concat(shortestDecimal(pressure), " psia");
}

std::string degreesF(float temperature) {
    return concat(shortestDecimal(temperature), " deg F");
}

// Returns an empty string when the stage exists, otherwise the message. A stage below 1 is not
// looked for here; the option reader accepts none.
std::string stageOutsideCase(const FluidCase& fluidCase, std::int32_t stage) {
    const std::int32_t stageCount = fluidCase.stageCount;
    if (stageCount < 1) {
        return concat("the case has no separator stage to sweep (number of separators ",
                      std::to_string(stageCount), ")");
    }
    if (stage > stageCount) {
        return concat("--stage ", std::to_string(stage), " is outside the case's ",
                      std::to_string(stageCount), stageCount == 1 ? " stage" : " stages");
    }
    return {};
}

}  // namespace

float caseValueOf(const FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity) {
    // Stages count from 1 and the arrays from 0. A stage of 0 would wrap to a huge index, so the
    // stage must have been checked before.
    const auto slot = static_cast<std::size_t>(stage - 1);
    return quantity == SweptQuantity::pressure ? fluidCase.stagePressure[slot]
                                               : fluidCase.stageTemperature[slot];
}

void setStageValue(FluidCase& fluidCase, std::int32_t stage, SweptQuantity quantity, float value) {
    const auto slot = static_cast<std::size_t>(stage - 1);
    (quantity == SweptQuantity::pressure ? fluidCase.stagePressure
                                         : fluidCase.stageTemperature)[slot] = value;
}

ResolvedRange resolveTemperatureRange(const FluidCase& fluidCase, const StageSweep& options,
                                      float maxTemperature, bool nameTheStage) {
    ResolvedRange resolved;
    resolved.error = stageOutsideCase(fluidCase, options.stage);
    if (!resolved.error.empty()) {
        return resolved;
    }
    const float own = caseValueOf(fluidCase, options.stage, SweptQuantity::temperature);
    const float from = options.from.value_or(own);
    const float to = options.to.value_or(maxTemperature);
    // Negated so that a NaN bound is refused too, along with equal bounds: a stage already at 200
    // with a top of 200 leaves nothing to sweep.
    if (!(from < to)) {
        const std::string stageName = concat("stage ", std::to_string(options.stage));
        resolved.error = concat("the range ", nameTheStage ? concat("of ", stageName, " ") : "",
                                "from ", degreesF(from), " to ", degreesF(to), " is empty",
                                options.to ? ": give a --to above --from"
                                           : ": give --to, or a --max-temperature above --from");
        return resolved;
    }
    resolved.range = {.stage = options.stage,
                      .from = from,
                      .to = to,
                      .points = options.points,
                      .quantity = SweptQuantity::temperature};
    return resolved;
}

ResolvedRange resolvePressureRange(const FluidCase& fluidCase, const StageSweep& options,
                                   bool nameTheStage) {
    ResolvedRange resolved;
    const std::int32_t stageCount = fluidCase.stageCount;
    resolved.error = stageOutsideCase(fluidCase, options.stage);
    if (!resolved.error.empty()) {
        return resolved;
    }
    const auto slot = static_cast<std::size_t>(options.stage - 1);
    const float own = fluidCase.stagePressure[slot];
    const std::string stageName = concat("stage ", std::to_string(options.stage));

    float from = 0.25f * own;
    if (options.stage < stageCount) {
        const float next = fluidCase.stagePressure[slot + 1];
        // With own 500 and next 200, 0.25 * 500 = 125 lies below 200, so from becomes (200 + 500)
        // / 2 = 350. With next 100, 125 is already above it and stays.
        if (next < own && !(from > next)) {
            from = static_cast<float>((static_cast<double>(next) + static_cast<double>(own)) / 2.0);
        }
    }
    from = options.from.value_or(from);
    const float to = options.to.value_or(4.0f * own);

    // Only a default can be at fault here: given pressures were judged with the options.
    if (!(from > 0.0f)) {
        resolved.error = concat("the default --from for ", stageName, " (case pressure ", psia(own),
                                ") is not a positive pressure: give --from");
    } else if (!std::isfinite(to) || !(to > 0.0f)) {
        // Four times a very large case pressure can overflow to infinity, which the finite test
        // catches.
        resolved.error = concat("the default --to for ", stageName, " (case pressure ", psia(own),
                                ") is not a positive pressure: give --to");
    } else if (!(from < to)) {
        resolved.error = concat("the range ", nameTheStage ? concat("of ", stageName, " ") : "",
                                "from ", psia(from), " to ", psia(to), " is empty",
                                options.from ? ": give a --to above --from" : ": give --from");
    } else {
        resolved.range = {.stage = options.stage, .from = from, .to = to, .points = options.points};
    }
    return resolved;
}

ResolvedRanges resolvePressureRanges(const FluidCase& fluidCase, const SweepOptions& options) {
    ResolvedRanges resolved;
    for (const StageSweep& stage : options.stages) {
        const bool nameTheStage = options.stages.size() > 1;
        ResolvedRange range =
            options.vary == SweptQuantity::pressure
                ? resolvePressureRange(fluidCase, stage, nameTheStage)
                : resolveTemperatureRange(fluidCase, stage,
                                          options.maxTemperature.value_or(kDefaultMaxTemperature),
                                          nameTheStage);
        // The first bad stage ends the work and the ranges already found are dropped, so a result
        // never holds both an error and ranges.
        if (!range.error.empty()) {
            resolved.error = std::move(range.error);
            resolved.ranges.clear();
            break;
        }
        resolved.ranges.push_back(range.range);
    }
    return resolved;
}

}  // namespace sepflash
