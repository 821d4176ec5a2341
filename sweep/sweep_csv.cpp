/*
 * Writes a sweep to an open file as CSV: the constructor settles the columns from the grid and the
 * extras and writes the header, and each point then adds one record.
 */
#include "sweep/sweep_csv.hpp"

#include <span>
#include <utility>

#include "toolkit/text.hpp"

namespace sepflash {

CsvWriter::CsvWriter(NamedOutput& file, const SweepGrid& grid, CsvExtras extras)
    : file_(file), stageCount_(grid.ranges().size()), extras_(std::move(extras)) {
    extras_.leading.clear();
    for (const PressureRange& range : grid.ranges()) {
        extras_.leading.push_back({range.stage, range.quantity});
    }
    columns_ = extras_.figureColumns();
    file_.write(csvHeader(extras_, columns_));
    file_.write(kRecordEnd);
}

void CsvWriter::takePoint(const SweepPoint& point) {
    record_.clear();
    // The array holds kMaxSweptStages values; with one stage swept, its unused 0 must not reach
    // the record.
    const std::span<const float> swept = std::span(point.pressure).first(stageCount_);
    appendCsvRecord(record_, extras_, columns_, swept, {}, point);
    record_ += kRecordEnd;
    file_.write(record_);
}

}  // namespace sepflash
