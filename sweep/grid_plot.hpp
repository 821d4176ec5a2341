#pragma once

// A grid of two stages' pressures as a self-contained SVG picture, 800 by 600: a heat map of
// the stock tank oil gravity over the plane, the first swept stage's pressure across and the
// second's up, with labelled contour lines (one path of class "contour" per level, its level in
// data-level), a colour bar with its unit, and both axes with ticks and units. Points with a
// fault are left blank and listed in the legend; the highest gravity is marked by the element
// of id "optimum-gravity", the lowest formation volume factor by "optimum-fvf" (both of class
// "optimum") and the case's own pressures, when they lie in the grid's ranges, by class "case".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// A point with a fault, as the legend lists it.
struct PlotFault {
    std::array<float, kMaxSweptStages> pressure{};
    std::uint16_t code = 0;
};

// Keeps the oil gravity of every point of a grid, 4 bytes each, and the first few faults;
// given a limit of the true vapour pressure, also which points lie above it, hatched on the map.
class GridPlotCollector : public SweepObserver {
public:
    explicit GridPlotCollector(const SweepGrid& grid,
                               std::optional<float> vaporPressureLimit = std::nullopt);
    void takePoint(const SweepPoint& point) override;

    // By point index; NaN for a point with a fault.
    const std::vector<float>& gravities() const { return gravities_; }
    const std::vector<PlotFault>& faults() const { return faults_; }
    // By point index, with a limit: 1 where the true vapour pressure lies above it.
    const std::vector<std::uint8_t>& aboveLimit() const { return aboveLimit_; }
    std::optional<float> vaporPressureLimit() const { return limit_; }

private:
    std::vector<float> gravities_;
    std::vector<PlotFault> faults_;
    std::optional<float> limit_;
    std::vector<std::uint8_t> aboveLimit_;
};

// Returns the SVG document; caseOwn is the train of the case as entered, which the legend
// quotes whether or not the grid holds its pressures. Every text is XML-escaped; the document
// has no external reference.
std::string renderGridPlot(const GridPlotCollector& collected, const SweepGrid& grid,
                           const std::array<float, kMaxSweptStages>& casePressures,
                           const SweepPoint& caseOwn, const SweepSummary& summary);

}  // namespace sepflash
