#include "sweep/sweep_csv.hpp"

#include "core/line_end.hpp"
#include "sweep/text.hpp"

namespace sepflash {

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    field += '"';
    return field;
}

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
