#pragma once

// The points of a sweep or a grid as sepflash-sweep's CSV (RFC 4180), which the page downloads
// too: a header row, then one record per point in sweep order,
// each line ending in CR LF. The columns are those of sepflash-batch after the pressures of the
// swept stages: status ("ok" or "error"), the fault's code and message, the default figures of
// the library's table and the point's warnings, one a line. Numbers are the shortest texts that
// read back as the exact single values, with a "." decimal point; a point with a fault has empty
// figures.
//
//   stage_1_pressure,status,code,message,oil_formation_volume_factor,...,warnings
//   500,ok,,,1.4661864,40.356705,796.8039,0.938759,1501.0852,0.42990884,
//   0.0001,error,2100,REAL divide by zero,,,,,,,

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// A stage's value in a column of its own: "stage_3_temperature".
struct StageColumn {
    std::int32_t stage = 1;  // counted from 1
    SweptQuantity quantity = SweptQuantity::pressure;
};

// The columns a run asks for beyond the default ones, all after them so that the default
// columns keep their places: the stage values given beside the figures (the heated last stage's
// temperature of --max-tvp and --max-vl4), the figures asked for (the vapour pressures, the
// bubble point) and whether the true vapour pressure meets --max-tvp, and with --units (but
// field) the stage columns and the figures again in the system's units, as the figure table
// orders them.
struct CsvExtras {
    std::vector<StageColumn> leading;   // the stage columns that come first, in that order
    std::vector<StageColumn> trailing;  // stage columns after the default ones
    Wanted figures;                     // the figures of the table asked for
    std::optional<float> limit;         // tvp_ok: at most this, psia
    const UnitSystem* units = nullptr;  // nullptr: field, which converts nothing

    bool any() const {
        return !trailing.empty() || units != nullptr || !figureColumns().extras.empty();
    }
    // The figure columns of the table for these extras.
    FigureColumns<CaseFigure> figureColumns() const;
};

// The header, without its line end, with the extras' leading stage columns first:
// "stage_1_pressure,stage_2_pressure,status,...", "stage_1_temperature,status,...".
std::string csvHeader(const CsvExtras& extras, const FigureColumns<CaseFigure>& columns);

// Appends the record of a point, one value per column of the header, without its line end;
// leading and trailing are the values of the extras' stage columns.
void appendCsvRecord(std::string& record, const CsvExtras& extras,
                     const FigureColumns<CaseFigure>& columns, std::span<const float> leading,
                     std::span<const float> trailing, const SweepPoint& point);

}  // namespace sepflash
