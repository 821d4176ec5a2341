#include "sweep/sweep_csv.hpp"

#include "core/line_end.hpp"
#include "report/data_text.hpp"

namespace sepflash {

void appendCsvRecord(std::string& record, const SweepPoint& point) {
    appendShortest(record, point.pressure);
    if (point.fault) {
        record += ",,,,,,,";
        record += std::to_string(point.fault->code());
        record += ',';
        record += csvField(faultMessage(*point.fault));
        return;
    }
    for (float value :
         {point.oilFormationVolumeFactor, point.stockTankOilGravity, point.gasOilRatio,
          point.separatorGasGravity, point.separatorGasHeatingValue, point.stockTankOilMoles}) {
        record += ',';
        appendShortest(record, value);
    }
    record += ",,";
}

CsvWriter::CsvWriter(OutputFile& file) : file_(file) {
    file_.write(kCsvHeader);
    file_.write(kLineEnd);
}

void CsvWriter::takePoint(const SweepPoint& point) {
    record_.clear();
    appendCsvRecord(record_, point);
    record_ += kLineEnd;
    file_.write(record_);
}

}  // namespace sepflash
