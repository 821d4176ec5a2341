// The lattice search of the studies, as its header tells.

#include "studies/lattice_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace sepflash {

namespace {

// The coarse grid: at most this many points, and this many levels per axis.
constexpr std::int64_t kCoarsePoints = 400;
constexpr std::int32_t kMostCoarseLevels = 64;
// A guard far beyond what any search has needed: each round moves some coordinate or narrows a
// bracket, and brackets narrow by half.
constexpr std::int32_t kMostRounds = 1000;
constexpr double kGoldenShare = 0.61803398874989484820;
constexpr double kWorst = -std::numeric_limits<double>::infinity();

class LatticeSearch {
public:
    LatticeSearch(std::span<const LatticeAxis> axes, LatticeScore& scorer)
        : axes_(axes), scorer_(scorer) {}

    std::optional<LatticePoint> run(const LatticePoint& start) {
        coarseGrid(start);
        if (best_) {
            refine();
        }
        return best_;
    }

private:
    double score(const LatticePoint& x) {
        const auto known = scores_.find(x);
        if (known != scores_.end()) {
            return known->second;
        }
        const double value = scorer_.score(x);
        scores_.emplace(x, value);
        // Strictly better only: of equal results the first met stays.
        if (value > bestScore_) {
            best_ = x;
            bestScore_ = value;
        }
        return value;
    }

    // Coordinates that must fall from the one to the next.
    bool adjacent(std::size_t i) const { return axes_[i].aboveNext; }

