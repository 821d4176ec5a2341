#include "studies/contour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sepflash {

namespace {

// A crossing of the level on the edge between two neighbouring samples. An edge is named by
// the sample it starts from and its direction, along x or along y, so that the two cells on
// either side of it name it alike.
struct Crossing {
    std::int64_t edge = 0;
    GridPoint point;
};

struct Segment {
    std::array<Crossing, 2> ends;
};

class Marcher {
public:
    Marcher(const SampledField& field, double level) : field_(field), level_(level) {}

    std::vector<Segment> segments() const {
        std::vector<Segment> found;
        for (std::int32_t x = 0; x + 1 < field_.columns; ++x) {
            for (std::int32_t y = 0; y + 1 < field_.rows; ++y) {
                addCell(x, y, found);
            }
        }
        return found;
    }

private:
    // The corners of cell (x, y) counterclockwise from (x, y): a, b = (x + 1, y), c = (x + 1,
    // y + 1), d = (x, y + 1); the edges between them bottom (a-b), right (b-c), top (d-c) and
    // left (a-d).
    void addCell(std::int32_t x, std::int32_t y, std::vector<Segment>& found) const {
        const auto a = static_cast<double>(field_.at(x, y));
        const auto b = static_cast<double>(field_.at(x + 1, y));
        const auto c = static_cast<double>(field_.at(x + 1, y + 1));
        const auto d = static_cast<double>(field_.at(x, y + 1));
        if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) {
            return;
        }
        const int inside = (a > level_ ? 1 : 0) | (b > level_ ? 2 : 0) | (c > level_ ? 4 : 0)
                           | (d > level_ ? 8 : 0);
        if (inside == 0 || inside == 15) {
            return;
        }
        const Crossing bottom = along(x, y, true, a, b);
        const Crossing right = along(x + 1, y, false, b, c);
        const Crossing top = along(x, y + 1, true, d, c);
        const Crossing left = along(x, y, false, a, d);
        const auto add = [&found](const Crossing& p, const Crossing& q) {
            found.push_back({{p, q}});
        };
        // Each pattern and its complement cut the cell alike.
        switch (inside == 5 || inside == 10 ? inside : std::min(inside, 15 - inside)) {
            case 1:
                add(bottom, left);
                break;
            case 2:
                add(bottom, right);
                break;
            case 3:
                add(left, right);
                break;
            case 4:
                add(right, top);
                break;
            case 6:
                add(bottom, top);
                break;
            case 7:
                add(left, top);
                break;
            case 5:
            case 10: {
                // A saddle: the mean of the corners says which diagonal pair is joined.
                const bool middleInside = (a + b + c + d) / 4.0 > level_;
                if ((inside == 5) == middleInside) {
                    // a and c joined through the middle (or b and d outside it): b and d are cut
                    // off, each by the two edges beside it.
                    add(bottom, right);
                    add(top, left);
                } else {
                    add(bottom, left);
                    add(right, top);
                }
                break;
            }
            default:
                break;
        }
    }

    // The crossing on the edge from sample (x, y) one step along x (or along y), between the
    // values p there and q at the other end.
    Crossing along(std::int32_t x, std::int32_t y, bool alongX, double p, double q) const {
        const double t = q == p ? 0.5 : std::clamp((level_ - p) / (q - p), 0.0, 1.0);
        const std::int64_t sample = std::int64_t{x} * field_.rows + y;
        Crossing crossing;
        crossing.edge = (sample * 2) + (alongX ? 0 : 1);
        crossing.point = alongX ? GridPoint{x + t, static_cast<double>(y)}
                                : GridPoint{static_cast<double>(x), y + t};
        return crossing;
    }

    const SampledField& field_;
    double level_;
};

}  // namespace

std::vector<ContourLine> contourLines(const SampledField& field, double level) {
    const std::vector<Segment> segments = Marcher(field, level).segments();
    // Each edge is crossed once and lies between at most two cells, so an end of a segment is
    // shared with at most one other segment: pair them up through their edges.
    std::vector<std::pair<std::int64_t, std::size_t>> ends;  // edge, 2 * segment + end
    ends.reserve(segments.size() * 2);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        ends.emplace_back(segments[s].ends[0].edge, 2 * s);
        ends.emplace_back(segments[s].ends[1].edge, (2 * s) + 1);
    }
    std::sort(ends.begin(), ends.end());
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(ends.size(), kNone);  // by 2 * segment + end
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        if (ends[i].first == ends[i + 1].first) {
            partner[ends[i].second] = ends[i + 1].second;
            partner[ends[i + 1].second] = ends[i].second;
            ++i;
        }
    }

    std::vector<ContourLine> lines;
    std::vector<bool> used(segments.size(), false);
    // Follows the line from segment s, entered at its end `in`, until it ends or closes.
    const auto follow = [&](std::size_t s, std::size_t in, ContourLine& line) {
        line.points.push_back(segments[s].ends[in].point);
        for (;;) {
            used[s] = true;
            const std::size_t out = 1 - in;
            const std::size_t next = partner[(2 * s) + out];
            if (next == kNone) {
                line.points.push_back(segments[s].ends[out].point);
                return;
            }
            if (used[next / 2]) {
                line.closed = true;
                return;
            }
            line.points.push_back(segments[s].ends[out].point);
            s = next / 2;
            in = next % 2;
        }
    };
    // Lines with two ends first, from one of their ends; then the closed ones.
    for (std::size_t s = 0; s < segments.size(); ++s) {
        for (std::size_t end = 0; end < 2 && !used[s]; ++end) {
            if (partner[(2 * s) + end] == kNone) {
                follow(s, end, lines.emplace_back());
            }
        }
    }
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (!used[s]) {
            follow(s, 0, lines.emplace_back());
        }
    }
    return lines;
}

}  // namespace sepflash
