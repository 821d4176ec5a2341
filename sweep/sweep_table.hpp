#pragma once

// The sweep as a fixed-width table on standard output, one row per pressure, written as each
// point is computed, then the optimum.
//
// The results are edited as "Results" edits them (the same decimals, no zero before the point
// of a value below 1), in wider columns; the pressure is the shortest text that reads back as
// the pressure the train was given. A row of a point with a fault shows the pressure and the
// fault's message and code instead of the values.

#include <iosfwd>
#include <string>

#include "sweep/pressure_range.hpp"
#include "sweep/sweep.hpp"

namespace sepflash {

// Each column of a row, the pressure included, takes this many characters.
inline constexpr int kTableColumnWidth = 11;

// The decimals of "Results" for each quantity, and 5 for the oil moles as for a composition.
inline constexpr int kFormationVolumeFactorDecimals = 4;
inline constexpr int kOilGravityDecimals = 2;
inline constexpr int kGasOilRatioDecimals = 1;
inline constexpr int kGasGravityDecimals = 4;
inline constexpr int kHeatingValueDecimals = 1;
inline constexpr int kOilMolesDecimals = 5;

// The value as its cell in the table shows it, without the blanks before it: 0.93880546 with
// 4 decimals gives ".9388".
std::string tableValue(float value, int decimals);

// The row of a point, without its line end:
//   "        500     1.4662      40.36      796.8      .9388     1501.1     .42991  case"
// "case" marks the case's own pressure. A value too wide for its column is written in its
// shortest form instead, after one blank, so that no value is lost to asterisks.
std::string tableRow(const SweepPoint& point);
// The same, appended to row.
void appendTableRow(std::string& row, const SweepPoint& point);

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
    // A line under an optimum whose result has a warning, so that it is never offered bare.
    void writeDoubt(const SweepPoint& point);

    std::ostream& out_;
    bool flushEachRow_;
    std::string row_;  // kept from row to row, so that its storage is made once
};

}  // namespace sepflash