    // Whether x falls where it must and keeps each coordinate within its bounds.
    bool feasible(const LatticePoint& x) const {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] < axes_[i].lowest || x[i] > axes_[i].highest) {
                return false;
            }
            if (i + 1 < x.size() && adjacent(i) && !(x[i] > x[i + 1])) {
                return false;
            }
        }
        return true;
    }

    // Up to count coordinates of axis i, evenly spaced over its bounds: in their logarithm, or
    // as they are.
    std::vector<std::int64_t> levels(std::size_t i, std::int32_t count) const {
        const bool logarithmic = axes_[i].logarithmic;
        const auto spread = [logarithmic](double coordinate) {
            return logarithmic ? std::log(coordinate) : coordinate;
        };
        const double low = spread(static_cast<double>(axes_[i].lowest));
        const double high = spread(static_cast<double>(axes_[i].highest));
        std::vector<std::int64_t> coordinates;
        for (std::int32_t k = 0; k < count; ++k) {
            const double share = count == 1 ? 0.0 : static_cast<double>(k) / (count - 1);
            const double place = low + (share * (high - low));
            const auto t =
                static_cast<std::int64_t>(std::llround(logarithmic ? std::exp(place) : place));
            const std::int64_t kept = std::clamp(t, axes_[i].lowest, axes_[i].highest);
            if (coordinates.empty() || kept > coordinates.back()) {
                coordinates.push_back(kept);
            }
        }
        return coordinates;
    }

    // The combinations of one level per axis that fall where they must, counted without
    // scoring any.
    std::int64_t combinations(const std::vector<std::vector<std::int64_t>>& grid) const {
        // ways[k]: the combinations of the axes from i on with axis i at its level k.
        std::vector<std::int64_t> below;
        for (std::size_t i = grid.size(); i-- > 0;) {
            std::vector<std::int64_t> ways(grid[i].size(), 0);
            for (std::size_t k = 0; k < grid[i].size(); ++k) {
                if (i + 1 == grid.size()) {
                    ways[k] = 1;
                    continue;
                }
                for (std::size_t m = 0; m < grid[i + 1].size(); ++m) {
                    if (!adjacent(i) || grid[i][k] > grid[i + 1][m]) {
                        ways[k] = std::min(ways[k] + below[m], kCoarsePoints + 1);
                    }
                }
            }
            below = std::move(ways);
        }
        std::int64_t total = 0;
        for (std::int64_t w : below) {
            total = std::min(total + w, kCoarsePoints + 1);
        }
        return total;
    }

    void coarseGrid(const LatticePoint& start) {
        std::vector<LatticePoint> tried;
        if (feasible(start)) {
            tried.push_back(start);
        }
        std::vector<std::vector<std::int64_t>> grid;
        for (std::int32_t count = kMostCoarseLevels; count >= 2; --count) {
            grid.clear();
            for (std::size_t i = 0; i < axes_.size(); ++i) {
                grid.push_back(levels(i, count));
            }
            if (combinations(grid) <= kCoarsePoints) {
                break;
            }
        }
        LatticePoint x(axes_.size());
        visit(grid, 0, x, tried);
        scorer_.prepare(tried);
        for (const LatticePoint& each : tried) {
            score(each);
        }
        if (scores_.empty()) {
            // Bounds too narrow for the grid's levels to fall: the lowest coordinates that do.
            for (std::size_t i = x.size(); i-- > 0;) {
                x[i] = axes_[i].lowest;
                if (i + 1 < x.size() && adjacent(i)) {
                    x[i] = std::max(x[i], x[i + 1] + 1);
                }
            }
            score(x);
        }
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            if (!axes_[i].logarithmic) {
                // Spaced evenly: the step between levels, as there is no ratio to speak of.
                spacing_.push_back(grid[i].size() > 1
                                       ? static_cast<double>(grid[i].back() - grid[i].front())
                                             / static_cast<double>(grid[i].size() - 1)
                                       : 10.0);
                continue;
            }
            spacing_.push_back(grid[i].size() > 1
                                   ? std::pow(static_cast<double>(grid[i].back())
                                                  / static_cast<double>(grid[i].front()),
                                              1.0 / static_cast<double>(grid[i].size() - 1))
                                   : 2.0);
        }
    }

    // The combinations of the grid that fall where they must, in the order they are tried.
    void visit(const std::vector<std::vector<std::int64_t>>& grid, std::size_t i, LatticePoint& x,
               std::vector<LatticePoint>& tried) const {
        if (i == grid.size()) {
            if (feasible(x)) {
                tried.push_back(x);
            }
            return;
        }
        for (std::int64_t t : grid[i]) {
            x[i] = t;
            if (i == 0 || !adjacent(i - 1) || x[i - 1] > t) {
                visit(grid, i + 1, x, tried);
            }
        }
    }

    // The coordinates axis i may take with the others held at x.
    std::pair<std::int64_t, std::int64_t> roomOf(std::size_t i, const LatticePoint& x) const {
        std::int64_t low = axes_[i].lowest;
        std::int64_t high = axes_[i].highest;
        if (i + 1 < x.size() && adjacent(i)) {
            low = std::max(low, x[i + 1] + 1);
        }
        if (i > 0 && adjacent(i - 1)) {
            high = std::min(high, x[i - 1] - 1);
        }
        return {low, high};
    }

    // The best coordinate of axis i within [low, high], the others held at x: golden-section
    // search down to four coordinates, then each of those.
    std::int64_t lineSearch(std::size_t i, std::int64_t low, std::int64_t high, LatticePoint x) {
        const auto at = [&](std::int64_t t) {
            x[i] = t;
            return score(x);
        };
        while (high - low > 3) {
            const auto reach = static_cast<std::int64_t>(
                std::llround(static_cast<double>(high - low) * kGoldenShare));
            const std::int64_t left = high - reach;
            const std::int64_t right = std::max(low + reach, left + 1);
            if (at(left) >= at(right)) {
                high = right;
            } else {
                low = left;
            }
        }
        std::int64_t best = low;
        double bestValue = at(low);
        for (std::int64_t t = low + 1; t <= high; ++t) {
            if (const double v = at(t); v > bestValue) {
                best = t;
                bestValue = v;
            }
        }
        return best;
    }

    void refine() {
        LatticePoint x = *best_;
        std::vector<std::int64_t> bracket;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The coarse grid's spacing about the point, as a start.
            const double start = axes_[i].logarithmic
                                     ? static_cast<double>(x[i]) * (spacing_[i] - 1.0)
                                     : spacing_[i];
            bracket.push_back(
                std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(start))));
        }
        for (std::int32_t round = 0; round < kMostRounds; ++round) {
            const LatticePoint before = x;
            bool moved = false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const auto [low, high] = roomOf(i, x);
                const std::int64_t t = lineSearch(i, std::max(low, x[i] - bracket[i]),
                                                  std::min(high, x[i] + bracket[i]), x);
                LatticePoint candidate = x;
                candidate[i] = t;
                if (score(candidate) > score(x)) {
                    x = std::move(candidate);
                    moved = true;
                }
            }
            bool narrowest = true;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const std::int64_t move = std::abs(x[i] - before[i]);
                const auto [low, high] = roomOf(i, x);
                if (move >= bracket[i]) {
                    // Ran to the edge of its bracket: the best may lie farther.
                    bracket[i] = std::min(2 * bracket[i], std::max<std::int64_t>(high - low, 1));
                } else {
                    bracket[i] = std::max<std::int64_t>(1, std::max(2 * move, bracket[i] / 2));
                }
                narrowest = narrowest && bracket[i] == 1;
            }
            if (!moved && narrowest) {
                break;
            }
        }
    }

    std::span<const LatticeAxis> axes_;
    LatticeScore& scorer_;
    std::map<LatticePoint, double> scores_;
    std::optional<LatticePoint> best_;
    double bestScore_ = kWorst;
    // The coarse grid's ratio of neighbouring levels, or step between them.
    std::vector<double> spacing_;
};

}  // namespace

std::optional<LatticePoint> searchLattice(std::span<const LatticeAxis> axes,
                                          const LatticePoint& start, LatticeScore& scorer) {
    return LatticeSearch(axes, scorer).run(start);
}

}  // namespace sepflash
