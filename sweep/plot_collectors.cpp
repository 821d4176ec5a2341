/*
 * Condenses sweep points into plot data as they arrive, with one collector for a single sweep and
 * one for a grid. takePoint must have seen every point before take, which moves the data out and
 * so is called once.
 */
#include "sweep/plot_collectors.hpp"

#include <algorithm>
#include <utility>

namespace sepflash {

static_assert(sizeof(SweepPlotPoint) == 16, "a sweep's plot keeps 16 bytes a point");

PlotCollector::PlotCollector(std::int32_t expectedPoints) {
    // A negative count cast to size_t would be huge and make reserve throw, so it becomes 0.
    points_.reserve(static_cast<std::size_t>(std::max(expectedPoints, 0)));
}

void PlotCollector::takePoint(const SweepPoint& point) {
    points_.push_back(sweepPlotPoint(point));
}

SweepPlotData PlotCollector::take(const PressureRange& range, float caseValue,
                                  const SweepSummary& summary) {
    return {.range = range,
            .caseValue = caseValue,
            .points = std::move(points_),
            .optima = plotOptima(summary)};
}

GridPlotCollector::GridPlotCollector(const SweepGrid& grid, std::optional<float> vaporPressureLimit)
    : data_(gridPlotData(grid, vaporPressureLimit)) {}

void GridPlotCollector::takePoint(const SweepPoint& point) {
    addGridPlotPoint(data_, point);
}

GridPlotData GridPlotCollector::take(const std::array<float, kMaxSweptStages>& caseValues,
                                     const SweepPoint& caseOwn, const SweepSummary& summary) {
    setGridPlotCase(data_, caseValues, caseOwn, summary);
    // Returning a member copies it unless it is moved explicitly.
    return std::move(data_);
}

}  // namespace sepflash
