#pragma once

// The sweep's points as CSV (RFC 4180): a header row, then one record per point in sweep order,
// each line ending in CR LF. The columns are those of sepflash-batch after the pressures of the
// swept stages: status ("ok" or "error"), the fault's code and message, the six figures and the
// point's warnings, joined by "; ". Numbers are the shortest texts that read back as the exact
// single values, with a "." decimal point; a point with a fault has empty figures.
//
//   stage_1_pressure,status,code,message,oil_formation_volume_factor,...,warnings
//   500,ok,,,1.4661864,40.356705,796.8039,0.938759,1501.0852,0.42990884,
//   0.0001,error,2100,REAL divide by zero,,,,,,,

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/output_file.hpp"
#include "sweep/sweep.hpp"

namespace sepflash {

// The columns after the pressures.
inline constexpr std::string_view kCsvResultColumns =
    "status,code,message,oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,"
    "separator_gas_gravity,separator_gas_heating_value,stock_tank_oil_moles,warnings";

// A stage's value in a column of its own: "stage_3_temperature".
struct StageColumn {
    std::int32_t stage = 1;  // counted from 1
    SweptQuantity quantity = SweptQuantity::pressure;
};

// The columns a run asks for beyond the default ones, all after them so that the default
// columns keep their places: the stage values given beside the figures (the heated last stage's
// temperature of --max-tvp), the true vapour pressure and whether it meets --max-tvp, and with
// --units (but field) every column whose quantity the system converts again in its unit, the
// unit's suffix in its name, with the stock tank oil density in both units.
struct CsvExtras {
    std::vector<StageColumn> leading;   // the stage columns that come first, in that order
    std::vector<StageColumn> trailing;  // stage columns after the default ones
    bool vaporPressure = false;         // true_vapor_pressure
    std::optional<float> limit;         // tvp_ok: at most this, psia
    const UnitSystem* units = nullptr;  // nullptr: field, which converts nothing

    bool any() const { return !trailing.empty() || vaporPressure || units != nullptr; }
};

// The header, without its line end, with these stage columns first:
// "stage_1_pressure,stage_2_pressure,status,...", "stage_1_temperature,status,...".
std::string csvHeader(std::span<const StageColumn> columns);

// The header's columns after "warnings", each after a ",".
std::string csvExtraHeader(const CsvExtras& extras);
// The same columns of a record; leading and trailing are the values of their stage columns.
void appendCsvExtras(std::string& record, const CsvExtras& extras, std::span<const float> leading,
                     std::span<const float> trailing, const SweepPoint& point);

// Appends the record of a point with these pressures, one per column of the header, without
// its line end.
void appendCsvRecord(std::string& record, std::span<const float> pressures,
                     const SweepPoint& point);

// Streams the records of a sweep or a grid into an open file; the header goes first, at
// construction.
class CsvWriter : public SweepObserver {
public:
    CsvWriter(OutputFile& file, const SweepGrid& grid, CsvExtras extras = {});
    void takePoint(const SweepPoint& point) override;

private:
    OutputFile& file_;
    std::size_t stageCount_;
    CsvExtras extras_;
    std::string record_;  // kept from record to record, so that its storage is made once
};

}  // namespace sepflash
