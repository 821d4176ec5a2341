#include "sweep/optimum_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "sweep/sweep_table.hpp"
#include "sweep/text.hpp"

namespace sepflash {

namespace {

struct Figure {
    float SweepPoint::*value;
    int decimals;
};

constexpr std::array<Figure, 6> kFigures = {{
    {&SweepPoint::oilFormationVolumeFactor, kFormationVolumeFactorDecimals},
    {&SweepPoint::stockTankOilGravity, kOilGravityDecimals},
    {&SweepPoint::gasOilRatio, kGasOilRatioDecimals},
    {&SweepPoint::separatorGasGravity, kGasGravityDecimals},
    {&SweepPoint::separatorGasHeatingValue, kHeatingValueDecimals},
    {&SweepPoint::stockTankOilMoles, kOilMolesDecimals},
}};

std::string objectiveText(Objective objective) {
    return objective == Objective::highestGravity ? "the highest stock tank oil gravity"
                                                  : "the lowest oil formation volume factor";
}

std::string variedText(const OptimizePlan& plan) {
    std::string text = plan.varied.size() == 1 ? "Stage " : "Stages ";
    for (std::size_t i = 0; i < plan.varied.size(); ++i) {
        if (i > 0) {
            text += i + 1 == plan.varied.size() ? " and " : ", ";
        }
        text += std::to_string(plan.varied[i].stage);
    }
    return text;
}

std::string figuresRow(std::string_view label, const SweepPoint& point) {
    std::string row;
    appendRightAligned(row, label);
    if (point.fault) {
        row += concat("  ", faultMessage(*point.fault), " (Error Code ",
                      std::to_string(point.fault->code()), ")");
        return row;
    }
    for (const Figure& figure : kFigures) {
        appendTableValue(row, point.*figure.value, kTableColumnWidth, figure.decimals);
    }
    return row;
}

}  // namespace

std::string gainText(float optimum, float own, int decimals) {
    // Exact in double: both are singles.
    const double gain = static_cast<double>(optimum) - static_cast<double>(own);
    std::string size = tableValue(static_cast<float>(std::abs(gain)), decimals);
    if (size.find_first_not_of("0.") == std::string::npos) {
        return size;
    }
    return concat(gain < 0.0 ? "-" : "+", size);
}

void writeOptimum(std::ostream& out, const FluidCase& fluidCase, const OptimizePlan& plan,
                  const OptimumFound& found, const SweepPoint& casePoint, std::int32_t trains) {
    out << variedText(plan) << " for " << objectiveText(plan.objective) << ", from "
        << shortestDecimal(plan.lowest) << " to " << shortestDecimal(plan.highest)
        << " psia: " << trains << (trains == 1 ? " train" : " trains") << "\n\n";
    if (!found.point) {
        out << "No pressures of the search could be computed: there is no optimum.\n";
        out.flush();
        return;
    }
    std::string lines;
    for (std::string_view heading : {"Stage", "Pressure", "The case"}) {
        appendRightAligned(lines, heading);
    }
    lines += '\n';
    appendRightAligned(lines, "");
    appendRightAligned(lines, "psia");
    appendRightAligned(lines, "psia");
    lines += '\n';
    for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
        const auto slot = static_cast<std::size_t>(stage - 1);
        appendRightAligned(lines, std::to_string(stage));
        appendRightAligned(lines, shortestDecimal(found.pressure[slot]));
        appendRightAligned(lines, shortestDecimal(fluidCase.stagePressure[slot]));
        const bool varied = std::any_of(plan.varied.begin(), plan.varied.end(),
                                        [&](const VariedStage& v) { return v.stage == stage; });
        if (!varied) {
            lines += stage == fluidCase.stageCount ? "  kept: the last stage" : "  kept";
        }
        lines += '\n';
    }
    out << lines << '\n';

    const SweepPoint& optimum = *found.point;
    const std::string blank[] = {""};
    out << tableHeadings(blank, "") << figuresRow("Optimum", optimum) << '\n';
    if (!optimum.warnings.empty()) {
        out << "  (not to be trusted: " << optimum.warnings.front() << ")\n";
    }
    out << figuresRow("The case", casePoint) << '\n';
    if (casePoint.computed()) {
        std::string gain;
        appendRightAligned(gain, "Gain");
        for (const Figure& figure : kFigures) {
            appendRightAligned(
                gain, gainText(optimum.*figure.value, casePoint.*figure.value, figure.decimals));
        }
        out << gain << '\n';
    }
    out.flush();
}

}  // namespace sepflash
