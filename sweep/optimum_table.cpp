/*
 * Prints the outcome of an optimum search as plain text: a title, a table of the stages, rows of
 * figures and, under a vapour pressure limit, a sentence on whether the limit is active. The two
 * write functions put the text together from the helpers above them, which return strings and
 * share no state. Both stop after the title and one sentence when the search found no point, so
 * the code below that check can read the optimum. The rows of figures and of changes go through
 * the same list from tableFigures, which keeps their columns in line. Each path ends by flushing
 * the stream.
 */
#include "sweep/optimum_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "sweep/sweep_table.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

std::string objectiveText(Objective objective) {
    return objective == Objective::highestGravity ? "the highest stock tank oil gravity"
                                                  : "the lowest oil formation volume factor";
}

std::string variedText(const OptimizePlan& plan) {
    std::string text = plan.varied.size() == 1 ? "Stage " : "Stages ";
    for (std::size_t i = 0; i < plan.varied.size(); ++i) {
        if (i > 0) {
            // The last number is joined with "and", the ones before it with commas: three stages
            // give "Stages 1, 2 and 3".
            text += i + 1 == plan.varied.size() ? " and " : ", ";
        }
        text += std::to_string(plan.varied[i].stage);
    }
    return text;
}

// Both vapour pressures have the same.
int vaporPressureDecimals() {
    return decimalsOf("true_vapor_pressure");
}

// The figure a limit is on, of a point, and its name in the table's sentences.
float limitedFigure(const SweepPoint& point, VaporPressureKind kind) {
    return limitFigure(kind).read(point.evaluation);
}

std::string_view figureName(VaporPressureKind kind) {
    return kind == VaporPressureKind::vl4 ? "vapour pressure at V/L = 4" : "true vapour pressure";
}

// nullptr: the six figures alone; else the limited figure after them.
std::string figuresRow(std::string_view label, const SweepPoint& point,
                       const VaporPressureLimit* limit = nullptr) {
    std::string row;
    appendRightAligned(row, label);
    // A failed point has no figures to read: its message and code take their place, and the row
    // ends there, without the limited figure either.
    if (point.fault()) {
        row += joinText("  ", point.fault()->messageText(), " (Error Code ",
                        std::to_string(point.fault()->code()), ")");
        return row;
    }
    for (const CaseFigure* figure : tableFigures()) {
        appendTableValue(row, figure->read(point.evaluation), kTableColumnWidth, figure->decimals);
    }
    if (limit != nullptr) {
        const float figure = limitedFigure(point, limit->kind);
        // NaN stands for a figure the point does not have. The dash keeps the column filled.
        if (std::isnan(figure)) {
            appendRightAligned(row, "-");
        } else {
            appendTableValue(row, figure, kTableColumnWidth, vaporPressureDecimals());
        }
    }
    return row;
}

// Each cell is `to` minus `from`, with the decimals of its figure. Neither point is tested for a
// fault here, so both must be computed ones: the callers test the case first.
std::string changeRow(std::string_view label, const SweepPoint& to, const SweepPoint& from) {
    std::string gain;
    appendRightAligned(gain, label);
    for (const CaseFigure* figure : tableFigures()) {
        appendRightAligned(gain, changeText(figure->read(to.evaluation),
                                            figure->read(from.evaluation), figure->decimals));
    }
    return gain;
}

std::string titleOf(const OptimizePlan& plan, std::int32_t trains) {
    std::string title = joinText(variedText(plan), " for ", objectiveText(plan.objective),
                                 ", from ", shortestText(plan.lowest), " to ",
                                 shortestText(plan.highest), " ", quantityUnit(plan.quantity));
    if (plan.vaporPressure) {
        title += joinText(", the ", figureName(plan.vaporPressure->kind), " at most ",
                          shortestText(plan.vaporPressure->limit), " psia");
    }
    return joinText(title, ": ", std::to_string(trains), trains == 1 ? " train" : " trains");
}

// What is given up, without the sign of a gain: ".85", or "-.01" should it be a gain after all.
std::string lossText(float before, float after, int decimals) {
    std::string text = changeText(before, after, decimals);
    // The difference is before minus after: a fall from 48.03 to 47.18 comes back as "+.85" and
    // leaves as ".85".
    if (text.starts_with('+')) {
        text.erase(0, 1);
    }
    return text;
}

bool isVaried(const OptimizePlan& plan, std::int32_t stage) {
    return std::any_of(plan.varied.begin(), plan.varied.end(),
                       [&](const VariedStage& v) { return v.stage == stage; });
}

