#pragma once

// The sweep table as CSV (RFC 4180): a header row, then one record per point in sweep order,
// each line ending in CR LF. Numbers are the shortest texts that read back as the exact single
// values, with a "." decimal point. A point with a fault has empty value fields and the fault's
// code and message in the last two.
//
//   stagePressure,oilFormationVolumeFactor,...,stockTankOilMoles,errorCode,errorMessage
//   500,1.4661864,40.356705,796.8039,0.938759,1501.0852,0.42990884,,
//   0,,,,,,,2100,REAL divide by zero

#include <string>
#include <string_view>

#include "report/data_text.hpp"
#include "report/output_file.hpp"
#include "sweep/sweep.hpp"

namespace sepflash {

inline constexpr std::string_view kCsvHeader =
    "stagePressure,oilFormationVolumeFactor,stockTankOilGravity,gasOilRatio,"
    "separatorGasGravity,separatorGasHeatingValue,stockTankOilMoles,errorCode,errorMessage";

// Appends the record of a point, without its line end.
void appendCsvRecord(std::string& record, const SweepPoint& point);

// Streams the records into an open file; the header goes first, at construction.
class CsvWriter : public SweepObserver {
public:
    explicit CsvWriter(OutputFile& file);
    void takePoint(const SweepPoint& point) override;

private:
    OutputFile& file_;
    std::string record_;  // kept from record to record, so that its storage is made once
};

}  // namespace sepflash
