/*
 * Gathers the oil gravities computed over a grid of two swept stage values, and draws them as an
 * SVG picture: a coloured map with contours, marks for the case and the optima, a colour bar and a
 * legend. The gathering half fills a GridPlotData whose slots start as NaN, takes points in any
 * order, and then takes the case and the optima. The drawing half checks that data once and relies
 * on the check from then on. SVG paints in document order, so the sequence of drawing calls
 * decides what covers what, and all parts append to one shared Builder.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <sepflash/sepflash.hpp>
#include "core/concat.hpp"
#include "studies/contour.hpp"
#include "studies/plot_parts.hpp"

namespace sepflash {

using svg::at;
using svg::Builder;
using svg::escaped;
using svg::fixedText;
using svg::niceStep;
using svg::Scale;
using svg::stepDecimals;
using svg::tickText;

// Stores one gravity in the slot its index names. The slot order is the one valueAt reads, column
// times rows plus row, so an index counted any other way would scramble the map without an error.
void GridPlotData::addComputed(std::int32_t index, float gravity, bool aboveTheLimit) {
    const auto slot = static_cast<std::size_t>(index);
    // The sign is tested on the index itself, because a negative one has already wrapped to a huge
    // slot. The error text therefore prints index and not slot.
    if (index < 0 || slot >= gravities.size()) {
        throw std::invalid_argument(concat("a grid of ", std::to_string(gravities.size()),
                                           " points has no point ", std::to_string(index)));
    }
    gravities[slot] = gravity;
    // Without a limit aboveLimit is empty, so the size test drops the mark. A mark is set here and
    // not taken back, even if the same index is added again with a lower vapour pressure.
    if (aboveTheLimit && slot < aboveLimit.size()) {
        aboveLimit[slot] = 1;
    }
}

// Counts every fault but keeps the details of the first kListedGridFaults, so a grid full of
// faults costs little memory. The gravity slot isn't touched: it stays NaN, and that is what
// leaves the point blank on the map.
void GridPlotData::addFault(const std::array<float, kMaxSweptStages>& values, std::uint16_t code) {
    ++faults;
    if (firstFaults.size() < kListedGridFaults) {
        firstFaults.push_back({.values = values, .code = code});
    }
}

// Makes the empty data that addGridPlotPoint then fills, with one slot for each point of the grid.
GridPlotData gridPlotData(const SweepGrid& grid, std::optional<float> vaporPressureLimit) {
    GridPlotData data;
    for (std::size_t k = 0; k < kMaxSweptStages && k < grid.ranges().size(); ++k) {
        data.ranges[k] = grid.ranges()[k];
    }
    // NaN stands for "no value" throughout the drawing. A point that is not added later looks just
    // like a faulted one on the map, but is not counted in faults.
    data.gravities.assign(static_cast<std::size_t>(grid.pointCount()),
                          std::numeric_limits<float>::quiet_NaN());
    data.vaporPressureLimit = vaporPressureLimit;
    // aboveLimit has a slot for each point when there is a limit and none otherwise.
    // checkGridPlotData demands that pairing before hatchAboveLimit indexes it.
    if (vaporPressureLimit) {
        data.aboveLimit.assign(data.gravities.size(), 0);
    }
    return data;
}

// Sorts a point into the gravities or the faults. The vapour pressure is looked up only when a
// limit is set, and a point exactly on the limit does not count as above it.
void addGridPlotPoint(GridPlotData& data, const SweepPoint& point) {
    if (point.computed()) {
        data.addComputed(
            point.index, point.result().stockTankOilGravity,
            data.vaporPressureLimit
                && point.evaluation.figure("true_vapor_pressure") > *data.vaporPressureLimit);
    } else {
        data.addFault(point.pressure, point.fault()->code());
    }
}

// Fills in what belongs to the whole sweep and not to one point. The optima are worked out from
// summary at the moment of the call, so it must already cover the points to be shown.
void setGridPlotCase(GridPlotData& data, const std::array<float, kMaxSweptStages>& caseValues,
                     const SweepPoint& caseOwn, const SweepSummary& summary) {
    data.caseValues = caseValues;
    data.optima = plotOptima(summary);
    // Either branch clears what the other sets, so a second call leaves no stale gravity or fault
    // text. The legend prints the gravity if there is one and the fault text otherwise.
    if (caseOwn.computed()) {
        data.caseGravity = caseOwn.result().stockTankOilGravity;
        data.caseFault.clear();
    } else {
        data.caseGravity.reset();
        data.caseFault = caseOwn.fault()->messageText();
    }
}

// Does the whole gathering in one call, for a sweep whose points are all at hand. A caller that
// gets its points one at a time can make the same three calls itself.
GridPlotData gridPlotData(std::span<const SweepPoint> points, const SweepGrid& grid,
                          const std::array<float, kMaxSweptStages>& caseValues,
                          const SweepPoint& caseOwn, const SweepSummary& summary,
                          std::optional<float> vaporPressureLimit) {
    GridPlotData data = gridPlotData(grid, vaporPressureLimit);
    for (const SweepPoint& point : points) {
        addGridPlotPoint(data, point);
    }
    setGridPlotCase(data, caseValues, caseOwn, summary);
    return data;
}

namespace {

// Layout in user units, which are pixels at 800 by 600: the map on the left, the colour bar to
// its right, the legend under the pressure axis.
constexpr double kLeft = 84.0;
constexpr double kRight = 624.0;
constexpr double kTop = 48.0;
// Pixel y grows downwards in SVG, so the bottom has the larger number. Upward distances on the map
// are therefore subtracted from kBottom.
constexpr double kBottom = 444.0;
constexpr double kBarLeft = 664.0;
constexpr double kBarRight = 684.0;
constexpr double kTitleBaseline = 28.0;
constexpr double kPressureLabelBaseline = 462.0;
constexpr double kPressureTitleBaseline = 486.0;
constexpr double kAcrossTitleX = 24.0;
constexpr double kBarTitleX = 772.0;
constexpr std::array<double, 3> kLegendBaseline = {516.0, 540.0, 564.0};
constexpr double kLegendLeft = 104.0;
constexpr double kLegendMiddle = 444.0;
// Characters of legend text that fit from the legend's left edge to the picture's right.
constexpr std::size_t kLongestLegendLine = 96;
// Aim for about this many ticks on an axis, and contour levels over the gravities.
constexpr int kPressureTicks = 8;
constexpr int kContourLevels = 8;
// The map's colours: enough steps that the eye sees a smooth field, few enough that cells of
// one colour merge into long rectangles.
constexpr int kColourSteps = 64;
// A contour line shorter than this, in pixels, has no room for its label.
constexpr double kShortestLabelledLine = 40.0;
// The least distance in pixels from a new contour label's centre to another label or a mark before
// labelLine accepts the place at once.
constexpr double kLabelSpacing = 36.0;

// Perceptually even from dark blue (low) to yellow (high), and legible to the colour-blind:
// nine colours of the viridis scale, straight lines between them.
constexpr std::array<std::array<int, 3>, 9> kScale = {{
    {0x44, 0x01, 0x54},
    {0x47, 0x2d, 0x7b},
    {0x3b, 0x52, 0x8b},
    {0x2c, 0x72, 0x8e},
    {0x21, 0x91, 0x8c},
    {0x28, 0xae, 0x80},
    {0x5e, 0xc9, 0x62},
    {0xad, 0xdc, 0x30},
    {0xfd, 0xe7, 0x25},
}};

// The colour at t in [0, 1] of the scale, as "#rrggbb".
std::string colourAt(double t) {
    // The nine colours span eight intervals, so t = 0.5 gives place 4.0, which is the fifth
    // colour, "#21918c". Clamping keeps a t slightly outside the range from indexing past the
    // table.
    const double place = std::clamp(t, 0.0, 1.0) * static_cast<double>(kScale.size() - 1);
    // Capped at the last interval, since below + 1 is read too. At t = 1 place is 8, below becomes
    // 7 and within is 1, which gives exactly the last colour.
    const auto below = std::min(static_cast<std::size_t>(place), kScale.size() - 2);
    const double within = place - static_cast<double>(below);
    std::string colour = "#";
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (std::size_t k = 0; k < 3; ++k) {
        const double channel =
            kScale[below][k] + (within * (kScale[below + 1][k] - kScale[below][k]));
        // The channel lies between two table entries, so it stays within 0 to 255 and two
        // hexadecimal digits hold it.
        const auto value = static_cast<int>(std::lround(channel));
        colour += kDigits[static_cast<std::size_t>(value / 16)];
        colour += kDigits[static_cast<std::size_t>(value % 16)];
    }
    return colour;
}

// The colour of step s of kColourSteps: the middle of its share of the scale.
std::string stepColour(int step) {
    // Step 0 takes t = 0.5 / 64, which is place 0.0625 and gives "#440456", a little inside the
    // first colour.
    return colourAt((step + 0.5) / kColourSteps);
}

// Rounds to a tenth of a pixel. Rectangles that meet round the same edge to the same number before
// their widths and heights are taken, so no gap or overlap opens between them.
double rounded(double pixel) {
    return std::round(pixel * 10.0) / 10.0;
}

// A stretch of neighbouring points in one row that share a colour step. The defaulted comparison
// lets drawMap tell whether two whole rows look the same.
struct Run {
    std::int32_t first = 0;  // columns first .. last
    std::int32_t last = 0;
    int step = 0;
    bool operator==(const Run&) const = default;
};

// Draws the map, contours and colour bar from one set of derived facts: the lowest and highest
// gravity, the contour levels and the places already taken by labels. The data must have passed
// checkGridPlotData, since the constructor does not test it. Marks go to avoid before drawContours
// is called, because labels are placed while the contours are drawn.
class GridPlotRenderer {
public:
    GridPlotRenderer(const GridPlotData& data, Builder& svg)
        : values_(data.gravities),
          columns_(data.ranges[0].points),
          rows_(data.ranges[1].points),
          svg_(svg) {
        across_ = pressureScale(data.ranges[0], kLeft, kRight);
        // The pixel ends are passed bottom first, so that a higher value of the second range lies
        // higher in the picture.
        up_ = pressureScale(data.ranges[1], kBottom, kTop);
        bool any = false;
        // Finds the extent of the gravities that exist. The first one seeds both ends, because
        // starting from the zeros in low_ and high_ would stretch the scale down to 0.
        for (float v : values_) {
            if (!std::isnan(v)) {
                const auto value = static_cast<double>(v);
                low_ = any ? std::min(low_, value) : value;
                high_ = any ? std::max(high_, value) : value;
                any = true;
            }
        }
        any_ = any;
        if (any && high_ > low_) {
            step_ = niceStep(high_ - low_, kContourLevels);
            // Levels are the multiples of the step strictly between the extremes. With gravities
            // from 30.2 to 32.1 and a step of 0.5, k starts at 60 + 1 and the levels are 30.5, 31,
            // 31.5 and 32. Multiplying k anew each time avoids the drift that repeated adding
            // would build up.
            for (double k = std::floor(low_ / step_) + 1.0; k * step_ < high_; k += 1.0) {
                // Guards against a quotient that rounded down, which would let in a level no
                // higher than the lowest gravity.
                if (k * step_ > low_) {
                    levels_.push_back(k * step_);
                }
            }
        }
    }

    // Keeps contour labels clear of a mark at this place.
    void avoid(double x, double y) {
        // A mark is kept as a label without text: labelLine measures its distance to it as to any
        // other, and drawContours skips it when writing.
        labels_.push_back({.x = x, .y = y, .angle = 0.0, .text = {}});
    }

    bool anyValue() const { return any_; }
    double contourStep() const { return step_; }
    const Scale& across() const { return across_; }
    const Scale& up() const { return up_; }

    // Paints the colours, merging neighbouring rows with identical runs into taller rectangles to
    // keep the picture small. If rows 0 to 2 match and row 3 differs, the first three are drawn as
    // one band when row 3 is reached.
    void drawMap() {
        if (!any_) {
            return;
        }
        svg_.add("<g shape-rendering=\"crispEdges\">\n");
        std::vector<Run> pending;
        std::int32_t pendingFrom = 0;
        std::vector<Run> runs;
        for (std::int32_t y = 0; y < rows_; ++y) {
            runsOf(y, runs);
            if (y > 0 && runs == pending) {
                continue;
            }
            // Draws the band that has just ended. For row 0 pending is still empty, so nothing is
            // drawn. The swap afterwards hands the old buffer back to runsOf, which clears it
            // before use.
            drawRuns(pending, pendingFrom, y - 1);
            pending.swap(runs);
            pendingFrom = y;
        }
        // The last band has no differing row after it to trigger its drawing, so it is drawn here.
        drawRuns(pending, pendingFrom, rows_ - 1);
        svg_.add("</g>\n");
    }

    // Writes one path per level, holding all its lines, and picks the longest line to carry the
    // label. Label places are collected on the way and written after the last path, so no contour
    // runs across a number.
    void drawContours() {
        const SampledField field{.columns = columns_, .rows = rows_, .values = values_};
        const int decimals = stepDecimals(step_);
        for (double level : levels_) {
            const std::vector<ContourLine> lines = contourLines(field, level);
            // A level may yield no line, for example where blank points break up the field.
            // Skipping it avoids a path with empty data.
            if (lines.empty()) {
                continue;
            }
            const std::string text = fixedText(level, decimals);
            svg_.add("<path class=\"contour\" data-level=\"", text,
                     "\" fill=\"none\" stroke=\"#000\" stroke-opacity=\"0.6\" "
                     "stroke-width=\"1\" stroke-linejoin=\"round\" d=\"");
            const ContourLine* longest = nullptr;
            double longestLength = 0.0;
            for (const ContourLine& line : lines) {
                // The first point of a line moves the pen and the later ones draw, so separate
                // lines in the same path are not joined.
                char command = 'M';
                for (const GridPoint& p : line.points) {
                    svg_.add(std::string_view(&command, 1), at(pixelX(p)), ",", at(pixelY(p)));
                    command = 'L';
                }
                if (line.closed) {
                    svg_.add("Z");
                }
                const double length = lengthOf(line);
                if (length > longestLength) {
                    longest = &line;
                    longestLength = length;
                }
            }
            svg_.add("\"/>\n");
            // A line is labelled only if it is long enough. The pointer refers into lines, so the
            // label must be placed before this round of the loop ends.
            if (longest != nullptr && longestLength >= kShortestLabelledLine) {
                labelLine(*longest, longestLength, text);
            }
        }
        for (const Label& label : labels_) {
            if (label.text.empty()) {
                continue;  // a mark's place, kept clear
            }
            // The text turns about its own centre, so the rotation does not shift it off the line.
            // The white stroke is painted under the letters and keeps them readable where the
            // contour passes behind.
            svg_.add("<text class=\"contour-label\" x=\"", at(label.x), "\" y=\"", at(label.y),
                     "\" dy=\"0.35em\" text-anchor=\"middle\" font-size=\"11\" fill=\"#000\" "
                     "stroke=\"#fff\" stroke-width=\"3\" stroke-opacity=\"0.85\" "
                     "paint-order=\"stroke\" transform=\"rotate(",
                     at(label.angle), " ", at(label.x), " ", at(label.y), ")\">",
                     escaped(label.text), "</text>\n");
        }
    }

    // The colour bar: the map's colour steps from the lowest gravity at the bottom to the
    // highest at the top, ticked at the contour levels.
    void drawColourBar() {
        if (!any_) {
            return;
        }
        const double height = (kBottom - kTop) / kColourSteps;
        svg_.add("<g shape-rendering=\"crispEdges\">\n");
        for (int s = 0; s < kColourSteps; ++s) {
            // Each step is 396 / 64 = 6.1875 pixels high. Step 0 reaches from 444 up to 437.8
            // after rounding, and step 1 starts from that same 437.8.
            const double top = rounded(kBottom - ((s + 1) * height));
            const double bottom = rounded(kBottom - (s * height));
            svg_.add("<rect x=\"", at(kBarLeft), "\" y=\"", at(top), "\" width=\"",
                     at(kBarRight - kBarLeft), "\" height=\"", at(bottom - top), "\" fill=\"",
                     stepColour(s), "\"/>\n");
        }
        svg_.add("</g>\n");
        svg_.add("<rect x=\"", at(kBarLeft), "\" y=\"", at(kTop), "\" width=\"",
                 at(kBarRight - kBarLeft), "\" height=\"", at(kBottom - kTop),
                 "\" fill=\"none\" stroke=\"#333\"/>\n");
        std::vector<std::pair<double, std::string>> ticks;
        if (levels_.empty()) {
            // A field of one value, or one contour step: its ends say it all.
            ticks.emplace_back(low_,
                               svg::tableValue(static_cast<float>(low_),
                                               svg::figureDecimals("stock_tank_oil_gravity")));
            if (high_ > low_) {
                ticks.emplace_back(high_,
                                   svg::tableValue(static_cast<float>(high_),
                                                   svg::figureDecimals("stock_tank_oil_gravity")));
            }
        }
        for (double level : levels_) {
            ticks.emplace_back(level, fixedText(level, stepDecimals(step_)));
        }
        for (const auto& [value, text] : ticks) {
            const double y = barPixel(value);
            svg_.line(kBarLeft, y, kBarRight + 5.0, y, "stroke=\"#333\"");
            svg_.label(kBarRight + 8.0, y + 4.0, "start", text);
        }
    }

    // Maps a gravity linearly onto the bar. With a field from 30 to 40, the value 32.5 lies a
    // quarter of the way up, at 444 - 99 = 345. A field of a single value has no span to divide
    // by, so its tick goes to the middle, at 246.
    double barPixel(double value) const {
        if (!(high_ > low_)) {
            return (kTop + kBottom) / 2.0;
        }
        return kBottom - (((value - low_) * (kBottom - kTop)) / (high_ - low_));
    }

private:
    // A text centred on x, y in pixels, or a mark's place if the text is empty.
    struct Label {
        double x;
        double y;
        double angle;  // degrees, clockwise, as SVG turns
        std::string text;
    };

    static Scale pressureScale(const PressureRange& range, double pixelLow, double pixelHigh) {
        Scale scale;
        scale.low = static_cast<double>(range.from);
        scale.high = static_cast<double>(range.to);
        scale.pixelLow = pixelLow;
        scale.pixelHigh = pixelHigh;
        scale.step = niceStep(scale.high - scale.low, kPressureTicks);
        return scale;
    }

    // Grid coordinates to pixels: the pressures are evenly spaced, so a column's place is its
    // share of the way across.
    double pixelX(const GridPoint& p) const { return gridX(p.x); }
    double pixelY(const GridPoint& p) const { return gridY(p.y); }
    // With 11 columns, column 5 lies at 84 + 540 * 5 / 10 = 354. Fractions are allowed, since
    // contour points and cell edges fall between columns. The divisor is at least 1 because
    // checkGridPlotData refuses a range of fewer than 2 points.
    double gridX(double x) const { return kLeft + ((kRight - kLeft) * x) / (columns_ - 1); }
    double gridY(double y) const { return kBottom - ((kBottom - kTop) * y) / (rows_ - 1); }

    // The values run up a whole column before the next column starts: with 5 rows, column 2 and
    // row 3 is slot 13. isAbove in hatchAboveLimit uses the same order, and the two must change
    // together.
    float valueAt(std::int32_t x, std::int32_t y) const {
        return values_[static_cast<std::size_t>(x) * static_cast<std::size_t>(rows_)
                       + static_cast<std::size_t>(y)];
    }

    // Gives the colour step of a gravity. Between 30 and 40, a gravity of 35 has share 0.5 and
    // gets step 32. The value must not be NaN, as converting that to int is undefined; runsOf
    // filters it out first.
    int stepOf(float value) const {
        if (!(high_ > low_)) {
            return kColourSteps / 2;
        }
        const double share = (static_cast<double>(value) - low_) / (high_ - low_);
        // The highest gravity has share 1 and would land on step 64, one past the end, so it is
        // clamped into step 63.
        return std::clamp(static_cast<int>(std::floor(share * kColourSteps)), 0, kColourSteps - 1);
    }

    // The runs of one colour along row y; a point without a value ends a run and starts none.
    void runsOf(std::int32_t y, std::vector<Run>& runs) const {
        runs.clear();
        for (std::int32_t x = 0; x < columns_; ++x) {
            const float value = valueAt(x, y);
            if (std::isnan(value)) {
                continue;
            }
            const int step = stepOf(value);
            // The test on the column before is what keeps a blank point open. Steps 5, 5, blank, 5
            // give two runs, columns 0 to 1 and column 3, although the colour is the same.
            if (!runs.empty() && runs.back().last == x - 1 && runs.back().step == step) {
                runs.back().last = x;
            } else {
                runs.push_back({.first = x, .last = x, .step = step});
            }
        }
    }

    // Each point's cell reaches halfway to its neighbours and no further than the ranges.
    void drawRuns(const std::vector<Run>& runs, std::int32_t fromRow, std::int32_t toRow) {
        // Rows count upwards, so the top edge comes from toRow and the bottom edge from fromRow.
        const double top = rounded(gridY(std::min(toRow + 0.5, rows_ - 1.0)));
        const double bottom = rounded(gridY(std::max(fromRow - 0.5, 0.0)));
        for (const Run& run : runs) {
            // The outermost cells are half as wide as the rest, because they stop at the range's
            // end. With 11 columns, a run over columns 0 and 1 goes from 84 to gridX(1.5) = 165.
            const double left = rounded(gridX(std::max(run.first - 0.5, 0.0)));
            const double right = rounded(gridX(std::min(run.last + 0.5, columns_ - 1.0)));
            svg_.add("<rect x=\"", at(left), "\" y=\"", at(top), "\" width=\"", at(right - left),
                     "\" height=\"", at(bottom - top), "\" fill=\"", stepColour(run.step),
                     "\"/>\n");
        }
    }

    // Sums the pieces between consecutive points in pixels, not grid units, as the axes are scaled
    // differently. placeAlong walks the same pieces, so a share of this length is a distance it
    // can find.
    double lengthOf(const ContourLine& line) const {
        double length = 0.0;
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            length += std::hypot(pixelX(line.points[i]) - pixelX(line.points[i - 1]),
                                 pixelY(line.points[i]) - pixelY(line.points[i - 1]));
        }
        return length;
    }

    // Puts the level's label on its longest line, where it is farthest along the line from
    // the ends among a few places clear of the labels already placed.
    void labelLine(const ContourLine& line, double length, const std::string& text) {
        std::optional<Label> chosen;
        double chosenClearance = -1.0;
        // From the middle outwards; the first place clear of the others wins, and failing that
        // the place farthest from them.
        for (double share : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8, 0.1, 0.9}) {
            Label label = placeAlong(line, share * length, text);
            const bool inside = label.x > kLeft + 12.0 && label.x < kRight - 12.0
                                && label.y > kTop + 8.0 && label.y < kBottom - 8.0;
            // With no other label or mark this stays infinite, so the first place inside the map
            // is taken at once.
            double clearance = std::numeric_limits<double>::infinity();
            for (const Label& other : labels_) {
                clearance = std::min(clearance, std::hypot(other.x - label.x, other.y - label.y));
            }
            // A place too near the frame counts as having no clearance. It can still be chosen if
            // no later place does better.
            if (!inside) {
                clearance = 0.0;
            }
            if (clearance >= kLabelSpacing) {
                chosen = std::move(label);
                break;
            }
            if (clearance > chosenClearance) {
                chosen = std::move(label);
                chosenClearance = clearance;
            }
        }
        // chosen holds a label by now: clearance is at least 0, which beats the starting -1, so
        // the first share tried sets it. Adding it to labels_ makes later labels keep away from
        // it.
        labels_.push_back(std::move(*chosen));
    }

    Label placeAlong(const ContourLine& line, double distance, const std::string& text) const {
        double walked = 0.0;
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            const double x0 = pixelX(line.points[i - 1]);
            const double y0 = pixelY(line.points[i - 1]);
            const double x1 = pixelX(line.points[i]);
            const double y1 = pixelY(line.points[i]);
            const double piece = std::hypot(x1 - x0, y1 - y0);
            // Finds the piece that contains the distance. With pieces of 30 and 50 pixels,
            // distance 40 falls in the second at t = 10 / 50 = 0.2. Pieces without length are
            // passed over, as they would divide by zero.
            if (walked + piece >= distance && piece > 0.0) {
                const double t = (distance - walked) / piece;
                double angle = std::atan2(y1 - y0, x1 - x0) * 180.0 / 3.14159265358979323846;
                // Upright: never upside down.
                if (angle > 90.0) {
                    angle -= 180.0;
                } else if (angle <= -90.0) {
                    angle += 180.0;
                }
                return {.x = x0 + (t * (x1 - x0)),
                        .y = y0 + (t * (y1 - y0)),
                        .angle = angle,
                        .text = text};
            }
            walked += piece;
        }
        // Reached when rounding leaves the summed pieces a hair short of the distance. There is a
        // last point to use, since labelLine is called only for lines with a length.
        const GridPoint& last = line.points.back();
        return {.x = pixelX(last), .y = pixelY(last), .angle = 0.0, .text = text};
    }

    // Refers to the caller's data, as svg_ does to the caller's builder, so both must outlive the
    // renderer.
    const std::vector<float>& values_;
    std::int32_t columns_;
    std::int32_t rows_;
    Builder& svg_;
    Scale across_;
    Scale up_;
    // The extremes of the gravities that are not NaN; they mean something only if any_ is true.
    double low_ = 0.0;
    double high_ = 0.0;
    bool any_ = false;
    // Stays 1.0 when the gravities have no spread, so that stepDecimals and the legend still get a
    // positive step.
    double step_ = 1.0;
    std::vector<double> levels_;
    // Holds marks and contour labels alike, in the order they were placed.
    std::vector<Label> labels_;
};

// The markers, each over a white halo so that it shows on any colour of the map.
void circleMarker(Builder& svg, double x, double y, double r, std::string_view identity) {
    // The wide white stroke goes first, so that the narrow black one lies on top of it. The
    // identity attributes go on the black shape alone, which keeps an id unique in the document.
    for (const bool halo : {true, false}) {
        svg.add("<circle ", halo ? std::string_view() : identity,
                halo || identity.empty() ? "" : " ", "cx=\"", at(x), "\" cy=\"", at(y), "\" r=\"",
                at(r), "\" fill=\"none\" stroke=\"", halo ? "#fff" : "#000", "\" stroke-width=\"",
                halo ? "5" : "2", "\"/>\n");
    }
}

void diamondMarker(Builder& svg, double x, double y, double r, std::string_view identity) {
    // Four corners, each r from the centre, starting at the top and going clockwise. The outline
    // is built once because the halo and the black shape share it.
    const std::string d = concat("M", at(x), ",", at(y - r), "L", at(x + r), ",", at(y), "L", at(x),
                                 ",", at(y + r), "L", at(x - r), ",", at(y), "Z");
    for (const bool halo : {true, false}) {
        svg.add("<path ", halo ? std::string_view() : identity, halo || identity.empty() ? "" : " ",
                "d=\"", d, "\" fill=\"none\" stroke=\"", halo ? "#fff" : "#000",
                "\" stroke-width=\"", halo ? "5" : "2", "\"/>\n");
    }
}

void crossMarker(Builder& svg, double x, double y, double r, std::string_view identity) {
    const std::string d = concat("M", at(x - r), ",", at(y - r), "L", at(x + r), ",", at(y + r),
                                 "M", at(x - r), ",", at(y + r), "L", at(x + r), ",", at(y - r));
    for (const bool halo : {true, false}) {
        svg.add("<path ", halo ? std::string_view() : identity, halo || identity.empty() ? "" : " ",
                "d=\"", d, "\" stroke=\"", halo ? "#fff" : "#000", "\" stroke-width=\"",
                halo ? "5" : "2", "\"/>\n");
    }
}

// The unit brings its own leading space and follows the second value only, as in "500 and 50
// psia".
std::string bothPressures(const std::array<float, kMaxSweptStages>& pressure,
                          std::string_view unit) {
    return concat(svg::shortest(pressure[0]), " and ", svg::shortest(pressure[1]), unit);
}

// Hatches the cells of the points above the true vapour pressure limit, a rectangle per run of
// such points along each row, over the colours so that the gravity still shows through.
std::int32_t hatchAboveLimit(const GridPlotData& data, Builder& svg) {
    const std::vector<std::uint8_t>& above = data.aboveLimit;
    const std::int32_t columns = data.ranges[0].points;
    const std::int32_t rows = data.ranges[1].points;
    const auto x = [&](double column) {
        // The clamp cuts the outer cells at the frame. With 11 columns, column -0.5 would lie at
        // 57 and is pulled in to 84.
        return std::clamp(kLeft + ((kRight - kLeft) * column) / (columns - 1), kLeft, kRight);
    };
    const auto y = [&](double row) {
        return std::clamp(kBottom - ((kBottom - kTop) * row) / (rows - 1), kTop, kBottom);
    };
    const auto isAbove = [&](std::int32_t column, std::int32_t row) {
        return above[(static_cast<std::size_t>(column) * static_cast<std::size_t>(rows))
                     + static_cast<std::size_t>(row)]
               != 0;
    };
    // Written even if no point turns out to be above the limit, because the legend's swatch fills
    // itself with this pattern as well.
    svg.add(
        "<defs><pattern id=\"tvp-hatch\" width=\"6\" height=\"6\" "
        "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><line x1=\"0\" "
        "y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#fff\" stroke-width=\"1.5\" "
        "stroke-opacity=\"0.8\"/></pattern></defs>\n");
    std::int32_t count = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
        // The loop advances inside its body, by one point when it is not above and past the whole
        // run when it is. Flags 0 1 1 0 1 give rectangles for columns 1 to 2 and for column 4, and
        // add 3 to the count.
        for (std::int32_t first = 0; first < columns;) {
            if (!isAbove(first, row)) {
                ++first;
                continue;
            }
            std::int32_t last = first;
            while (last + 1 < columns && isAbove(last + 1, row)) {
                ++last;
            }
            count += last - first + 1;
            const double x0 = x(first - 0.5);
            const double x1 = x(last + 0.5);
            const double y0 = y(row + 0.5);
            const double y1 = y(row - 0.5);
            svg.add("<rect class=\"tvp-above\" x=\"", at(x0), "\" y=\"", at(y0), "\" width=\"",
                    at(x1 - x0), "\" height=\"", at(y1 - y0), "\" fill=\"url(#tvp-hatch)\"/>\n");
            first = last + 1;
        }
    }
    return count;
}

// Tells whether the case lies on the map, ends included. The comparison is written so that a NaN
// fails it and counts as outside.
bool inRanges(const GridPlotData& data, const std::array<float, kMaxSweptStages>& pressure) {
    for (std::size_t k = 0; k < 2; ++k) {
        const PressureRange& range = data.ranges[k];
        if (!(pressure[k] >= range.from && pressure[k] <= range.to)) {
            return false;
        }
    }
    return true;
}

// Refuses data no grid gives, which the drawing would read beyond or divide by zero with.
void checkGridPlotData(const GridPlotData& data) {
    std::size_t points = 1;
    for (const PressureRange& range : data.ranges) {
        // Two points and a rising range keep the divisions by points - 1 and by the width of the
        // range away from zero. The negated form refuses NaN and infinite ends too.
        if (range.points < 2 || range.points > kMaxSweepPoints
            || !(std::isfinite(range.from) && std::isfinite(range.to) && range.from < range.to)) {
            throw std::invalid_argument(
                concat("a grid's plot needs ranges of 2 or more points from a value up to a "
                       "higher one, not ",
                       std::to_string(range.points), " points from ", svg::shortest(range.from),
                       " to ", svg::shortest(range.to)));
        }
        points *= static_cast<std::size_t>(range.points);
    }
    // valueAt and isAbove index without a bounds check, so both arrays must match the product of
    // the ranges. The marks matter only when there is a limit, as they are not read otherwise.
    if (data.gravities.size() != points
        || (data.vaporPressureLimit && data.aboveLimit.size() != points)) {
        throw std::invalid_argument(concat("a grid's plot of ", std::to_string(points),
                                           " points needs one gravity a point, and with a limit "
                                           "one mark a point"));
    }
}

}  // namespace

// Composes the whole picture. The check comes first because the renderer's constructor and
// everything after it compute with the ranges unguarded.
std::string gridPlotSvg(const GridPlotData& data) {
    checkGridPlotData(data);
    const PressureRange& first = data.ranges[0];
    const PressureRange& second = data.ranges[1];
    const SweptQuantity quantity = first.quantity;
    const std::string_view name = quantityName(quantity);
    const std::string_view unit = quantity == SweptQuantity::pressure ? " psia" : " \u00B0F";
    const std::string axisUnit = quantity == SweptQuantity::pressure ? ", psia" : ", \u00B0F";
    const std::array<float, kMaxSweptStages>& casePressures = data.caseValues;
    const std::size_t points = data.gravities.size();
    const std::string title =
        concat("Stock tank oil gravity over the stage ", std::to_string(first.stage), " and stage ",
               std::to_string(second.stage), " ", name, "s: ", std::to_string(first.points),
               " \u00D7 ", std::to_string(second.points), " points");
    Builder svg;
    svg.add(svg::documentStart(kPlotWidth, kPlotHeight, title));
    svg.label(400.0, kTitleBaseline, "middle", title, "font-size=\"16\" font-weight=\"bold\"");

    GridPlotRenderer renderer(data, svg);
    const auto mark = [&](const std::array<float, kMaxSweptStages>& pressure) {
        return std::pair(renderer.across().pixel(pressure[0]), renderer.up().pixel(pressure[1]));
    };
    const bool caseInside = inRanges(data, casePressures);
    std::vector<std::pair<double, double>> marks;
    if (caseInside) {
        marks.push_back(mark(casePressures));
    }
    for (const std::optional<PlotMark>& optimum :
         {data.optima.lowestFormationVolumeFactor, data.optima.highestGravity}) {
        if (optimum) {
            marks.push_back(mark(optimum->values));
        }
    }
    // Must come before drawContours, or labels could be put on top of the marks drawn later.
    for (const auto& [x, y] : marks) {
        renderer.avoid(x, y);
    }
    // Painted from the bottom up: colours, then the hatching over them, then contours and labels,
    // then the frame, which covers the ragged edges of all three.
    renderer.drawMap();
    const std::int32_t hatched = data.vaporPressureLimit ? hatchAboveLimit(data, svg) : 0;
    renderer.drawContours();
    svg.add("<rect x=\"", at(kLeft), "\" y=\"", at(kTop), "\" width=\"", at(kRight - kLeft),
            "\" height=\"", at(kBottom - kTop), "\" fill=\"none\" stroke=\"#333\"/>\n");

    // The axes: the first swept stage across, the second up.
    const Scale& across = renderer.across();
    for (double tick : across.ticks()) {
        const double x = across.pixel(tick);
        svg.line(x, kBottom, x, kBottom + 5.0, "stroke=\"#333\"");
        svg.label(x, kPressureLabelBaseline, "middle", tickText(tick, across.step));
    }
    svg.label((kLeft + kRight) / 2.0, kPressureTitleBaseline, "middle",
              concat("Stage ", std::to_string(first.stage), " ", name, axisUnit),
              "font-size=\"14\"");
    const Scale& up = renderer.up();
    for (double tick : up.ticks()) {
        const double y = up.pixel(tick);
        svg.line(kLeft - 5.0, y, kLeft, y, "stroke=\"#333\"");
        svg.label(kLeft - 8.0, y + 4.0, "end", tickText(tick, up.step));
    }
    const double middle = (kTop + kBottom) / 2.0;
    svg.label(kAcrossTitleX, middle, "middle",
              concat("Stage ", std::to_string(second.stage), " ", name, axisUnit),
              concat("font-size=\"14\" transform=\"rotate(-90 ", at(kAcrossTitleX), " ", at(middle),
                     ")\""));
    renderer.drawColourBar();
    svg.label(
        kBarTitleX, middle, "middle", "Stock tank oil gravity, \u00B0API",
        concat("font-size=\"14\" transform=\"rotate(-90 ", at(kBarTitleX), " ", at(middle), ")\""));

    // The marks on the map, and the legend that names them.
    if (caseInside) {
        // The three marks differ in shape and size, so they can still be told apart when the case
        // and both optima fall on the same point.
        const auto [x, y] = mark(casePressures);
        crossMarker(svg, x, y, 5.0, "class=\"case\"");
    }
    if (data.optima.lowestFormationVolumeFactor) {
        const auto [x, y] = mark(data.optima.lowestFormationVolumeFactor->values);
        diamondMarker(svg, x, y, 12.0, "class=\"optimum\" id=\"optimum-fvf\"");
    }
    if (data.optima.highestGravity) {
        const auto [x, y] = mark(data.optima.highestGravity->values);
        circleMarker(svg, x, y, 7.0, "class=\"optimum\" id=\"optimum-gravity\"");
    }

    const double row0 = kLegendBaseline[0];
    const double row1 = kLegendBaseline[1];
    if (data.optima.highestGravity) {
        const PlotMark& best = *data.optima.highestGravity;
        circleMarker(svg, kLegendLeft - 14.0, row0 - 4.0, 6.0, "");
        svg.label(
            kLegendLeft, row0, "start",
            concat("highest ",
                   svg::tableValue(best.figure, svg::figureDecimals("stock_tank_oil_gravity")),
                   " \u00B0API at ", bothPressures(best.values, unit)));
    } else {
        svg.label(kLegendLeft, row0, "start", "No point of the grid could be computed.");
    }
    if (data.optima.lowestFormationVolumeFactor) {
        const PlotMark& least = *data.optima.lowestFormationVolumeFactor;
        diamondMarker(svg, kLegendMiddle - 14.0, row0 - 4.0, 7.0, "");
        svg.label(kLegendMiddle, row0, "start",
                  concat("lowest ",
                         svg::tableValue(least.figure,
                                         svg::figureDecimals("oil_formation_volume_factor")),
                         " bbl/STB at ", bothPressures(least.values, unit)));
    }
    crossMarker(svg, kLegendLeft - 14.0, row1 - 4.0, 5.0, "");
    std::string caseText = concat("the case, ", bothPressures(casePressures, unit));
    if (data.caseGravity) {
        // The legend names the case even when it has no cross on the map, and adds that it is
        // outside the grid.
        caseText += concat(
            ": ", svg::tableValue(*data.caseGravity, svg::figureDecimals("stock_tank_oil_gravity")),
            " \u00B0API");
    } else {
        caseText += concat(": ", data.caseFault);
    }
    if (!caseInside) {
        caseText += ", outside the grid";
    }
    svg.label(kLegendLeft, row1, "start", caseText);
    if (renderer.anyValue()) {
        svg.add("<path d=\"M", at(kLegendMiddle - 24.0), ",", at(row1 - 4.0),
                "h18\" stroke=\"#000\" stroke-opacity=\"0.6\"/>\n");
        svg.label(kLegendMiddle, row1, "start",
                  concat("contours every ",
                         fixedText(renderer.contourStep(), stepDecimals(renderer.contourStep())),
                         " \u00B0API"));
    }
    if (data.faults > 0) {
        std::string faults = concat("blank: ", std::to_string(data.faults), " of ",
                                    std::to_string(points), " points met an arithmetic fault");
        const char* separator = ": ";
        std::int32_t listed = 0;
        for (const GridPlotFault& fault : data.firstFaults) {
            std::string item = concat(separator, "code ", std::to_string(fault.code), " at ",
                                      bothPressures(fault.values, unit));
            // Stops before the item that would carry the line past its limit. The rest is given as
            // a number, which also takes in the faults addFault counted but did not keep: with 9
            // faults and 3 listed, it says 6 more.
            if (faults.size() + item.size() > kLongestLegendLine) {
                break;
            }
            faults += item;
            separator = "; ";
            ++listed;
        }
        if (data.faults > listed) {
            faults += concat("; and ", std::to_string(data.faults - listed), " more");
        }
        const double row2 = kLegendBaseline[2];
        svg.add("<rect x=\"", at(kLegendLeft - 20.0), "\" y=\"", at(row2 - 10.0),
                "\" width=\"12\" height=\"12\" fill=\"#fff\" stroke=\"#999\"/>\n");
        svg.label(kLegendLeft, row2, "start", faults);
    }
    if (const std::optional<float> limit = data.vaporPressureLimit) {
        // The limit takes the third legend row, at 564, or moves down to 588 when the faults
        // already occupy it.
        const double row = kLegendBaseline[2] + (data.faults > 0 ? 24.0 : 0.0);
        // The hatching is white, so the swatch gets a dark colour from the map's scale under it to
        // make the lines visible.
        svg.add("<rect x=\"", at(kLegendLeft - 20.0), "\" y=\"", at(row - 10.0),
                "\" width=\"12\" height=\"12\" fill=\"#3b528b\"/>\n<rect x=\"",
                at(kLegendLeft - 20.0), "\" y=\"", at(row - 10.0),
                "\" width=\"12\" height=\"12\" fill=\"url(#tvp-hatch)\"/>\n");
        svg.label(kLegendLeft, row, "start",
                  concat("hatched: ", std::to_string(hatched), " of ", std::to_string(points),
                         " points above the true vapour pressure limit of ", svg::shortest(*limit),
                         " psia"));
    }
    svg.add("</svg>\n");
    return std::move(svg.text());
}

}  // namespace sepflash
