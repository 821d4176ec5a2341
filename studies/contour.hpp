#pragma once

// Contour lines of a field sampled on a grid, by marching squares: each cell of four samples
// that the level separates gets one segment (two at a saddle, split as the cell's mean says),
// the crossing on each edge put where the straight line between its two samples meets the
// level. The segments are joined into lines through the edges they share.

#include <cstdint>
#include <span>
#include <vector>

namespace sepflash {

// A point in grid coordinates: x counts columns from 0 to columns - 1 and y rows from 0 to
// rows - 1, fractional between samples.
struct GridPoint {
    double x = 0;
    double y = 0;
};

struct ContourLine {
    std::vector<GridPoint> points;  // in order along the line
    bool closed = false;            // the last point joins the first
};

// A field of rows x columns samples, value(x, y) at values[x * rows + y]; a NaN sample is a
// point without a value, and no line crosses a cell that has one.
struct SampledField {
    std::int32_t columns = 0;  // x
    std::int32_t rows = 0;     // y
    std::span<const float> values;

    float at(std::int32_t x, std::int32_t y) const {
        return values[static_cast<std::size_t>(x) * static_cast<std::size_t>(rows)
                      + static_cast<std::size_t>(y)];
    }
};

// The lines where the field crosses level: a sample above the level is inside, one at or below
// it outside. Every segment belongs to exactly one line.
std::vector<ContourLine> contourLines(const SampledField& field, double level);

}  // namespace sepflash