// The stages, with the values found beside the case's own: the pressures, or the temperatures
// of a search of temperatures, or under a limit both.
std::string stageLines(const FluidCase& fluidCase, const OptimizePlan& plan,
                       const OptimumFound& found) {
    const bool pressures = plan.quantity == SweptQuantity::pressure;
    // A search of pressures without a limit shows pressures alone, and a search of temperatures
    // shows temperatures alone. A limit adds the temperatures to a search of pressures, because
    // the last stage may have been heated to meet it.
    const bool temperatures = !pressures || plan.vaporPressure;
    std::string lines;
    appendRightAligned(lines, "Stage");
    if (pressures) {
        appendRightAligned(lines, "Pressure");
        appendRightAligned(lines, "The case");
    }
    if (temperatures) {
        appendRightAligned(lines, "Temperature");
        appendRightAligned(lines, "The case");
    }
    lines += '\n';
    appendRightAligned(lines, "");
    // Two unit cells for a quantity shown, one under the value found and one under the case's own;
    // no pass at all for a quantity without columns.
    for (int k = 0; k < (pressures ? 2 : 0); ++k) {
        appendRightAligned(lines, "psia");
    }
    for (int k = 0; k < (temperatures ? 2 : 0); ++k) {
        appendRightAligned(lines, "deg F");
    }
    lines += '\n';
    for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
        // Stages count from 1, the arrays from 0.
        const auto slot = static_cast<std::size_t>(stage - 1);
        appendRightAligned(lines, std::to_string(stage));
        if (pressures) {
            appendRightAligned(lines, shortestText(found.pressure[slot]));
            appendRightAligned(lines, shortestText(fluidCase.stagePressure[slot]));
        }
        if (temperatures) {
            appendRightAligned(lines, shortestText(found.temperature[slot]));
            appendRightAligned(lines, shortestText(fluidCase.stageTemperature[slot]));
        }
        if (!isVaried(plan, stage)) {
            lines += stage == fluidCase.stageCount ? "  kept: the last stage" : "  kept";
            // The last stage can keep its pressure and still be heated to meet the limit. The
            // comparison is exact, so an unheated stage must carry the case's temperature over
            // unchanged.
            if (plan.vaporPressure && stage == fluidCase.stageCount
                && found.temperature[slot] != fluidCase.stageTemperature[slot]) {
                lines += ", heated";
            }
        }
        lines += '\n';
    }
    return lines;
}

}  // namespace

std::string changeText(float optimum, float own, int decimals) {
    // Exact in double: both are singles.
    const double gain = static_cast<double>(optimum) - static_cast<double>(own);
    std::string size = tableValue(static_cast<float>(std::abs(gain)), decimals);
    // The edited text decides whether there is a sign, not the raw difference: 0.004 at two
    // decimals leaves only zeros and a point, and a sign would claim a change the table does not
    // show.
    if (size.find_first_not_of("0.") == std::string::npos) {
        return size;
    }
    // The size was edited from the absolute value, so the sign has to come from the difference
    // itself.
    return joinText(gain < 0.0 ? "-" : "+", size);
}

void writeOptimum(std::ostream& out, const FluidCase& fluidCase, const OptimizePlan& plan,
                  const OptimumFound& found, const SweepPoint& casePoint, std::int32_t trains) {
    out << titleOf(plan, trains) << "\n\n";
    if (!found.point) {
        out << "No " << quantityName(plan.quantity)
            << "s of the search could be computed: there is no optimum.\n";
        out.flush();
        return;
    }
    out << stageLines(fluidCase, plan, found) << '\n';

    const SweepPoint& optimum = *found.point;
    const std::string blank[] = {""};
    out << tableHeadings(blank, "") << figuresRow("Optimum", optimum) << '\n';
    // Only the first warning about the result is quoted, right under the row it casts doubt on.
    if (const Warning* doubt = optimum.evaluation.firstWarning(WarningAbout::result)) {
        out << "  (not to be trusted: " << doubt->text << ")\n";
    }
    out << figuresRow("The case", casePoint) << '\n';
    // A case that failed shows its message in the row above and has no figures to subtract.
    if (casePoint.computed()) {
        out << changeRow("Change", optimum, casePoint) << '\n';
    }
    out.flush();
}

