#include "sweep/pressure_range.hpp"

#include <cmath>

#include "sweep/text.hpp"

namespace sepflash {

float PressureRange::pressureAt(std::int32_t index) const {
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

}  // namespace

ResolvedRange resolvePressureRange(const FluidCase& fluidCase, const StageSweep& options,
                                   bool nameTheStage) {
    ResolvedRange resolved;
    const std::int32_t stageCount = fluidCase.stageCount;
    if (stageCount < 1) {
        resolved.error = concat("the case has no separator stage to sweep (number of separators ",
                                std::to_string(stageCount), ")");
        return resolved;
    }
    if (options.stage > stageCount) {
        resolved.error =
            concat("--stage ", std::to_string(options.stage), " is outside the case's ",
                   std::to_string(stageCount), stageCount == 1 ? " stage" : " stages");
        return resolved;
    }
    const auto slot = static_cast<std::size_t>(options.stage - 1);
    const float own = fluidCase.stagePressure[slot];
    const std::string stageName = concat("stage ", std::to_string(options.stage));

    float from = 0.25f * own;
    if (options.stage < stageCount) {
        const float next = fluidCase.stagePressure[slot + 1];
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
        ResolvedRange range = resolvePressureRange(fluidCase, stage, options.stages.size() > 1);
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
