#pragma once

// What the tool keeps of the points for its plot while they are computed, in the library's plain
// data of the plots (<sepflash/plots.hpp>): 16 bytes a point of a sweep, 4 a point of a grid (5
// with a limit of the true vapour pressure), whatever the points themselves hold.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// Keeps the points of a sweep for its plot.
class PlotCollector : public SweepObserver {
public:
    explicit PlotCollector(std::int32_t expectedPoints);
    void takePoint(const SweepPoint& point) override;
    const std::vector<SweepPlotPoint>& points() const { return points_; }

    // The plot's data, the points handed over: the range swept, the stage's own value in the
    // case and the sweep's summary.
    SweepPlotData take(const PressureRange& range, float caseValue, const SweepSummary& summary);

private:
    std::vector<SweepPlotPoint> points_;
};

// Keeps the oil gravity of every point of a grid and the first few faults; given a limit of the
// true vapour pressure, also which points lie above it, hatched on the map.
class GridPlotCollector : public SweepObserver {
public:
    explicit GridPlotCollector(const SweepGrid& grid,
                               std::optional<float> vaporPressureLimit = std::nullopt);
    void takePoint(const SweepPoint& point) override;
    const GridPlotData& data() const { return data_; }

    // The plot's data, handed over: the swept stages' own values in the case, the train of the
    // case as entered and the grid's summary added.
    GridPlotData take(const std::array<float, kMaxSweptStages>& caseValues,
                      const SweepPoint& caseOwn, const SweepSummary& summary);

private:
    GridPlotData data_;
};

}  // namespace sepflash
