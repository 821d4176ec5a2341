#pragma once

// The sweep as a self-contained SVG picture, 800 by 600: three panels over one pressure axis,
// stock tank oil gravity on top, oil formation volume factor in the middle, gas-oil ratio at
// the bottom. The highest oil gravity and the lowest formation volume factor are each marked by
// one element of class "optimum" (ids "optimum-gravity" and "optimum-fvf"), with a dashed line
// through all three panels at its pressure; the case's own pressure has a dotted line. Points
// with a fault break the curves, and their pressures are shaded in every panel.

#include <cstdint>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

inline constexpr int kPlotWidth = 800;
inline constexpr int kPlotHeight = 600;

// What the plot keeps of one point.
struct PlotPoint {
    float pressure = 0;                  // psia
    float stockTankOilGravity = 0;       // deg API
    float oilFormationVolumeFactor = 0;  // bbl/STB
    float gasOilRatio = 0;               // SCF/STB
    bool computed = false;
};

// Keeps the points of a sweep for the plot: 16 bytes each.
class PlotCollector : public SweepObserver {
public:
    explicit PlotCollector(std::int32_t expectedPoints);
    void takePoint(const SweepPoint& point) override;
    const std::vector<PlotPoint>& points() const { return points_; }

private:
    std::vector<PlotPoint> points_;
};

// Returns the SVG document. A curve of more points than the panel has pixel columns is drawn
// through the lowest and the highest point of each column, which is the same picture with far
// fewer vertices. Every text is XML-escaped; the document has no external reference.
std::string renderSweepPlot(const std::vector<PlotPoint>& points, const PressureRange& range,
                            float casePressure, const SweepSummary& summary);

}  // namespace sepflash
