#pragma once

// The sweep's points as CSV, streamed into the tool's --csv file as they are computed: the
// records of toolkit/sweep_rows.hpp.

#include <cstdint>
#include <string>

#include <sepflash/sepflash.hpp>
#include "toolkit/files.hpp"
#include "toolkit/sweep_rows.hpp"

namespace sepflash {

// Streams the records of a sweep or a grid into an open file; the header goes first, at
// construction.
class CsvWriter : public SweepObserver {
public:
    CsvWriter(NamedOutput& file, const SweepGrid& grid, CsvExtras extras = {});
    void takePoint(const SweepPoint& point) override;

private:
    NamedOutput& file_;
    std::size_t stageCount_;
    CsvExtras extras_;
    FigureColumns<CaseFigure> columns_;
    std::string record_;  // kept from record to record, so that its storage is made once
};

}  // namespace sepflash
