#include "sweep/sweep_csv.hpp"

#include <cmath>
#include <sepflash/sepflash.hpp>
#include <vector>

#include "core/line_end.hpp"
#include "report/data_text.hpp"

namespace sepflash {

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
        record += csvField(validUtf8(point.fault->messageText()));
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
    // One warning a line, as the batch's CSV has them: "; " is in some warnings' own words.
    std::string joined;
    for (const std::vector<std::string>* list : {&point.warnings, &point.figureWarnings}) {
        for (const std::string& warning : *list) {
            if (!joined.empty()) {
                joined += '\n';
            }
            joined += warning;
        }
    }
    if (!joined.empty()) {
        record += csvField(validUtf8(joined));
    }
}

namespace {

void appendStageName(std::string& header, const StageColumn& column) {
    header += ",stage_";
    header += std::to_string(column.stage);
    header += '_';
    header += quantityName(column.quantity);
}

// A metric figure is converted in double and written as the single nearest it, like every
// other figure, so that a spreadsheet or pandas reads its digits back exactly.
void appendConverted(std::string& record, double value) {
    const auto single = static_cast<float>(value);
    if (std::isfinite(single)) {
        appendShortest(record, single);
    }
}

Quantity quantityOf(const StageColumn& column) {
    return column.quantity == SweptQuantity::pressure ? Quantity::pressure : Quantity::temperature;
}

void appendConvertedStage(std::string& record, const UnitSystem& units, const StageColumn& column,
                          float value) {
    if (units.converts(quantityOf(column))) {
        record += ',';
        appendConverted(record, convert(value, quantityOf(column), units));
    }
}

// The figures that come again in the converted units, in the order of their columns; the
// field density comes between, since the default columns lack it.
struct ConvertedFigure {
    std::string_view name;
    Quantity quantity;
    float SweepPoint::*value;
};
constexpr ConvertedFigure kConvertedBeforeDensity[] = {
    {"oil_formation_volume_factor", Quantity::volumeRatio, &SweepPoint::oilFormationVolumeFactor},
    {"gas_oil_ratio", Quantity::gasOilRatio, &SweepPoint::gasOilRatio},
};
constexpr ConvertedFigure kConvertedAfterDensity[] = {
    {"stock_tank_oil_density", Quantity::density, &SweepPoint::stockTankOilDensity},
    {"separator_gas_heating_value", Quantity::heatingValue, &SweepPoint::separatorGasHeatingValue},
};
constexpr ConvertedFigure kConvertedVaporPressure = {"true_vapor_pressure", Quantity::pressure,
                                                     &SweepPoint::trueVaporPressure};

void appendConvertedName(std::string& header, const UnitSystem& units,
                         const ConvertedFigure& figure) {
    if (units.converts(figure.quantity)) {
        header += ',';
        header += figure.name;
        header += units.of(figure.quantity).suffix;
    }
}

// A figure that could not be found is an empty field, as a point's figures are after a fault.
void appendFigure(std::string& record, float value) {
    record += ',';
    if (!std::isnan(value)) {
        appendShortest(record, value);
    }
}

void appendConvertedFigure(std::string& record, const UnitSystem& units, bool computed,
                           const SweepPoint& point, const ConvertedFigure& figure) {
    if (!units.converts(figure.quantity)) {
        return;
    }
    record += ',';
    const float value = point.*figure.value;
    if (computed && !std::isnan(value)) {
        appendConverted(record, convert(value, figure.quantity, units));
    }
}

}  // namespace

std::string csvHeader(std::span<const StageColumn> columns) {
    std::string header;
    for (const StageColumn& column : columns) {
        appendStageName(header, column);
    }
    header += ',';
    header += kCsvResultColumns;
    return header.substr(1);
}

std::string csvExtraHeader(const CsvExtras& extras) {
    std::string header;
    for (const StageColumn& column : extras.trailing) {
        appendStageName(header, column);
    }
    if (extras.vaporPressure) {
        header += ",true_vapor_pressure";
    }
    if (extras.limit) {
        header += ",tvp_ok";
    }
    if (extras.units == nullptr) {
        return header;
    }
    const UnitSystem& units = *extras.units;
    for (const auto* columns : {&extras.leading, &extras.trailing}) {
        for (const StageColumn& column : *columns) {
            if (units.converts(quantityOf(column))) {
                appendStageName(header, column);
                header += units.of(quantityOf(column)).suffix;
            }
        }
    }
    for (const ConvertedFigure& figure : kConvertedBeforeDensity) {
        appendConvertedName(header, units, figure);
    }
    header += ",stock_tank_oil_density";
    for (const ConvertedFigure& figure : kConvertedAfterDensity) {
        appendConvertedName(header, units, figure);
    }
    if (extras.vaporPressure) {
        appendConvertedName(header, units, kConvertedVaporPressure);
    }
    return header;
}

void appendCsvExtras(std::string& record, const CsvExtras& extras, std::span<const float> leading,
                     std::span<const float> trailing, const SweepPoint& point) {
    const bool computed = point.computed();
    for (float value : trailing) {
        record += ',';
        appendShortest(record, value);
    }
    if (extras.vaporPressure) {
        appendFigure(record, computed ? point.trueVaporPressure : NAN);
    }
    if (extras.limit) {
        record += ',';
        if (computed && !std::isnan(point.trueVaporPressure)) {
            record += point.trueVaporPressure <= *extras.limit ? "true" : "false";
        }
    }
    if (extras.units == nullptr) {
        return;
    }
    const UnitSystem& units = *extras.units;
    for (std::size_t k = 0; k < leading.size(); ++k) {
        appendConvertedStage(record, units, extras.leading[k], leading[k]);
    }
    for (std::size_t k = 0; k < trailing.size(); ++k) {
        appendConvertedStage(record, units, extras.trailing[k], trailing[k]);
    }
    for (const ConvertedFigure& figure : kConvertedBeforeDensity) {
        appendConvertedFigure(record, units, computed, point, figure);
    }
    appendFigure(record, computed ? point.stockTankOilDensity : NAN);
    for (const ConvertedFigure& figure : kConvertedAfterDensity) {
        appendConvertedFigure(record, units, computed, point, figure);
    }
    if (extras.vaporPressure) {
        appendConvertedFigure(record, units, computed, point, kConvertedVaporPressure);
    }
}

CsvWriter::CsvWriter(OutputFile& file, const SweepGrid& grid, CsvExtras extras)
    : file_(file), stageCount_(grid.ranges().size()), extras_(std::move(extras)) {
    extras_.leading.clear();
    for (const PressureRange& range : grid.ranges()) {
        extras_.leading.push_back({range.stage, range.quantity});
    }
    file_.write(csvHeader(extras_.leading));
    file_.write(csvExtraHeader(extras_));
    file_.write(kLineEnd);
}

void CsvWriter::takePoint(const SweepPoint& point) {
    record_.clear();
    const std::span<const float> swept = std::span(point.pressure).first(stageCount_);
    appendCsvRecord(record_, swept, point);
    if (extras_.any()) {
        appendCsvExtras(record_, extras_, swept, {}, point);
    }
    record_ += kLineEnd;
    file_.write(record_);
}

}  // namespace sepflash
