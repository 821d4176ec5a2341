#include "sweep/sweep_csv.hpp"

#include <vector>

#include "core/line_end.hpp"
#include "report/data_text.hpp"

namespace sepflash {

std::string csvHeader(std::span<const std::int32_t> stages) {
    std::string header;
    for (std::int32_t stage : stages) {
        header += "stage_";
        header += std::to_string(stage);
        header += "_pressure,";
    }
    header += kCsvResultColumns;
    return header;
}

void appendCsvRecord(std::string& record, std::span<const float> pressures,
                     const SweepPoint& point) {
    for (float pressure : pressures) {
        appendShortest(record, pressure);
        record += ',';
    }
    if (point.fault) {
        record += "error,";
        record += std::to_string(point.fault->code());
        record += ',';
        record += csvField(faultMessage(*point.fault));
        record += ",,,,,,,";
        return;
    }
    record += "ok,,";
    for (float value :
         {point.oilFormationVolumeFactor, point.stockTankOilGravity, point.gasOilRatio,
          point.separatorGasGravity, point.separatorGasHeatingValue, point.stockTankOilMoles}) {
        record += ',';
        appendShortest(record, value);
    }
    record += ',';
    const std::size_t start = record.size();
    for (std::size_t i = 0; i < point.warnings.size(); ++i) {
        if (i > 0) {
            record += "; ";
        }
        record += point.warnings[i];
    }
    // Quoted as a whole only when it must be, which is rare enough not to build it twice.
    if (record.find_first_of(",\"\r\n", start) != std::string::npos) {
        const std::string joined = record.substr(start);
        record.resize(start);
        record += csvField(joined);
    }
}

CsvWriter::CsvWriter(OutputFile& file, const SweepGrid& grid)
    : file_(file), stageCount_(grid.ranges().size()) {
    std::vector<std::int32_t> stages;
    for (const PressureRange& range : grid.ranges()) {
        stages.push_back(range.stage);
    }
    file_.write(csvHeader(stages));
    file_.write(kLineEnd);
}

void CsvWriter::takePoint(const SweepPoint& point) {
    record_.clear();
    appendCsvRecord(record_, std::span(point.pressure).first(stageCount_), point);
    record_ += kLineEnd;
    file_.write(record_);
}

}  // namespace sepflash
