/*
 * Turns the points of a sweep into fixed-width text: the headings, one row per point and the
 * sentences on the two optima. TableWriter gets each point through takePoint and edits it into a
 * row buffer it keeps, while the free functions serve callers that need a row or a value by
 * itself. Headings, rows and optima take their figures from tableFigures, which keeps the columns
 * aligned. The heading must be written before the points and the summary after them, because
 * writeHeading also stores the swept quantity whose unit writeSummary prints.
 */
#include "sweep/sweep_table.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "toolkit/text.hpp"

namespace sepflash {

namespace {

void writeDoubt(std::ostream& out, const SweepPoint& point) {
    if (const Warning* doubt = point.evaluation.firstWarning(WarningAbout::result)) {
        out << "  (not to be trusted: " << doubt->text << ")\n";
    }
}

}  // namespace

void appendRightAligned(std::string& row, std::string_view text, int width) {
    const auto columns = static_cast<std::size_t>(width);
    // A width of 11 puts 7 blanks before "psia"; a text of 11 characters or more still gets one,
    // since at most columns - 1 of its length is counted. The width must be at least 1, as the
    // subtraction is unsigned.
    row.append(columns - std::min(columns - 1, text.size()), ' ');
    row += text;
}

// The pointers refer to the entries of caseFigures() and own nothing.
std::vector<const CaseFigure*> tableFigures() {
    std::vector<const CaseFigure*> figures;
    for (const CaseFigure& figure : caseFigures()) {
        if (figure.defaultColumn) {
            figures.push_back(&figure);
        }
    }
    return figures;
}

// The name must be one that findCaseFigure finds, because its answer is dereferenced at once.
int decimalsOf(std::string_view figure) {
    return findCaseFigure(figure)->decimals;
}

void appendTableValue(std::string& row, float value, int width, int decimals) {
    appendValue(row, value, FigureKind::real, tableFormat(width, decimals, true));
}

std::string tableValue(float value, int decimals) {
    std::string cell;
    // Edited at the full column width first and stripped afterwards, so the digits are those of
    // the table's cell.
    appendTableValue(cell, value, kTableColumnWidth, decimals);
    return cell.substr(cell.find_first_not_of(' '));
}

std::string tableRow(const SweepPoint& point, std::size_t pressureColumns) {
    std::string row;
    appendTableRow(row, point, pressureColumns);
    return row;
}

void appendTableRow(std::string& row, const SweepPoint& point, std::size_t pressureColumns) {
    constexpr auto kWidth = static_cast<std::size_t>(kTableColumnWidth);
    for (std::size_t k = 0; k < pressureColumns; ++k) {
        const std::size_t start = row.size();
        appendShortestText(row, point.pressure[k]);
        const std::size_t length = row.size() - start;
        // The length is known once the text is written, so the blanks are inserted ahead of it at
        // start: "500" gets 8, and a text of 11 characters or more gets 1. What row held before
        // stays as it was.
        row.insert(start, length < kWidth ? kWidth - length : 1, ' ');
    }
    // The figures of a faulted point are not read; the mark of the case's pressure below is added
    // to either kind of row.
    if (point.fault()) {
        row += "  ";
        row += point.fault()->messageText();
        row += " (Error Code ";
        row += std::to_string(point.fault()->code());
        row += ")";
    } else {
        for (const CaseFigure* figure : tableFigures()) {
            appendTableValue(row, figure->read(point.evaluation), kTableColumnWidth,
                             figure->decimals);
        }
    }
    if (point.atCasePressure) {
        row += "  case";
    }
}

std::string tableHeadings(std::span<const std::string> pressureNames, std::string_view unit) {
    std::string lines;
    for (const std::string& name : pressureNames) {
        appendRightAligned(lines, name);
    }
    const std::vector<const CaseFigure*> figures = tableFigures();
    for (const CaseFigure* figure : figures) {
        appendRightAligned(lines, figure->heading);
    }
    lines += '\n';
    for (std::size_t k = 0; k < pressureNames.size(); ++k) {
        appendRightAligned(lines, unit);
    }
    for (const CaseFigure* figure : figures) {
        appendRightAligned(lines, fieldUnits().unit(figure->quantity));
    }
    lines += '\n';
    return lines;
}

std::string pressuresText(const SweepPoint& point, std::size_t pressureColumns,
                          std::string_view unit) {
    std::string text = shortestText(point.pressure[0]);
    // At most two pressures are named, whatever pressureColumns is.
    if (pressureColumns > 1) {
        text += " and ";
        text += shortestText(point.pressure[1]);
    }
    return joinText(text, " ", unit);
}

void writeOptima(std::ostream& out, const SweepSummary& summary, std::size_t pressureColumns,
                 std::string_view unit) {
    // This one test covers both optima: a summary with the highest gravity must also hold the
    // lowest formation volume factor, which is dereferenced below.
    if (!summary.highestGravity) {
        out << "No point of the sweep could be computed: there is no optimum.\n";
        return;
    }
    const SweepPoint& gravity = *summary.highestGravity;
    const SweepPoint& volumeFactor = *summary.lowestFormationVolumeFactor;
    out << "Highest stock tank oil gravity, "
        << tableValue(gravity.result().stockTankOilGravity, decimalsOf("stock_tank_oil_gravity"))
        << " deg API, at " << pressuresText(gravity, pressureColumns, unit) << ":\n"
        << tableRow(gravity, pressureColumns) << '\n';
    writeDoubt(out, gravity);
    out << "Lowest oil formation volume factor, "
        << tableValue(volumeFactor.result().oilFormationVolumeFactor,
                      decimalsOf("oil_formation_volume_factor"))
        << " bbl/STB, at " << pressuresText(volumeFactor, pressureColumns, unit) << ":\n"
        << tableRow(volumeFactor, pressureColumns) << '\n';
    writeDoubt(out, volumeFactor);
}

TableWriter::TableWriter(std::ostream& out, bool flushEachRow)
    : out_(out), flushEachRow_(flushEachRow) {}

void TableWriter::writeHeading(const PressureRange& range, float casePressure) {
    quantity_ = range.quantity;
    const bool pressure = range.quantity == SweptQuantity::pressure;
    // One name makes one leading column, matching the single pressure column takePoint appends by
    // default.
    const std::string name[] = {pressure ? "Pressure" : "Temperature"};
    const std::string_view unit = quantityUnit(range.quantity);
    out_ << "Stage " << range.stage << ' ' << quantityName(range.quantity)
         << " sweep: " << range.points << " points from " << shortestText(range.from) << " to "
         << shortestText(range.to) << ' ' << unit << " (the case: " << shortestText(casePressure)
         << ' ' << unit << ")\n\n"
         << tableHeadings(name, unit);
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

void TableWriter::writeSummary(const SweepSummary& summary) {
    out_ << '\n';
    writeOptima(out_, summary, 1, quantityUnit(quantity_));
    if (summary.faults > 0) {
        out_ << "Points with an arithmetic fault, left out of the optimum: " << summary.faults
             << " of " << summary.points << "\n";
    }
    // Flushed whatever flushEachRow_ says, so the table is out before the caller writes its notes
    // to another stream.
    out_.flush();
}

}  // namespace sepflash