void writeLimitedOptimum(std::ostream& out, const FluidCase& fluidCase, const OptimizePlan& plan,
                         const LimitedOptimum& found, const SweepPoint& casePoint,
                         std::int32_t trains) {
    // The plan must hold a limit: it is read without a check.
    const VaporPressureLimit& limit = *plan.vaporPressure;
    out << titleOf(plan, trains) << "\n\n";
    // An unlimited optimum proves that trains were computed and that the limit ruled them out;
    // without one, the search had no result at all.
    if (!found.limited.point) {
        out << (found.unlimited.point
                    ? "No pressures of the search meet the limit: there is no optimum.\n"
                    : "No pressures of the search could be computed: there is no optimum.\n");
        out.flush();
        return;
    }
    out << stageLines(fluidCase, plan, found.limited) << '\n';
    const SweepPoint& optimum = *found.limited.point;
    // Also read without a check: a limited optimum must come with an unlimited one.
    const SweepPoint& unlimited = *found.unlimited.point;
    const std::string blank[] = {""};
    std::string headings = tableHeadings(blank, "");
    const std::size_t firstEnd = headings.find('\n');
    // The limited figure's column is added to the finished headings: its unit before the closing
    // newline, its name at the end of the first line. The spaces fill each to the full column
    // width, width - 4 before the four letters of "psia" and width - 3 before the three of the
    // name. firstEnd stays valid because the unit goes in behind it.
    headings.insert(headings.size() - 1, std::string(kTableColumnWidth - 4, ' ') + "psia");
    const bool vl4 = limit.kind == VaporPressureKind::vl4;
    headings.insert(firstEnd, std::string(kTableColumnWidth - 3, ' ') + (vl4 ? "VL4" : "TVP"));
    out << headings << figuresRow("Optimum", optimum, &limit) << '\n';
    if (const Warning* doubt = optimum.evaluation.firstWarning(WarningAbout::result)) {
        out << "  (not to be trusted: " << doubt->text << ")\n";
    }
    out << figuresRow("Unlimited", unlimited, &limit) << '\n'
        << figuresRow("The case", casePoint, &limit) << '\n';
    if (casePoint.computed()) {
        out << changeRow("Change", optimum, casePoint) << '\n';
    }
    // Limited minus unlimited, so a gravity of 47.18 against 48.03 shows as "-.85". The case plays
    // no part, so this row is written even when the case failed.
    out << changeRow("Limit cost", optimum, unlimited) << "\n\n";

    // The last stage's temperature in the limited train. The sentence for an inactive limit prints
    // it as the stage's own, which holds only if the search leaves that stage unheated then.
    const float heated =
        found.limited.temperature[static_cast<std::size_t>(fluidCase.stageCount - 1)];
    const std::string limitText = joinText(shortestText(limit.limit), " psia");
    const std::string_view name = figureName(limit.kind);
    if (!found.active) {
        out << "The limit of " << limitText << " is not active: the unlimited optimum's oil has a "
            << name << " of "
            << tableValue(limitedFigure(unlimited, limit.kind), vaporPressureDecimals())
            << " psia with the last stage at its own " << shortestText(heated) << " deg F.\n";
        out.flush();
        return;
    }
    // Gravity is lost when it falls, the formation volume factor when it rises, so the second
    // lossText call takes the limited optimum first: 2.3900 against 2.3760 gives ".0140". The
    // figures in brackets are the unlimited optimum's, and " of " keeps the 4 that ends the V/L
    // name apart from the value after it.
    out << "The limit of " << limitText << " is active: the last stage heated from "
        << shortestText(limit.coolest) << " to " << shortestText(heated) << " deg F brings the "
        << name << " to " << tableValue(limitedFigure(optimum, limit.kind), vaporPressureDecimals())
        << " psia, giving up "
        << lossText(unlimited.result().stockTankOilGravity, optimum.result().stockTankOilGravity,
                    decimalsOf("stock_tank_oil_gravity"))
        << " deg API and "
        << lossText(optimum.result().oilFormationVolumeFactor,
                    unlimited.result().oilFormationVolumeFactor,
                    decimalsOf("oil_formation_volume_factor"))
        << " bbl/STB of formation volume factor against the unlimited optimum ("
        << tableValue(unlimited.result().stockTankOilGravity, decimalsOf("stock_tank_oil_gravity"))
        << " deg API, "
        << tableValue(unlimited.result().oilFormationVolumeFactor,
                      decimalsOf("oil_formation_volume_factor"))
        << " bbl/STB, " << name << (vl4 ? " of " : " ")
        << tableValue(limitedFigure(unlimited, limit.kind), vaporPressureDecimals()) << " psia).\n";
    out.flush();
}

}  // namespace sepflash
