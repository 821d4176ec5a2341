#pragma once

// The search of the studies on an integer lattice: a coarse grid over the bounds, the start tried
// first, then coordinate-wise golden-section search from the best of it, every point scored
// once. The optimiser's coordinates are whole tenths of its stages' pressures or temperatures,
// the fit's whole tenths of the heptanes-plus molecular weight and thousandths of its specific
// gravity: what a coordinate stands for is the caller's business, and so is how a point scores.
//
// Higher scores are better; a point that cannot be judged (a train with a fault) scores
// -infinity and is never the best. Of equal scores the first met stays, so the points scored and
// the one found depend on the scores alone, not on how long anything took.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sepflash {

struct LatticeAxis {
    std::int64_t lowest = 0;  // the coordinate's bounds, both reached
    std::int64_t highest = 0;
    // The coarse grid's levels spread evenly in the coordinate's logarithm (which must then be
    // above 0) rather than in the coordinate: pressures, molecular weights.
    bool logarithmic = false;
    // The coordinate must lie above the next axis's: neighbouring stages, whose pressures fall.
    bool aboveNext = false;
};

using LatticePoint = std::vector<std::int64_t>;  // one coordinate per axis, in axis order

class LatticeScore {
public:
    virtual ~LatticeScore() = default;
    // Called once for each point the search looks at, in the search's order.
    virtual double score(const LatticePoint& point) = 0;
    // The points of the coarse grid, in the order they are about to be scored: a caller may
    // work them out ahead, on threads, as long as score then gives what it would have.
    virtual void prepare(const std::vector<LatticePoint>& points) { static_cast<void>(points); }
};

// The best point within the axes' bounds, or none when no point scored above -infinity. The
// start is scored first when it lies within the bounds.
std::optional<LatticePoint> searchLattice(std::span<const LatticeAxis> axes,
                                          const LatticePoint& start, LatticeScore& scorer);

}  // namespace sepflash
