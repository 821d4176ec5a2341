#pragma once

// The sweep itself: the separator train of the case, once per pressure of the swept stage, and
// nothing else. Each point starts from a fresh copy of the case, so a point's results are those
// sepflash gives for the case with that stage pressure, bit for bit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "sweep/pressure_range.hpp"

namespace sepflash {

struct SweepPoint {
    std::int32_t index = 0;  // 0 .. points - 1, in sweep order
    float pressure = 0;      // psia, of the swept stage
    // The train's results; meaningful only without a fault.
    float oilFormationVolumeFactor = 0;  // bbl/STB
    float stockTankOilGravity = 0;       // deg API
    float gasOilRatio = 0;               // SCF/STB
    float separatorGasGravity = 0;       // air = 1
    float separatorGasHeatingValue = 0;  // BTU/SCF
    float stockTankOilMoles = 0;         // per mole of reservoir fluid
    // The arithmetic fault that ended the train at this pressure, if any.
    std::optional<FatalError> fault;
    bool atCasePressure = false;  // the pressure is the case's own for the stage
    // What a person should know of this point's result before taking it (a flash stopped at
    // its step limit, a figure outside what the method describes); usually none.
    std::vector<std::string> warnings;

    bool computed() const { return !fault.has_value(); }
};

// The fault's message without the blank that ends the message of every arithmetic fault.
std::string_view faultMessage(const FatalError& fault);

// Runs the train on a copy of the case with the stage's pressure (stage counted from 1) set to
// pressure. An arithmetic fault is kept in the point, not thrown.
SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage, float pressure);

// Told of every point as soon as it is computed, in sweep order.
class SweepObserver {
public:
    virtual ~SweepObserver() = default;
    virtual void takePoint(const SweepPoint& point) = 0;
};

struct SweepSummary {
    std::int32_t points = 0;
    std::int32_t faults = 0;
    // The points of the highest stock tank oil gravity and of the lowest formation volume
    // factor among the points without a fault; of equal values, the first in sweep order.
    // Unset when every point met a fault.
    std::optional<SweepPoint> highestGravity;
    std::optional<SweepPoint> lowestFormationVolumeFactor;
};

// Counts a point into the summary: a fault, or a candidate for either optimum. Of equal values
// the point counted first stays.
void countPoint(SweepSummary& summary, const SweepPoint& point);

// Evaluates the range's pressures in order, hands each point to every observer, and returns
// the optima. Holds nothing per point: what a point leaves behind is the observers' business.
SweepSummary runSweep(const FluidCase& fluidCase, const PressureRange& range,
                      std::span<SweepObserver* const> observers);

}  // namespace sepflash
