#include "sweep/sweep_table.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "report/fixed_editing.hpp"
#include "sweep/text.hpp"

namespace sepflash {

namespace {

constexpr auto kWidth = static_cast<std::size_t>(kTableColumnWidth);

constexpr std::array<std::string_view, 7> kNames = {
    "Pressure", "FVF", "Gravity", "GOR", "Gas grav", "Heating", "Oil moles",
};
constexpr std::array<std::string_view, 7> kUnits = {
    "psia", "bbl/STB", "deg API", "SCF/STB", "air = 1", "BTU/SCF", "mol/mol",
};

void appendRightAligned(std::string& row, std::string_view text) {
    row.append(kWidth - std::min(kWidth - 1, text.size()), ' ');
    row += text;
}

void appendValue(std::string& row, float value, int decimals) {
    const std::size_t start = row.size();
    appendFixedField(row, value, kTableColumnWidth, decimals);
    if (row[start] == '*') {
        row.resize(start);
        appendRightAligned(row, shortestDecimal(value));
    }
}

std::string headingLine(const std::array<std::string_view, 7>& texts) {
    std::string line;
    for (std::string_view text : texts) {
        appendRightAligned(line, text);
    }
    return line;
}

}  // namespace

std::string tableValue(float value, int decimals) {
    std::string cell;
    appendValue(cell, value, decimals);
    return cell.substr(cell.find_first_not_of(' '));
}

std::string tableRow(const SweepPoint& point) {
    std::string row;
    appendTableRow(row, point);
    return row;
}

void appendTableRow(std::string& row, const SweepPoint& point) {
    const std::size_t start = row.size();
    appendShortest(row, point.pressure);
    const std::size_t length = row.size() - start;
    if (length < kWidth) {
        row.insert(start, kWidth - length, ' ');
    } else {
        row.insert(start, 1, ' ');
    }
    if (point.fault) {
        row += "  ";
        row += faultMessage(*point.fault);
        row += " (Error Code ";
        row += std::to_string(point.fault->code());
        row += ")";
    } else {
        appendValue(row, point.oilFormationVolumeFactor, kFormationVolumeFactorDecimals);
        appendValue(row, point.stockTankOilGravity, kOilGravityDecimals);
        appendValue(row, point.gasOilRatio, kGasOilRatioDecimals);
        appendValue(row, point.separatorGasGravity, kGasGravityDecimals);
        appendValue(row, point.separatorGasHeatingValue, kHeatingValueDecimals);
        appendValue(row, point.stockTankOilMoles, kOilMolesDecimals);
    }
    if (point.atCasePressure) {
        row += "  case";
    }
}

TableWriter::TableWriter(std::ostream& out, bool flushEachRow)
    : out_(out), flushEachRow_(flushEachRow) {}

void TableWriter::writeHeading(const PressureRange& range, float casePressure) {
    out_ << "Stage " << range.stage << " pressure sweep: " << range.points << " points from "
         << shortestDecimal(range.from) << " to " << shortestDecimal(range.to)
         << " psia (the case: " << shortestDecimal(casePressure) << " psia)\n\n"
         << headingLine(kNames) << '\n'
         << headingLine(kUnits) << '\n';
    if (flushEachRow_) {
        out_.flush();
    }
}

void TableWriter::takePoint(const SweepPoint& point) {
    row_.clear();
    appendTableRow(row_, point);
    row_ += '\n';
    out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
    if (flushEachRow_) {
        out_.flush();
    }
}

void TableWriter::writeDoubt(const SweepPoint& point) {
    if (!point.warnings.empty()) {
        out_ << "  (not to be trusted: " << point.warnings.front() << ")\n";
    }
}

void TableWriter::writeSummary(const SweepSummary& summary) {
    out_ << '\n';
    if (!summary.highestGravity) {
        out_ << "No point of the sweep could be computed: there is no optimum.\n";
    } else {
        const SweepPoint& gravity = *summary.highestGravity;
        const SweepPoint& volumeFactor = *summary.lowestFormationVolumeFactor;
        out_ << "Highest stock tank oil gravity, "
             << tableValue(gravity.stockTankOilGravity, kOilGravityDecimals) << " deg API, at "
             << shortestDecimal(gravity.pressure) << " psia:\n"
             << tableRow(gravity) << '\n';
        writeDoubt(gravity);
        out_ << "Lowest oil formation volume factor, "
             << tableValue(volumeFactor.oilFormationVolumeFactor, kFormationVolumeFactorDecimals)
             << " bbl/STB, at " << shortestDecimal(volumeFactor.pressure) << " psia:\n"
             << tableRow(volumeFactor) << '\n';
        writeDoubt(volumeFactor);
    }
    if (summary.faults > 0) {
        out_ << "Points with an arithmetic fault, left out of the optimum: " << summary.faults
             << " of " << summary.points << "\n";
    }
    out_.flush();
}

}  // namespace sepflash
