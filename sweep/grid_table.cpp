/*
 * Writes a two-stage sweep as a text matrix, one line per pressure of the first swept stage,
 * followed by a summary. The constructor settles the column widths from the grid, and the heading
 * and the rows both use them, which keeps them aligned. Points must come in row by row, since
 * takePoint builds one line in line_, starting it at the first column and writing it out at the
 * last. The heading goes before the first point and the summary after the last.
 */
#include "sweep/grid_table.hpp"

#include <algorithm>
#include <ostream>

#include "sweep/sweep_table.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// Room for a gravity of -100.00 deg API, and for "[2100]".
constexpr int kLeastCellWidth = 7;

std::string stageName(const PressureRange& range) {
    return joinText("stage ", std::to_string(range.stage));
}

// Every pressure is formatted, because the longest text need not belong to the largest value: in a
// range from 0.0001 to 500 with three points, 250.00005 is the widest at 9 characters.
int widestPressure(const SweepGrid& grid, std::size_t axis) {
    std::size_t widest = 0;
    const PressureRange& range = grid.ranges()[axis];
    for (std::int32_t i = 0; i < range.points; ++i) {
        widest = std::max(widest, shortestText(range.pressureAt(i)).size());
    }
    return static_cast<int>(widest);
}

}  // namespace

// The stream and the grid are held by reference and must outlive the writer; the case's pressures
// are copied.
GridTableWriter::GridTableWriter(std::ostream& out, bool flushEachRow, const SweepGrid& grid,
                                 const std::array<float, kMaxSweptStages>& casePressures)
    : out_(out), flushEachRow_(flushEachRow), grid_(grid), casePressures_(casePressures) {
    // The 1 and the 2 leave room for a separating blank, and in a cell also for the mark after the
    // value. Column pressures of up to 6 characters give cells of 8: 7 for the value and 1 for the
    // mark.
    labelWidth_ = std::max(widestPressure(grid, 0), 4) + 1;
    cellWidth_ = std::max(widestPressure(grid, 1), kLeastCellWidth - 1) + 2;
}

void GridTableWriter::writeHeading() {
    const PressureRange& rows = grid_.ranges()[0];
    const PressureRange& columns = grid_.ranges()[1];
    const std::string_view unit = quantityUnit(grid_.quantity());
    out_ << "Stage " << rows.stage << " and stage " << columns.stage << ' '
         << quantityName(grid_.quantity()) << " grid: " << rows.points << " x " << columns.points
         << " points (the case: " << shortestText(casePressures_[0]) << " and "
         << shortestText(casePressures_[1]) << ' ' << unit << ")\n"
         << "Rows: " << stageName(rows) << " from " << shortestText(rows.from) << " to "
         << shortestText(rows.to) << ' ' << unit << "; columns: " << stageName(columns) << " from "
         << shortestText(columns.from) << " to " << shortestText(columns.to) << ' ' << unit
         << "\n\n"
         << "Stock tank oil gravity, deg API (\"*\" the case, \"[code]\" an arithmetic fault)\n";
    std::string line;
    appendRightAligned(line, unit, labelWidth_);
    for (std::int32_t j = 0; j < columns.points; ++j) {
        // Headings take the same width as the values, with a blank where a value has its mark, so
        // the digits line up beneath them.
        appendRightAligned(line, shortestText(columns.pressureAt(j)), cellWidth_ - 1);
        line += ' ';
    }
    line.pop_back();
    line += '\n';
    out_ << line;
    if (flushEachRow_) {
        out_.flush();
    }
}

void GridTableWriter::takePoint(const SweepPoint& point) {
    // The first column clears what the previous row left in line_ and puts the row's pressure in
    // front.
    if (grid_.columnOf(point.index) == 0) {
        line_.clear();
        std::string label;
        appendShortestText(label, point.pressure[0]);
        appendRightAligned(line_, label, labelWidth_);
    }
    // A faulted point has no result to read, so its code fills the cell at the same width.
    if (point.fault()) {
        appendRightAligned(line_, joinText("[", std::to_string(point.fault()->code()), "]"),
                           cellWidth_ - 1);
    } else {
        appendTableValue(line_, point.result().stockTankOilGravity, cellWidth_ - 1,
                         decimalsOf("stock_tank_oil_gravity"));
    }
    // One character is added whether or not the point is the case's, or the cells after it would
    // shift.
    line_ += point.atCasePressure ? '*' : ' ';
    if (grid_.columnOf(point.index) == grid_.columns() - 1) {
        // The mark's blank at the end of a line is no use to anyone.
        while (line_.back() == ' ') {
            line_.pop_back();
        }
        line_ += '\n';
        // The line goes out whole, so a sweep stopped midway through a row leaves no partial line
        // from it.
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
        if (flushEachRow_) {
            out_.flush();
        }
    }
}

// Call it after the last row is complete, as it does not write out what line_ still holds. The 2
// passed along is the number of swept stages, matching the two names in the headings.
void GridTableWriter::writeSummary(const SweepSummary& summary) {
    const std::string names[] = {joinText("Stage ", std::to_string(grid_.ranges()[0].stage)),
                                 joinText("Stage ", std::to_string(grid_.ranges()[1].stage))};
    const std::string_view unit = quantityUnit(grid_.quantity());
    out_ << '\n' << tableHeadings(names, unit);
    writeOptima(out_, summary, 2, unit);
    if (summary.casePoint) {
        out_ << "The case, " << pressuresText(*summary.casePoint, 2, unit) << ":\n"
             << tableRow(*summary.casePoint, 2) << '\n';
    }
    if (summary.faults > 0) {
        out_ << "Points with an arithmetic fault, left out of the optimum: " << summary.faults
             << " of " << summary.points << "\n";
    }
    // Flushed whatever flushEachRow_ says, so the finished table does not wait in the stream's
    // buffer.
    out_.flush();
}

}  // namespace sepflash
