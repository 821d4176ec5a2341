/*
 * Turns the outcome of a search for the best separator stages into a bar chart in SVG. The
 * optimumPlotData overloads first flatten the case, the plan and the search's result into one
 * plain record, and optimumPlotSvg then draws from that record alone. A filled optimum objective
 * is the record's sign that an optimum exists, and the drawing leaves out the optimum's bars
 * without it. Each panel pairs a horizontal extent with its own value scale, while all of them
 * share the same top and bottom. Elements are appended in painting order, so what is added later
 * lies on top.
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
#include "studies/stage_checks.hpp"

namespace sepflash {

using svg::at;
using svg::Builder;
using svg::roundedScale;
using svg::Scale;
using svg::tickText;

namespace {

// Any objective other than the highest gravity is read as the formation volume factor, the same
// two-way split that optimumPlotSvg makes for its titles and labels.
float objectiveFigure(Objective objective, const TrainResult& result) {
    return objective == Objective::highestGravity ? result.stockTankOilGravity
                                                  : result.oilFormationVolumeFactor;
}

}  // namespace

// Builds one entry per stage, in stage order, then the two objective figures. The limit's active
// flag is not set here, because a plain optimum carries no such information; the overload for a
// limited optimum adds it.
OptimumPlotData optimumPlotData(const FluidCase& fluidCase, const OptimizePlan& plan,
                                const OptimumFound& found, const SweepPoint& casePoint) {
    // Comes before the loop, which uses the stage count to index the per-stage values.
    checkStageCount(fluidCase);
    OptimumPlotData data;
    data.objective = plan.objective;
    data.quantity = plan.quantity;
    data.limit = plan.vaporPressure;
    // Chooses which per-stage values the main panel compares; a quantity other than pressure is
    // taken as temperature.
    const bool pressures = plan.quantity == SweptQuantity::pressure;
    for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
        // Stages are numbered from 1 and the values are indexed from 0, so stage 3 reads slot 2.
        const auto slot = static_cast<std::size_t>(stage - 1);
        OptimumPlotStage shown;
        shown.stage = stage;
        shown.varied = std::any_of(plan.varied.begin(), plan.varied.end(),
                                   [&](const VariedStage& v) { return v.stage == stage; });
        shown.caseValue =
            pressures ? fluidCase.stagePressure[slot] : fluidCase.stageTemperature[slot];
        // The optimum starts out equal to the case, so the fields hold usable numbers even when
        // the search found no point.
        shown.optimumValue = shown.caseValue;
        shown.caseTemperature = fluidCase.stageTemperature[slot];
        shown.optimumTemperature = shown.caseTemperature;
        if (found.point) {
            shown.optimumValue = pressures ? found.pressure[slot] : found.temperature[slot];
            shown.optimumTemperature = found.temperature[slot];
            // Only the last stage can be marked as heated, and only when pressures were searched
            // under a vapour pressure limit. In a temperature search the change already shows in
            // the stage's own bars, so a second panel would repeat it.
            shown.heated = pressures && plan.vaporPressure && stage == fluidCase.stageCount
                           && found.temperature[slot] != fluidCase.stageTemperature[slot];
        }
        data.stages.push_back(shown);
    }
    // Exactly one of the case's objective and its fault text is filled. The fault is dereferenced
    // only on the branch where the case was not computed.
    if (casePoint.computed()) {
        data.caseObjective = objectiveFigure(plan.objective, casePoint.result());
    } else {
        data.caseFault = casePoint.fault()->messageText();
    }
    if (found.point) {
        data.optimumObjective = objectiveFigure(plan.objective, found.point->result());
    }
    return data;
}

// Delegates to the overload above with the optimum held inside the limited result, then adds
// whether the limit was active.
OptimumPlotData optimumPlotData(const FluidCase& fluidCase, const OptimizePlan& plan,
                                const LimitedOptimum& found, const SweepPoint& casePoint) {
    OptimumPlotData data = optimumPlotData(fluidCase, plan, found.limited, casePoint);
    data.limitActive = found.active;
    return data;
}

namespace {

// Layout in user units, which are pixels at 800 by kOptimumPlotHeight: the stages' panel on the
// left, the heated temperature's beside it where a stage was heated, the objective's on the right.
constexpr double kTop = 64.0;
// SVG's y grows downwards, so the bottom is the larger number and the panels are 236 units high.
constexpr double kBottom = 300.0;
constexpr double kTitleBaseline = 26.0;
constexpr double kCategoryBaseline = 316.0;
constexpr double kAxisTitleBaseline = 340.0;
constexpr double kLegendBaseline = 368.0;
// One baseline for each of the two possible notes; the array of notes in optimumPlotSvg must not
// outgrow this one.
constexpr std::array<double, 2> kNoteBaseline = {394.0, 412.0};
constexpr double kStagesLeft = 80.0;
constexpr double kStagesRight = 510.0;
// Ends 80 units short of the heated panel, leaving room for that panel's tick labels, which are
// written to the left of its axis.
constexpr double kStagesRightBesideHeated = 370.0;
constexpr double kHeatedLeft = 450.0;
constexpr double kHeatedRight = 530.0;
constexpr double kObjectiveLeft = 590.0;
constexpr double kObjectiveRight = 770.0;
constexpr int kValueTicks = 4;
// The value scale reaches this far beyond the largest bar, room for the bars' labels.
constexpr double kLabelRoom = 1.3;
// The widest a bar is drawn, and its share of its group's width.
constexpr double kWidestBar = 28.0;
// Two bars at this share, with their gaps, still fit in a group: 80 wide gives bars of 25.6, and
// the pair takes 55.2.
constexpr double kBarShare = 0.32;
// A bar's label lies along it where the group is narrower than this: a label across it would
// run into the next group's.
constexpr double kNarrowestLevelLabels = 72.0;

// The bars and bands take their colours from these constants and so does the legend, which keeps
// them in agreement.
constexpr std::string_view kCaseColour = "#9aa0a6";
constexpr std::string_view kOptimumColour = "#1f5fa8";
constexpr std::string_view kVariedColour = "#e3ebf6";

// The scale of a panel's values: from 0, or below it, to past the highest, in whole steps.
Scale valueScale(std::span<const float> values) {
    // Both ends start at 0, so the zero line that bars grow from is always within the range handed
    // to the scale.
    double low = 0.0;
    double high = 0.0;
    for (const float v : values) {
        // A NaN or an infinity would spoil the range, so it has no say in it.
        if (std::isfinite(v)) {
            low = std::min(low, static_cast<double>(v));
            high = std::max(high, static_cast<double>(v));
        }
    }
    // A low of 0 stays 0, while a negative one moves further down to make room for labels under
    // the bars: values of -20 and 60 give a range of -26 to 78.
    low *= kLabelRoom;
    high *= kLabelRoom;
    // With no values, or only zeros, the range would have no height; 0 to 1 is used instead. An
    // all-negative set keeps its high of 0.
    if (!(high > low)) {
        high = 1.0;
    }
    return roundedScale(low, high, kValueTicks, kBottom, kTop);
}

// A bar of the case or the optimum, with its value's label.
struct Bar {
    // The identity and the colour are views, so their text must outlive the bar; the callers pass
    // literals and constants. The label is built at run time and is therefore owned.
    std::string_view identity;  // its class and, for the optimum's figure, its id
    std::string_view colour;
    float value = 0;
    std::string label;
};

// Holds only geometry and writes to the builder it is given. The scale must have been made for the
// shared top and bottom, as valueScale does, or the bars would not line up with the frame.
class Panel {
public:
    Panel(double left, double right, Scale scale) : left_(left), right_(right), scale_(scale) {}

    // The frame, the grid lines and the value axis's ticks, with the panel's title above it,
    // anchored at its left or, for a narrow panel, at its middle.
    void drawAxis(std::string_view title, bool centred, Builder& svg) const {
        svg.label(centred ? (left_ + right_) / 2.0 : left_, kTop - 8.0,
                  centred ? "middle" : "start", title, "font-size=\"13\" font-weight=\"bold\"");
        for (double tick : scale_.ticks()) {
            const double y = scale_.pixel(tick);
            // The line at zero is dark because it is the base of the bars; the others are faint
            // guides.
            svg.line(left_, y, right_, y, tick == 0.0 ? "stroke=\"#333\"" : "stroke=\"#e0e0e0\"");
            svg.line(left_ - 5.0, y, left_, y, "stroke=\"#333\"");
            svg.label(left_ - 8.0, y + 4.0, "end", tickText(tick, scale_.step));
        }
        // The frame is unfilled and comes after the grid lines, so it covers their ends without
        // hiding them.
        svg.add("<rect x=\"", at(left_), "\" y=\"", at(kTop), "\" width=\"", at(right_ - left_),
                "\" height=\"", at(kBottom - kTop), "\" fill=\"none\" stroke=\"#333\"/>\n");
    }

    // The left and right of group `index` of `count` along the panel.
    std::pair<double, double> group(std::size_t index, std::size_t count) const {
        // The count must not be 0. Two groups between 80 and 510 are 215 wide, so index 1 spans
        // 295 to 510.
        const double width = (right_ - left_) / static_cast<double>(count);
        return {left_ + (width * static_cast<double>(index)),
                left_ + (width * static_cast<double>(index + 1))};
    }

    // The bars of one group side by side about its middle, the case's first.
    void drawBars(std::pair<double, double> group, std::span<const Bar> bars, Builder& svg) const {
        const double width = group.second - group.first;
        const double bar = std::min(kWidestBar, width * kBarShare);
        const double middle = (group.first + group.second) / 2.0;
        // Each bar occupies its width plus 2, with 1 unit free on either side. In a group from 590
        // to 680 a single bar is 28 wide, starts at 621 and is centred on 635.
        const double start = middle - ((bar + 2.0) * static_cast<double>(bars.size()) / 2.0);
        // Beside the heated panel the stages share 290 units: four groups of 72.5 keep level
        // labels, five of 58 turn them.
        const bool along = width < kNarrowestLevelLabels;
        for (std::size_t k = 0; k < bars.size(); ++k) {
            const Bar& b = bars[k];
            const double x = start + ((bar + 2.0) * static_cast<double>(k)) + 1.0;
            const double zero = scale_.pixel(0.0);
            const double end = scale_.pixel(b.value);
            // A rectangle is placed by its upper edge and needs a height that is not negative. For
            // a negative value the zero line is the upper edge, hence the minimum here and the
            // absolute height below.
            const double top = std::min(zero, end);
            svg.add("<rect ", b.identity, " x=\"", at(x), "\" y=\"", at(top), "\" width=\"",
                    at(bar), "\" height=\"", at(std::fabs(end - zero)), "\" fill=\"", b.colour,
                    "\"/>\n");
            const double centre = x + (bar / 2.0);
            const bool below = b.value < 0.0f;
            if (along) {
                // The turned text reads upwards, so above a bar it starts at the bar's end, and
                // below a negative bar it finishes there. The rotation is about the label's own
                // anchor, which keeps it in place, and the shift of 3.5 centres the letters on the
                // bar.
                const double y = below ? end + 4.0 : end - 4.0;
                svg.label(centre + 3.5, y, below ? "end" : "start", b.label,
                          concat("font-size=\"10\" transform=\"rotate(-90 ", at(centre + 3.5), " ",
                                 at(y), ")\""));
            } else {
                // Text stands on its baseline, so a label under a negative bar needs the larger
                // offset of 12 to clear it.
                svg.label(centre, below ? end + 12.0 : end - 4.0, "middle", b.label,
                          "font-size=\"10\"");
            }
        }
    }

    // A band behind a group, as high as the panel.
    void shade(std::pair<double, double> group, std::int32_t stage, Builder& svg) const {
        // The band is filled, so it has to be added before the axis and the bars of its panel or
        // it would cover them.
        svg.add("<rect class=\"varied\" data-stage=\"", std::to_string(stage), "\" x=\"",
                at(group.first), "\" y=\"", at(kTop), "\" width=\"", at(group.second - group.first),
                "\" height=\"", at(kBottom - kTop), "\" fill=\"", kVariedColour,
                "\" shape-rendering=\"crispEdges\"/>\n");
    }

    double middle() const { return (left_ + right_) / 2.0; }

private:
    double left_;
    double right_;
    Scale scale_;
};

// Makes the subject of the plot's title: stage 2 alone gives "Stage 2", and stages 1, 2 and 4 give
// "Stages 1, 2 and 4". With no varied stage it falls back to "The optimum".
std::string variedText(const OptimumPlotData& data) {
    std::vector<std::int32_t> varied;
    for (const OptimumPlotStage& stage : data.stages) {
        if (stage.varied) {
            varied.push_back(stage.stage);
        }
    }
    if (varied.empty()) {
        return "The optimum";
    }
    std::string text = varied.size() == 1 ? "Stage " : "Stages ";
    for (std::size_t i = 0; i < varied.size(); ++i) {
        if (i > 0) {
            text += i + 1 == varied.size() ? " and " : ", ";
        }
        text += std::to_string(varied[i]);
    }
    return text;
}

// Worded to follow "The " in the note on the limit; any kind other than vl4 reads as the true
// vapour pressure.
std::string_view limitName(VaporPressureKind kind) {
    return kind == VaporPressureKind::vl4 ? "vapour pressure at V/L = 4" : "true vapour pressure";
}

}  // namespace

std::string optimumPlotSvg(const OptimumPlotData& data) {
    // The stage count is checked again because the record may be filled by any caller;
    // std::invalid_argument is thrown before anything is drawn.
    if (data.stages.empty() || data.stages.size() > static_cast<std::size_t>(kMaxStages)) {
        throw std::invalid_argument(concat("an optimum's plot shows 1 to ",
                                           std::to_string(kMaxStages), " stages, not ",
                                           std::to_string(data.stages.size())));
    }
    const bool gravity = data.objective == Objective::highestGravity;
    const bool pressures = data.quantity == SweptQuantity::pressure;
    const bool found = data.optimumObjective.has_value();
    const std::string_view unit = pressures ? "psia" : "\u00B0F";
    const std::string title = concat(
        variedText(data), " for ",
        gravity ? "the highest stock tank oil gravity" : "the lowest oil formation volume factor");
    Builder svg;
    svg.add(svg::documentStart(kPlotWidth, kOptimumPlotHeight, title));
    svg.label(kPlotWidth / 2.0, kTitleBaseline, "middle", title,
              "font-size=\"16\" font-weight=\"bold\"");

    // Found before the stages' panel is made, since a heated stage narrows that panel. A heated
    // mark counts only when there is an optimum, and the first marked stage is the one shown.
    const auto heated = std::find_if(data.stages.begin(), data.stages.end(),
                                     [&](const OptimumPlotStage& s) { return found && s.heated; });
    const bool anyHeated = heated != data.stages.end();

    // The stages' values, each stage a group.
    std::vector<float> values;
    // All stages share one scale, which makes their bars comparable across groups.
    for (const OptimumPlotStage& stage : data.stages) {
        values.push_back(stage.caseValue);
        if (found) {
            values.push_back(stage.optimumValue);
        }
    }
    const Panel stages(kStagesLeft, anyHeated ? kStagesRightBesideHeated : kStagesRight,
                       valueScale(values));
    // The varied stages' bands first, under the grid lines.
    for (std::size_t i = 0; i < data.stages.size(); ++i) {
        if (data.stages[i].varied) {
            stages.shade(stages.group(i, data.stages.size()), data.stages[i].stage, svg);
        }
    }
    stages.drawAxis(concat("Stage ", pressures ? "pressures" : "temperatures", ", ", unit), false,
                    svg);
    for (std::size_t i = 0; i < data.stages.size(); ++i) {
        const OptimumPlotStage& stage = data.stages[i];
        const auto group = stages.group(i, data.stages.size());
        // The group element carries the stage's number and whether it was varied, so a reader of
        // the SVG can pick out a stage without measuring positions.
        svg.add("<g class=\"stage\" data-stage=\"", std::to_string(stage.stage),
                "\" data-varied=\"", stage.varied ? "true" : "false", "\">\n");
        std::vector<Bar> bars = {
            {"class=\"case\"", kCaseColour, stage.caseValue, svg::shortest(stage.caseValue)}};
        if (found) {
            bars.push_back({"class=\"optimum\"", kOptimumColour, stage.optimumValue,
                            svg::shortest(stage.optimumValue)});
        }
        stages.drawBars(group, bars, svg);
        svg.label((group.first + group.second) / 2.0, kCategoryBaseline, "middle",
                  std::to_string(stage.stage), stage.varied ? "font-weight=\"bold\"" : "");
        svg.add("</g>\n");
    }
    svg.label(stages.middle(), kAxisTitleBaseline, "middle", "Stage", "font-size=\"14\"");

    // The heated stage's temperature.
    if (anyHeated) {
        // Temperatures get a panel and a scale of their own because the main panel's axis is then
        // in psia.
        const std::array<float, 2> temperatures = {heated->caseTemperature,
                                                   heated->optimumTemperature};
        const Panel panel(kHeatedLeft, kHeatedRight, valueScale(temperatures));
        panel.drawAxis("Heated, \u00B0F", true, svg);
        svg.add("<g class=\"heated\" data-stage=\"", std::to_string(heated->stage), "\">\n");
        const std::array<Bar, 2> bars = {
            Bar{"class=\"case\"", kCaseColour, heated->caseTemperature,
                svg::shortest(heated->caseTemperature)},
            Bar{"class=\"optimum\"", kOptimumColour, heated->optimumTemperature,
                svg::shortest(heated->optimumTemperature)}};
        // A single group fills the panel; at 80 wide it is above the limit for level labels.
        panel.drawBars(panel.group(0, 1), bars, svg);
        svg.add("</g>\n");
        svg.label(panel.middle(), kCategoryBaseline, "middle",
                  concat("Stage ", std::to_string(heated->stage)));
    }

    // The objective, in the case and at the optimum.
    const std::string_view figure =
        gravity ? "stock_tank_oil_gravity" : "oil_formation_volume_factor";
    // The objective's labels are rounded by the figure's name, whereas the stage labels use the
    // shortest form of their value.
    const int decimals = svg::figureDecimals(figure);
    std::vector<float> objectives;
    // An absent objective adds nothing to the range. If both are absent, the panel is still drawn,
    // on valueScale's fallback range.
    for (const std::optional<float>& v : {data.caseObjective, data.optimumObjective}) {
        if (v) {
            objectives.push_back(*v);
        }
    }
    const Panel objective(kObjectiveLeft, kObjectiveRight, valueScale(objectives));
    // The title names the objective in full; its panel has room for the table's short name.
    objective.drawAxis(gravity ? "Stock tank oil gravity, \u00B0API" : "Oil FVF, bbl/STB", true,
                       svg);
    const std::array<std::string_view, 2> names = {"The case", "Optimum"};
    // Each objective has its own group, so its bar is centred over its name. The name is written
    // even without a value, which shows the gap as a missing result.
    for (std::size_t k = 0; k < 2; ++k) {
        const auto group = objective.group(k, 2);
        const std::optional<float>& v = k == 0 ? data.caseObjective : data.optimumObjective;
        if (v) {
            // Only the optimum's bar gets an id, and the id tells which objective was sought.
            const Bar bar{k == 0 ? "class=\"case\""
                                 : (gravity ? "class=\"optimum\" id=\"optimum-gravity\""
                                            : "class=\"optimum\" id=\"optimum-fvf\""),
                          k == 0 ? kCaseColour : kOptimumColour, *v, svg::tableValue(*v, decimals)};
            objective.drawBars(group, std::span(&bar, 1), svg);
        }
        svg.label((group.first + group.second) / 2.0, kCategoryBaseline, "middle", names[k]);
    }

    // The legend and the notes.
    const std::array<std::pair<std::string_view, std::string_view>, 3> legend = {{
        {kCaseColour, "the case"},
        {kOptimumColour, "the optimum"},
        {kVariedColour, "the stages the search varied"},
    }};
    double x = kStagesLeft;
    for (const auto& [colour, words] : legend) {
        svg.add("<rect x=\"", at(x), "\" y=\"", at(kLegendBaseline - 10.0),
                "\" width=\"12\" height=\"12\" fill=\"", colour, "\" stroke=\"#999\"/>\n");
        svg.label(x + 18.0, kLegendBaseline, "start", words);
        // The advance is estimated from the length of the words at 7 units a character. "the case"
        // has 8, so the second swatch moves 96 to 176, and the third lands at 293.
        x += 40.0 + (7.0 * static_cast<double>(words.size()));
    }
    // The first slot is for the limit and the second for missing results; either may stay empty.
    std::array<std::string, 2> notes;
    if (data.limit) {
        const VaporPressureLimit& limit = *data.limit;
        notes[0] = concat("The ", limitName(limit.kind), " at most ", svg::shortest(limit.limit),
                          " psia: the limit is ", data.limitActive ? "active" : "not active");
        // The wording relies on optimumPlotData marking no stage but the last as heated.
        if (anyHeated) {
            notes[0] +=
                concat(", the last stage heated from ", svg::shortest(heated->caseTemperature),
                       " to ", svg::shortest(heated->optimumTemperature), " \u00B0F");
        }
        notes[0] += ".";
    }
    if (!found) {
        // With a limit set, an empty search has two possible causes and the record does not tell
        // them apart, so the note names both.
        notes[1] = data.limit ? "No train of the search met the limit, or none could be computed: "
                                "there is no optimum."
                              : "No train of the search could be computed: there is no optimum.";
    }
    if (!data.caseObjective) {
        // This sentence can follow the one about the missing optimum in the same note; the space
        // is added only then.
        notes[1] += concat(notes[1].empty() ? "" : " ",
                           "The case's own train met a fault: ", data.caseFault, ".");
    }
    std::size_t line = 0;
    for (const std::string& note : notes) {
        if (!note.empty()) {
            // The baseline advances only for a note that is written, so a lone second note moves
            // up to 394 and leaves no gap.
            svg.label(kPlotWidth / 2.0, kNoteBaseline[line++], "middle", note, "fill=\"#444\"");
        }
    }
    svg.add("</svg>\n");
    // Nothing uses the builder after this, so its text can be moved out.
    return std::move(svg.text());
}

}  // namespace sepflash
