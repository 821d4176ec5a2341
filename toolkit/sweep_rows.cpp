/*
 * Builds a sweep's CSV header and records with two functions that walk the same column groups in
 * the same order: leading stages, status, code and message, default figures, warnings, trailing
 * stages, extra figures, the limit's verdict, then converted stages and figures. Only its position
 * ties a value to its name, so a column added, moved or made conditional in one function must
 * change likewise in the other. Both need the same extras and figure columns.
 */
#include "toolkit/sweep_rows.hpp"

#include <cmath>
#include <vector>

#include "toolkit/figure_text.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

void appendStageName(std::string& header, const StageColumn& column) {
    header += ",stage_";
    header += std::to_string(column.stage);
    header += '_';
    header += quantityName(column.quantity);
}

// Whatever is not a pressure is converted as a temperature, so a further swept quantity needs its
// own case here.
Quantity quantityOf(const StageColumn& column) {
    return column.quantity == SweptQuantity::pressure ? Quantity::pressure : Quantity::temperature;
}

// One warning a line, as the batch's CSV has them: "; " is in some warnings' own words.
std::string joinedWarnings(const Evaluation& evaluation) {
    std::string joined;
    for (const Warning& warning : evaluation.warnings) {
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += warning.text;
    }
    return joined;
}

}  // namespace

FigureColumns<CaseFigure> CsvExtras::figureColumns() const {
    return caseFigureColumns(figures, units);
}

std::string csvHeader(const CsvExtras& extras, const FigureColumns<CaseFigure>& columns) {
    std::string header;
    for (const StageColumn& column : extras.leading) {
        appendStageName(header, column);
    }
    header += ",status,code,message";
    appendColumnNames(header, columns.defaults);
    header += ",warnings";
    for (const StageColumn& column : extras.trailing) {
        appendStageName(header, column);
    }
    appendColumnNames(header, columns.extras);
    if (extras.limit) {
        header += ",tvp_ok";
    }
    if (extras.units != nullptr) {
        for (const auto* stages : {&extras.leading, &extras.trailing}) {
            for (const StageColumn& column : *stages) {
                if (extras.units->converts(quantityOf(column))) {
                    appendStageName(header, column);
                    header += extras.units->of(quantityOf(column)).suffix;
                }
            }
        }
    }
    appendColumnNames(header, columns.converted);
    // Each name brings its comma in front, so the first character is one to drop, even with no
    // leading stages, when the text starts at ",status".
    return header.substr(1);
}

void appendCsvRecord(std::string& record, const CsvExtras& extras,
                     const FigureColumns<CaseFigure>& columns, std::span<const float> leading,
                     std::span<const float> trailing, const SweepPoint& point) {
    const Evaluation* figures = point.computed() ? &point.evaluation : nullptr;
    for (float value : leading) {
        appendShortestText(record, value);
        record += ',';
    }
    // Both branches fill three fields, "error,2100,message" or "ok" and two empty ones, so that
    // the figures after them keep their columns.
    if (const std::optional<FatalError>& fault = point.fault()) {
        record += "error,";
        record += std::to_string(fault->code());
        record += ',';
        record += csvText(validUtf8Text(fault->messageText()));
    } else {
        record += "ok,,";
    }
    appendCsvFigures(record, columns.defaults, figures);
    record += ',';
    if (figures != nullptr && !point.evaluation.warnings.empty()) {
        record += csvText(validUtf8Text(joinedWarnings(point.evaluation)));
    }
    for (float value : trailing) {
        record += ',';
        appendShortestText(record, value);
    }
    appendCsvFigures(record, columns.extras, figures);
    if (extras.limit) {
        record += ',';
        const float vaporPressure = point.evaluation.figure("true_vapor_pressure");
        // NaN <= limit would read as "false", so a NaN pressure leaves the field empty, as does a
        // point without figures; a pressure equal to the limit gives "true".
        if (figures != nullptr && !std::isnan(vaporPressure)) {
            record += vaporPressure <= *extras.limit ? "true" : "false";
        }
    }
    if (extras.units != nullptr) {
        const UnitSystem& units = *extras.units;
        for (const auto& [stages, values] :
             {std::pair{&extras.leading, leading}, std::pair{&extras.trailing, trailing}}) {
            // Values pair with stages by index: a span longer than its stage list would read past
            // the list, and a shorter one would leave the record short of converted columns.
            for (std::size_t k = 0; k < values.size(); ++k) {
                const Quantity quantity = quantityOf((*stages)[k]);
                if (units.converts(quantity)) {
                    record += ',';
                    appendFigureValue(record, FigureKind::real, convert(values[k], quantity, units),
                                      false);
                }
            }
        }
    }
    appendCsvFigures(record, columns.converted, figures);
}

}  // namespace sepflash
