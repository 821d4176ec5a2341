#pragma once

// The sweep as a fixed-width table on standard output, one row per pressure, written as each
// point is computed, then the optimum.
//
// The results are edited as "Results" edits them (the same decimals, no zero before the point
// of a value below 1), in wider columns; the pressure is the shortest text that reads back as
// the pressure the train was given. A row of a point with a fault shows the pressure and the
// fault's message and code instead of the values.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// Each column of a row, the pressure included, takes this many characters.
inline constexpr int kTableColumnWidth = 11;

// The figures of a row of the table: those every row of the tools has, in their order.
std::vector<const CaseFigure*> tableFigures();

// A figure's decimals for people, those of "Results" for the five answers.
int decimalsOf(std::string_view figure);

// The value as its cell in the table shows it, without the blanks before it: 0.93880546 with
// 4 decimals gives ".9388".
std::string tableValue(float value, int decimals);

// Appends the value in a field of width characters with the decimals, as the table's cells
// are edited: a value too wide for the field is written in its shortest form instead, after
// one blank, so that no value is lost to asterisks.
void appendTableValue(std::string& row, float value, int width, int decimals);

// The text right-aligned in width characters, or after one blank when it is wider.
void appendRightAligned(std::string& row, std::string_view text, int width = kTableColumnWidth);

// The row of a point, without its line end, with the first pressureColumns of its pressures:
//   "        500     1.4662      40.36      796.8      .9388     1501.1     .42991  case"
// "case" marks the case's own pressure.
std::string tableRow(const SweepPoint& point, std::size_t pressureColumns = 1);
// The same, appended to row.
void appendTableRow(std::string& row, const SweepPoint& point, std::size_t pressureColumns = 1);

// The two heading lines over such rows, each with its line end: the names of the leading
// columns, then the figures' names; the leading columns' unit, then the figures' units.
std::string tableHeadings(std::span<const std::string> pressureNames,
                          std::string_view unit = "psia");

// "Highest stock tank oil gravity, 41.27 deg API, at 140 psia:" and the like, each followed by
// its row, and under an optimum whose result has a warning a line that says so, so that it is
// never offered bare. pressures is "140 psia" or "140 and 30 psia".
// unit: that of the swept values, "psia" or "deg F".
void writeOptima(std::ostream& out, const SweepSummary& summary, std::size_t pressureColumns,
                 std::string_view unit = "psia");

// The pressures of a point as its lines name them: "140 psia", "550 and 70 psia".
std::string pressuresText(const SweepPoint& point, std::size_t pressureColumns,
                          std::string_view unit = "psia");

class TableWriter : public SweepObserver {
public:
    // With flushEachRow, every row is flushed as soon as it is written (for a terminal).
    TableWriter(std::ostream& out, bool flushEachRow);

    // The title and the column headings.
    void writeHeading(const PressureRange& range, float casePressure);
    void takePoint(const SweepPoint& point) override;
    // The optimum, each with its row, and the count of points with a fault.
    void writeSummary(const SweepSummary& summary);

private:
    std::ostream& out_;
    bool flushEachRow_;
    std::string row_;  // kept from row to row, so that its storage is made once
    SweptQuantity quantity_ = SweptQuantity::pressure;
};

}  // namespace sepflash
