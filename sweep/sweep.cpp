#include "sweep/sweep.hpp"

#include "flash/separator_train.hpp"
#include "run/warnings.hpp"

namespace sepflash {

std::string_view faultMessage(const FatalError& fault) {
    std::string_view text = fault.message();
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage, float pressure) {
    const auto slot = static_cast<std::size_t>(stage - 1);
    SweepPoint point;
    point.pressure = pressure;
    point.atCasePressure = pressure == fluidCase.stagePressure[slot];
    FluidCase run = fluidCase;
    run.stagePressure[slot] = pressure;
    try {
        const TrainResult result = runSeparatorTrain(run);
        point.oilFormationVolumeFactor = result.oilFormationVolumeFactor;
        point.stockTankOilGravity = result.stockTankOilGravity;
        point.gasOilRatio = result.gasOilRatio;
        point.separatorGasGravity = result.separatorGasGravity;
        point.separatorGasHeatingValue = result.separatorGasHeatingValue;
        point.stockTankOilMoles = result.stockTankOilMoles;
        point.warnings = resultWarnings(result);
    } catch (const FatalError& fault) {
        // A fault at one pressure says nothing of the next: keep it with the point and go on.
        point.fault = fault;
    }
    return point;
}

void countPoint(SweepSummary& summary, const SweepPoint& point) {
    if (!point.computed()) {
        ++summary.faults;
        return;
    }
    // Strict comparisons: of equal values the first point met stays.
    if (!summary.highestGravity
        || point.stockTankOilGravity > summary.highestGravity->stockTankOilGravity) {
        summary.highestGravity = point;
    }
    if (!summary.lowestFormationVolumeFactor
        || point.oilFormationVolumeFactor
               < summary.lowestFormationVolumeFactor->oilFormationVolumeFactor) {
        summary.lowestFormationVolumeFactor = point;
    }
}

SweepSummary runSweep(const FluidCase& fluidCase, const PressureRange& range,
                      std::span<SweepObserver* const> observers) {
    SweepSummary summary;
    summary.points = range.points;
    for (std::int32_t index = 0; index < range.points; ++index) {
        SweepPoint point = evaluatePoint(fluidCase, range.stage, range.pressureAt(index));
        point.index = index;
        for (SweepObserver* observer : observers) {
            observer->takePoint(point);
        }
        countPoint(summary, point);
    }
    return summary;
}

}  // namespace sepflash
