/*
 * Turns the points and optima of a one-stage sweep into an SVG drawing of three stacked panels
 * over a common axis of the swept value. The first functions reduce full sweep points to the few
 * figures a plot needs, and sweepPlotSvg draws from that reduced data alone. It checks the range,
 * then has one PlotRenderer write panels, vertical lines and axis into a Builder. SVG paints in
 * document order, so the order of the calls decides what lies on top. Points that met a fault stay
 * in the data: they break the curve and are shaded.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <sepflash/sepflash.hpp>
#include "core/concat.hpp"
#include "studies/plot_parts.hpp"

namespace sepflash {

using svg::at;
using svg::Builder;
using svg::niceStep;
using svg::roundedScale;
using svg::Scale;
using svg::tickText;

// An optimum the summary does not have stays empty here, and the plot then draws no circle, label
// or line for it.
PlotOptima plotOptima(const SweepSummary& summary) {
    PlotOptima optima;
    if (summary.highestGravity) {
        optima.highestGravity = PlotMark{summary.highestGravity->pressure,
                                         summary.highestGravity->result().stockTankOilGravity};
    }
    if (summary.lowestFormationVolumeFactor) {
        const SweepPoint& least = *summary.lowestFormationVolumeFactor;
        optima.lowestFormationVolumeFactor =
            PlotMark{least.pressure, least.result().oilFormationVolumeFactor};
    }
    return optima;
}

SweepPlotPoint sweepPlotPoint(float value, const TrainResult& result) {
    return {.value = value,
            .stockTankOilGravity = result.stockTankOilGravity,
            .oilFormationVolumeFactor = result.oilFormationVolumeFactor,
            .gasOilRatio = result.gasOilRatio};
}

// A point with a fault gives its swept value alone and leaves the figures at their defaults, so
// that the renderer still knows where to shade. Only the first pressure slot is read: the plot is
// of one swept range.
SweepPlotPoint sweepPlotPoint(const SweepPoint& point) {
    return point.computed() ? sweepPlotPoint(point.pressure[0], point.result())
                            : SweepPlotPoint{.value = point.pressure[0]};
}

// Keeps the order of the points, on which the renderer relies: it takes neighbours in the vector
// for neighbours along the axis when it joins the curve and shades faults.
SweepPlotData sweepPlotData(std::span<const SweepPoint> points, const PressureRange& range,
                            float caseValue, const SweepSummary& summary) {
    SweepPlotData data{
        .range = range, .caseValue = caseValue, .points = {}, .optima = plotOptima(summary)};
    data.points.reserve(points.size());
    for (const SweepPoint& point : points) {
        data.points.push_back(sweepPlotPoint(point));
    }
    return data;
}

namespace {

// Layout in user units, which are pixels at 800 by 600. The three panels share the left and
// right edges and the pressure scale; tick labels of the pressure go under the bottom panel.
constexpr double kLeft = 90.0;
constexpr double kRight = 770.0;
// The tops lie 160 apart and a panel is 130 high, which leaves 30 for the next panel's title line.
// The bottom panel ends at 508, above the tick labels at 526; moving a top means moving those
// baselines too.
constexpr std::array<double, 3> kPanelTop = {58.0, 218.0, 378.0};
constexpr double kPanelHeight = 130.0;
constexpr double kTitleBaseline = 26.0;
constexpr double kPressureLabelBaseline = 526.0;
constexpr double kPressureTitleBaseline = 552.0;
constexpr double kNoteBaseline = 584.0;
// Aim for about this many ticks on an axis.
constexpr int kPressureTicks = 8;
constexpr int kValueTicks = 4;
// Sweeps of at most this many points show a dot at each point.
constexpr std::size_t kMostDottedPoints = 120;

// A value scale over [low, high], widened outwards to whole steps. A range of one value is
// opened around it, so that a flat curve lies in the middle of its panel.
Scale valueScale(double low, double high, double pixelBottom, double pixelTop) {
    // Written as a negation so that a NaN end also comes here. A flat curve at 35 gets a pad of
    // 0.35 and so 34.65 to 35.35; a flat curve at 0 gets the smallest pad, 1e-6, as 1% of it would
    // leave the range empty.
    if (!(high > low)) {
        const double pad = std::max(std::fabs(high) * 0.01, 1e-6);
        low -= pad;
        high += pad;
    }
    return roundedScale(low, high, kValueTicks, pixelBottom, pixelTop);
}

// What differs between the panels. The member pointer picks the figure to draw, so that one set of
// drawing methods serves all three.
struct Panel {
    std::string_view title;
    std::string_view colour;
    float SweepPlotPoint::*value;
    double top;
};

// The marked point of a panel: its pressure, its value and the words of its label.
struct Marked {
    // A view without a copy: both makers of a Marked give it a string literal. The label is put
    // together at run time and is therefore an owning string.
    std::string_view id;
    float pressure;
    float value;
    std::string label;
};

// Draws everything that depends on the pressure scale, which the constructor sets once so that a
// value lies at the same x in each panel. It keeps a reference to the points, and the vector must
// outlive it.
class PlotRenderer {
public:
    PlotRenderer(const std::vector<SweepPlotPoint>& points, const PressureRange& range)
        : points_(points) {
        // Unlike the value scales, this one is not widened to whole steps: the range's ends lie
        // exactly on the panel's edges. It needs from below to, which sweepPlotSvg has checked
        // before it builds a renderer.
        pressure_.low = static_cast<double>(range.from);
        pressure_.high = static_cast<double>(range.to);
        pressure_.pixelLow = kLeft;
        pressure_.pixelHigh = kRight;
        pressure_.step = niceStep(pressure_.high - pressure_.low, kPressureTicks);
    }

    // Paints from back to front: fault bands, grid lines, curve, frame, marker. A band drawn later
    // would cover the grid and the curve.
    void drawPanel(const Panel& panel, const std::optional<Marked>& marked, Builder& svg) {
        const double bottom = panel.top + kPanelHeight;
        const Scale values = valueScaleOf(panel);
        svg.label(kLeft, panel.top - 8.0, "start", panel.title,
                  "font-size=\"14\" font-weight=\"bold\"");
        drawFaults(panel.top, svg);
        for (double tick : values.ticks()) {
            const double y = values.pixel(tick);
            svg.line(kLeft, y, kRight, y, "stroke=\"#e0e0e0\"");
            svg.line(kLeft - 5.0, y, kLeft, y, "stroke=\"#333\"");
            // The baseline is set 4 units below the tick, which brings the middle of the digits
            // about level with it.
            svg.label(kLeft - 8.0, y + 4.0, "end", tickText(tick, values.step));
        }
        for (double tick : pressure_.ticks()) {
            const double x = pressure_.pixel(tick);
            svg.line(x, panel.top, x, bottom, "stroke=\"#e0e0e0\"");
            svg.line(x, bottom, x, bottom + 5.0, "stroke=\"#333\"");
        }
        drawCurve(panel, values, svg);
        svg.add("<rect x=\"", at(kLeft), "\" y=\"", at(panel.top), "\" width=\"",
                at(kRight - kLeft), "\" height=\"", at(kPanelHeight),
                "\" fill=\"none\" stroke=\"#333\"/>\n");
        if (marked) {
            drawMarker(*marked, values, panel.top, svg);
        }
    }

    // A vertical line through every panel at a pressure, if it lies in the range.
    void drawAcrossPanels(float pressure, std::string_view attributes, Builder& svg) const {
        const auto p = static_cast<double>(pressure);
        if (p < pressure_.low || p > pressure_.high) {
            return;
        }
        const double x = pressure_.pixel(p);
        // One piece for each panel, not one long line, so that the gaps with the titles and their
        // labels stay free.
        for (double top : kPanelTop) {
            svg.line(x, top, x, top + kPanelHeight, attributes);
        }
    }

    // The labels stand once, under the bottom panel; drawPanel draws only the tick marks, from the
    // same scale, so the two line up.
    void drawPressureAxis(std::string_view title, Builder& svg) const {
        for (double tick : pressure_.ticks()) {
            svg.label(pressure_.pixel(tick), kPressureLabelBaseline, "middle",
                      tickText(tick, pressure_.step));
        }
        svg.label((kLeft + kRight) / 2.0, kPressureTitleBaseline, "middle", title,
                  "font-size=\"14\"");
    }

private:
    // Takes the extremes of the computed points only, as the default figures of a fault would
    // stretch the scale. Without any computed point the scale is opened from 0 to 1, so that the
    // empty panel still gets an axis.
    Scale valueScaleOf(const Panel& panel) const {
        double low = 0.0;
        double high = 0.0;
        bool any = false;
        for (const SweepPlotPoint& point : points_) {
            if (point.computed()) {
                const auto v = static_cast<double>(point.*panel.value);
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
        }
        if (!any) {
            high = 1.0;
        }
        return valueScale(low, high, panel.top + kPanelHeight, panel.top);
    }

    // The curve through each run of points without a fault; a fault breaks it.
    void drawCurve(const Panel& panel, const Scale& values, Builder& svg) const {
        std::size_t start = 0;
        while (start < points_.size()) {
            if (!points_[start].computed()) {
                ++start;
                continue;
            }
            // The point at start is computed, so end moves on by at least one: each run has a
            // point, and the outer loop goes forward.
            std::size_t end = start;
            while (end < points_.size() && points_[end].computed()) {
                ++end;
            }
            svg.add(
                "<polyline fill=\"none\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke=\"",
                panel.colour, "\" points=\"");
            for (std::size_t i : verticesOf(panel, start, end)) {
                svg.add(at(pressure_.pixel(points_[i].value)), ",",
                        at(values.pixel(points_[i].*panel.value)), " ");
            }
            // Each vertex is followed by a blank, and the last blank is overwritten by the quote
            // that closes the attribute. As a run is never empty, the character overwritten is
            // that blank and not the opening quote.
            svg.text().back() = '"';
            svg.add("/>\n");
            start = end;
        }
        // The dots also show what the polyline cannot: a computed point between two faults is a
        // polyline of one vertex, which has no visible stroke.
        if (points_.size() <= kMostDottedPoints) {
            svg.add("<g fill=\"", panel.colour, "\">\n");
            for (const SweepPlotPoint& point : points_) {
                if (point.computed()) {
                    svg.add("<circle cx=\"", at(pressure_.pixel(point.value)), "\" cy=\"",
                            at(values.pixel(point.*panel.value)), "\" r=\"2.5\"/>\n");
                }
            }
            svg.add("</g>\n");
        }
    }

    // The points of [start, end) that the polyline goes through: all of them, or, when they are
    // denser than the pixel columns, the lowest and the highest of each column in sweep order.
    std::vector<std::size_t> verticesOf(const Panel& panel, std::size_t start,
                                        std::size_t end) const {
        std::vector<std::size_t> vertices;
        const auto columns = static_cast<std::size_t>(kRight - kLeft);
        // There are 770 - 90 = 680 columns, so a run of up to 1360 points is drawn whole. Thinning
        // keeps up to two points a column and would save nothing below that.
        if (end - start <= 2 * columns) {
            for (std::size_t i = start; i < end; ++i) {
                vertices.push_back(i);
            }
            return vertices;
        }
        std::size_t lowest = start;
        std::size_t highest = start;
        double column = std::floor(pressure_.pixel(points_[start].value));
        const auto flush = [&] {
            // The smaller index goes first, so that the line never runs backwards: with the lowest
            // at point 13 and the highest at point 11, it visits 11 and then 13. If both are the
            // same point, it is added once.
            vertices.push_back(std::min(lowest, highest));
            if (lowest != highest) {
                vertices.push_back(std::max(lowest, highest));
            }
        };
        for (std::size_t i = start; i < end; ++i) {
            const double here = std::floor(pressure_.pixel(points_[i].value));
            // The first point of a new column closes the old one, then starts as both lowest and
            // highest of its own. The comparisons below are strict, so the first of equal values
            // stays.
            if (here != column) {
                flush();
                column = here;
                lowest = i;
                highest = i;
            }
            if (points_[i].*panel.value < points_[lowest].*panel.value) {
                lowest = i;
            }
            if (points_[i].*panel.value > points_[highest].*panel.value) {
                highest = i;
            }
        }
        // The last column has no later point to close it; without this call the curve would end
        // early.
        flush();
        return vertices;
    }

    // Shades the pressures of each run of points with a fault, out to halfway to the points
    // beside the run; runs closer than a pixel merge into one band.
    void drawFaults(double top, Builder& svg) const {
        const std::size_t count = points_.size();
        std::optional<std::pair<double, double>> band;
        // Writes the pending band, if there is one. The width is at least 2, so that a single
        // fault in a dense sweep can still be seen.
        const auto flush = [&] {
            if (band) {
                const double width = std::max(band->second - band->first, 2.0);
                svg.add("<rect class=\"fault\" x=\"", at(band->first), "\" y=\"", at(top),
                        "\" width=\"", at(width), "\" height=\"", at(kPanelHeight),
                        "\" fill=\"#f4c7c3\"/>\n");
            }
        };
        for (std::size_t i = 0; i < count;) {
            if (points_[i].computed()) {
                ++i;
                continue;
            }
            std::size_t last = i;
            while (last + 1 < count && !points_[last + 1].computed()) {
                ++last;
            }
            // A fault at 110 between good points at 100 and 120 is shaded from 105 to 115. At
            // either end of the sweep there is no neighbour, and the band stops at the point's own
            // value.
            const double low = i == 0 ? pressureOf(i) : (pressureOf(i - 1) + pressureOf(i)) / 2.0;
            const double high = last + 1 == count ? pressureOf(last)
                                                  : (pressureOf(last) + pressureOf(last + 1)) / 2.0;
            const double x0 = pressure_.pixel(low);
            const double x1 = pressure_.pixel(high);
            // Compared in pixels and not in pressure, as the merging is about what can be told
            // apart on the drawing. Only the right end moves: the runs come in sweep order.
            if (band && x0 <= band->second + 1.0) {
                band->second = x1;
            } else {
                flush();
                band = std::pair(x0, x1);
            }
            // The point at last + 1 is either computed or past the end, so the scan resumes there
            // without losing a run.
            i = last + 1;
        }
        flush();
    }

    void drawMarker(const Marked& marked, const Scale& values, double top, Builder& svg) const {
        // The circle is placed by the scale of its own panel, so values must be the one the curve
        // was drawn with.
        const double x = pressure_.pixel(marked.pressure);
        const double y = values.pixel(marked.value);
        svg.add("<circle class=\"optimum\" id=\"", marked.id, "\" cx=\"", at(x), "\" cy=\"", at(y),
                "\" r=\"6\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>\n");
        // On the panel's title line, at the right: near the data a label would cross the curve
        // wherever its shape puts it.
        svg.label(kRight, top - 8.0, "end", marked.label, "font-size=\"13\" font-weight=\"bold\"");
    }

    double pressureOf(std::size_t i) const { return static_cast<double>(points_[i].value); }

    const std::vector<SweepPlotPoint>& points_;
    Scale pressure_;
};

// The unit after a value of the swept stage, with its blank: " psia", " \u00B0F".
std::string_view unitOf(const PressureRange& range) {
    // Anything that is not a pressure is labelled as a temperature, so a further swept quantity
    // would need its own unit here.
    return range.quantity == SweptQuantity::pressure ? " psia" : " \u00B0F";
}

std::optional<Marked> markedGravity(const std::optional<PlotMark>& mark, std::string_view unit) {
    if (!mark) {
        return std::nullopt;
    }
    // The id and the circle's place come from the mark itself; only the label passes the figure
    // through tableValue with the decimals of its column. The first of the mark's values is the
    // swept one.
    return Marked{
        "optimum-gravity", mark->values[0], mark->figure,
        concat("highest ",
               svg::tableValue(mark->figure, svg::figureDecimals("stock_tank_oil_gravity")),
               " \u00B0API at ", svg::shortest(mark->values[0]), unit)};
}

std::optional<Marked> markedVolumeFactor(const std::optional<PlotMark>& mark,
                                         std::string_view unit) {
    if (!mark) {
        return std::nullopt;
    }
    return Marked{
        "optimum-fvf", mark->values[0], mark->figure,
        concat("lowest ",
               svg::tableValue(mark->figure, svg::figureDecimals("oil_formation_volume_factor")),
               " bbl/STB at ", svg::shortest(mark->values[0]), unit)};
}

}  // namespace

// Needs points in sweep order that belong to the given range: the title takes its count from the
// range, the note its count from the points.
std::string sweepPlotSvg(const SweepPlotData& data) {
    const PressureRange& range = data.range;
    // Refused before anything is drawn: the pixel scale spans the range's width, and equal,
    // reversed or infinite ends leave it no usable one. The negation refuses NaN as well.
    if (!(std::isfinite(range.from) && std::isfinite(range.to) && range.from < range.to)) {
        throw std::invalid_argument(
            concat("a sweep's plot needs a range from a value up to a higher one, not from ",
                   svg::shortest(range.from), " to ", svg::shortest(range.to)));
    }
    const std::vector<SweepPlotPoint>& points = data.points;
    // The case's own value of the swept quantity, and so a temperature when the range sweeps one.
    const float casePressure = data.caseValue;
    const auto faults = static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(),
                      [](const SweepPlotPoint& point) { return !point.computed(); }));
    const std::string stage = std::to_string(range.stage);
    const std::string title =
        concat("Stage ", stage, " ", quantityName(range.quantity),
               " sweep: ", std::to_string(range.points), " points from ", svg::shortest(range.from),
               " to ", svg::shortest(range.to), unitOf(range));
    Builder svg;
    svg.add(svg::documentStart(kPlotWidth, kPlotHeight, title));
    svg.label(kPlotWidth / 2.0, kTitleBaseline, "middle", title,
              "font-size=\"16\" font-weight=\"bold\"");

    PlotRenderer renderer(points, range);
    // The array follows the order of kPanelTop, from the top down, and the calls below pair the
    // optima with it by index: gravity with 0, volume factor with 1.
    const std::array<Panel, 3> panels = {
        Panel{"Stock tank oil gravity, \u00B0API", "#1f5fa8", &SweepPlotPoint::stockTankOilGravity,
              kPanelTop[0]},
        Panel{"Oil formation volume factor, bbl/STB", "#c0392b",
              &SweepPlotPoint::oilFormationVolumeFactor, kPanelTop[1]},
        Panel{"Gas-oil ratio, SCF/STB", "#2e8b3e", &SweepPlotPoint::gasOilRatio, kPanelTop[2]},
    };
    const std::optional<Marked> gravity = markedGravity(data.optima.highestGravity, unitOf(range));
    const std::optional<Marked> volumeFactor =
        markedVolumeFactor(data.optima.lowestFormationVolumeFactor, unitOf(range));
    renderer.drawPanel(panels[0], gravity, svg);
    renderer.drawPanel(panels[1], volumeFactor, svg);
    renderer.drawPanel(panels[2], std::nullopt, svg);

    // Drawn after all three panels, so that the lines lie over curves and bands. drawAcrossPanels
    // drops a value outside the range, and the note below tests the same bounds before it speaks
    // of a dotted line.
    renderer.drawAcrossPanels(casePressure, "stroke=\"#777\" stroke-dasharray=\"2,3\"", svg);
    for (const std::optional<Marked>& marked : {gravity, volumeFactor}) {
        if (marked) {
            renderer.drawAcrossPanels(marked->pressure,
                                      "class=\"optimum-line\" stroke=\"#000\" "
                                      "stroke-dasharray=\"6,4\" stroke-opacity=\"0.6\"",
                                      svg);
        }
    }
    renderer.drawPressureAxis(
        concat("Stage ", stage, " ", quantityName(range.quantity), ",", unitOf(range)), svg);

    // The gravity mark stands for both optima: countPoint sets the two at the first computed
    // point, so in a summary it has filled either both are there or neither.
    std::string note = gravity ? "Dashed: the optima. " : "No point could be computed. ";
    if (casePressure >= range.from && casePressure <= range.to) {
        note += concat("Dotted: the case, ", svg::shortest(casePressure), unitOf(range), ".");
    }
    if (faults > 0) {
        note += concat(" Shaded: ", std::to_string(faults), " of ", std::to_string(points.size()),
                       " points met an arithmetic fault.");
    }
    svg.label(kPlotWidth / 2.0, kNoteBaseline, "middle", note, "fill=\"#444\"");
    svg.add("</svg>\n");
    // text() gives access to the builder's own string, so without the move the whole document
    // would be copied on return.
    return std::move(svg.text());
}

}  // namespace sepflash
