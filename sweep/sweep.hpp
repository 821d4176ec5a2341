#pragma once

// The sweep itself: the separator train of the case, once per point, and nothing else. A point
// is a pressure of the swept stage, or in a grid a pair of pressures of two stages. Each point
// starts from a fresh copy of the case, so a point's results are those sepflash gives for the
// case with those stage pressures, bit for bit.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "sweep/pressure_range.hpp"
#include "sweep/sweep_options.hpp"

namespace sepflash {

struct SweepPoint {
    std::int32_t index = 0;  // in sweep order: in a grid, row * columns + column
    // psia (deg F when the sweep moves temperatures), of the swept stages in the order given;
    // the second is 0 in a sweep of one stage.
    std::array<float, kMaxSweptStages> pressure{};
    // The train's results; meaningful only without a fault.
    float oilFormationVolumeFactor = 0;  // bbl/STB
    float stockTankOilGravity = 0;       // deg API
    float gasOilRatio = 0;               // SCF/STB
    float separatorGasGravity = 0;       // air = 1
    float separatorGasHeatingValue = 0;  // BTU/SCF
    float stockTankOilMoles = 0;         // per mole of reservoir fluid
    float stockTankOilDensity = 0;       // lb/ft3, at standard conditions
    // psia; worked out only when asked for, and NaN where it could not be found.
    float trueVaporPressure = std::numeric_limits<float>::quiet_NaN();
    // The arithmetic fault that ended the train at this point, if any.
    std::optional<FatalError> fault;
    bool atCasePressure = false;  // every swept stage is at the case's own pressure
    // What a person should know of this point's result before taking it (a flash stopped at
    // its step limit, a figure outside what the method describes); usually none.
    std::vector<std::string> warnings;
    // Why a figure asked for beside the train's own is missing; the result stands.
    std::vector<std::string> figureWarnings;

    bool computed() const { return !fault.has_value(); }
};

// Runs the train on the case as it stands and returns its figures, or its arithmetic fault,
// which is kept in the point, not thrown. The index, the pressures and atCasePressure are left
// to the caller. With vaporPressure, also the stock tank oil's true vapour pressure.
SweepPoint evaluateTrain(const FluidCase& fluidCase, bool vaporPressure = false);

// Runs the train on a copy of the case with the stage's pressure (stage counted from 1) set to
// pressure.
SweepPoint evaluatePoint(const FluidCase& fluidCase, std::int32_t stage, float pressure);

// The points of a sweep: the pressures of one range, or of two whose product is a grid with
// the first range outer and the second inner.
class SweepGrid {
public:
    // A sweep of one stage, so that a range stands for its sweep.
    SweepGrid(const PressureRange& range);
    // One or two ranges of different stages.
    explicit SweepGrid(std::vector<PressureRange> ranges);

    std::span<const PressureRange> ranges() const { return ranges_; }
    std::int32_t pointCount() const { return pointCount_; }
    // The points of the inner range: a row of a grid, or the whole of a sweep.
    std::int32_t columns() const { return ranges_.back().points; }
    // The row and the column of a grid's point; a sweep's points are all in row 0.
    std::int32_t rowOf(std::int32_t index) const { return index / columns(); }
    std::int32_t columnOf(std::int32_t index) const { return index % columns(); }
    // The pressures of the swept stages at point index, in the order of the ranges.
    std::array<float, kMaxSweptStages> pressuresAt(std::int32_t index) const;
    // What the ranges move: one quantity for every range.
    SweptQuantity quantity() const { return ranges_.front().quantity; }

    // Each point also works out the stock tank oil's true vapour pressure.
    void addVaporPressure() { vaporPressure_ = true; }
    bool vaporPressure() const { return vaporPressure_; }

    // Runs the train on a copy of the case with the swept stages at point index's pressures.
    SweepPoint evaluate(const FluidCase& fluidCase, std::int32_t index) const;

private:
    std::vector<PressureRange> ranges_;
    std::vector<std::vector<float>> pressures_;  // of each range, worked out once
    std::int32_t pointCount_ = 0;
    bool vaporPressure_ = false;
};

// Told of every point in sweep order, on the thread that called runSweep.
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
    // The first point at the case's own pressures, if the sweep has one.
    std::optional<SweepPoint> casePoint;
};

// Counts a point into the summary: a fault, or a candidate for either optimum. Of equal values
// the point counted first stays.
void countPoint(SweepSummary& summary, const SweepPoint& point);

// Evaluates the grid's points and hands each to every observer in sweep order, and returns the
// optima. With jobs above 1, that many threads compute points ahead in chunks of consecutive
// points, a bounded number of chunks at a time, while this thread hands them on in order: the
// observers see the very points, in the very order, of a run on one thread. An exception from
// an observer stops the threads and passes on. Holds no more than the chunks in flight: what a
// point leaves behind is the observers' business.
SweepSummary runSweep(const FluidCase& fluidCase, const SweepGrid& grid,
                      std::span<SweepObserver* const> observers, unsigned jobs = 1);

}  // namespace sepflash
