#include "batch/batch_case.hpp"

#include <array>
#include <cmath>
#include <initializer_list>

#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// A case is a few hundred bytes; this is far above any, and keeps a file that is no case
// (a disk image, a sparse file of a gigabyte) from taking the memory of every thread.
constexpr std::size_t kLargestCase = std::size_t{4} << 20;

// The answers of a case file, or the reason why they cannot be read: a file that cannot be
// opened, is no file or pipe, or is larger than kLargestCase.
bool readAnswers(const std::string& path, std::string& answers, std::string& reason) {
    InputFile file = InputFile::open(path);
    if (file.isOpen() && file.readAll(answers, kLargestCase)) {
        return true;
    }
    reason = file.problem();
    return false;
}

void appendNumber(std::string& out, float v) {
    if (std::isfinite(v)) {
        appendShortest(out, v);
    }
}

void appendJsonNumber(std::string& out, float v) {
    if (std::isfinite(v)) {
        appendShortest(out, v);
    } else {
        out += "null";
    }
}

// A figure of the extras: a single as the method gave it, or a double converted from one.
struct Figure {
    std::string name;
    double value;
    // Converted in double and written as the single nearest it, like every other figure, so
    // that a spreadsheet or pandas reads the digits back exactly; the library's conversion
    // keeps the double.
    bool converted;
};

Figure single(std::string_view name, float value) {
    return {std::string(name), static_cast<double>(value), false};
}

// The figure in the unit system's unit of its quantity, named with the system's suffix.
struct Converted {
    std::string_view name;  // the field figure's
    Quantity quantity;
    float value;
};

void addConverted(std::vector<Figure>& figures, const UnitSystem& units,
                  std::initializer_list<Converted> all) {
    for (const Converted& each : all) {
        if (units.converts(each.quantity)) {
            figures.push_back({std::string(each.name).append(units.of(each.quantity).suffix),
                               convert(each.value, each.quantity, units), true});
        }
    }
}

void appendFigure(std::string& out, const Figure& figure, bool json) {
    const auto single = static_cast<float>(figure.value);
    if (!std::isfinite(figure.value) || !std::isfinite(single)) {
        out += json ? "null" : "";
    } else {
        appendShortest(out, single);
    }
}

// The main row's extra figures, in the order of their columns.
std::vector<Figure> caseExtras(const BatchCase& c, const BatchExtras& extras) {
    std::vector<Figure> figures;
    const TrainResult& r = c.result;
    if (extras.vaporPressure) {
        figures.push_back(single("true_vapor_pressure", c.trueVaporPressure));
    }
    if (extras.units != nullptr) {
        // The density the converted one comes from, which the default columns lack.
        figures.push_back(single("stock_tank_oil_density", r.stockTankOilDensity));
        addConverted(
            figures, *extras.units,
            {{"oil_formation_volume_factor", Quantity::volumeRatio, r.oilFormationVolumeFactor},
             {"gas_oil_ratio", Quantity::gasOilRatio, r.gasOilRatio},
             {"stock_tank_oil_density", Quantity::density, r.stockTankOilDensity},
             {"separator_gas_heating_value", Quantity::heatingValue, r.separatorGasHeatingValue}});
        if (extras.vaporPressure) {
            addConverted(figures, *extras.units,
                         {{"true_vapor_pressure", Quantity::pressure, c.trueVaporPressure}});
        }
    }
    return figures;
}

// A stage's extra figures, in the order of their columns.
std::vector<Figure> stageExtras(const StageResult& stage, const BatchExtras& extras) {
    std::vector<Figure> figures;
    if (extras.stageFigures) {
        figures.push_back(single("cumulative_gas_oil_ratio", stage.cumulativeGasOilRatio));
        figures.push_back(single("liquid_density", stage.liquidDensity));
        figures.push_back(single("shrinkage_factor", stage.shrinkageFactor));
    }
    if (extras.units != nullptr) {
        addConverted(figures, *extras.units,
                     {{"pressure", Quantity::pressure, stage.pressure},
                      {"temperature", Quantity::temperature, stage.temperature},
                      {"gas_oil_ratio", Quantity::gasOilRatio, stage.gasOilRatio}});
        if (extras.stageFigures) {
            addConverted(
                figures, *extras.units,
                {{"cumulative_gas_oil_ratio", Quantity::gasOilRatio, stage.cumulativeGasOilRatio},
                 {"liquid_density", Quantity::density, stage.liquidDensity}});
        }
    }
    return figures;
}

void appendCsvFigures(std::string& out, const std::vector<Figure>& figures, bool ok) {
    for (const Figure& figure : figures) {
        out += ',';
        if (ok) {
            appendFigure(out, figure, false);
        }
    }
}

void appendJsonFigures(std::string& out, const std::vector<Figure>& figures, bool ok) {
    for (const Figure& figure : figures) {
        out += ",\"";
        out += figure.name;
        out += "\":";
        if (ok) {
            appendFigure(out, figure, true);
        } else {
            out += "null";
        }
    }
}

std::string headerOf(std::string_view defaults, const std::vector<Figure>& figures) {
    std::string header(defaults);
    for (const Figure& figure : figures) {
        header += ',';
        header += figure.name;
    }
    return header;
}

// One warning a line: no warning holds a line end, since each quotes at most one line of the
// input, while "; " is in some warnings' own words.
std::string joinedWarnings(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& warning : warnings) {
        if (!text.empty()) {
            text += '\n';
        }
        text += warning;
    }
    return text;
}

struct NamedValue {
    std::string_view name;
    float value;
};

std::array<NamedValue, 6> answersOf(const TrainResult& r) {
    return {{{"oil_formation_volume_factor", r.oilFormationVolumeFactor},
             {"stock_tank_oil_gravity", r.stockTankOilGravity},
             {"gas_oil_ratio", r.gasOilRatio},
             {"separator_gas_gravity", r.separatorGasGravity},
             {"separator_gas_heating_value", r.separatorGasHeatingValue},
             {"stock_tank_oil_moles", r.stockTankOilMoles}}};
}

}  // namespace

std::string csvHeader(const BatchExtras& extras) {
    return headerOf(
        "case,status,code,message,oil_formation_volume_factor,stock_tank_oil_gravity,"
        "gas_oil_ratio,separator_gas_gravity,separator_gas_heating_value,stock_tank_oil_moles,"
        "warnings,error_line,error_text",
        caseExtras(BatchCase{}, extras));
}

std::string stagesHeader(const BatchExtras& extras) {
    return headerOf(
        "case,stage,pressure,temperature,vapor_fraction,iteration_count,converged,gas_moles,"
        "gas_gravity,gas_heating_value,gas_oil_ratio",
        stageExtras(StageResult{}, extras));
}

BatchCase runBatchCase(const std::string& path, bool withReport, const BatchExtras& extras) {
    BatchCase c;
    c.path = path;
    std::string answers;
    if (!readAnswers(path, answers, c.message)) {
        return c;
    }
    FluidCase fluidCase;
    Evaluation evaluation = evaluateAnswers(
        answers, {.stageFigures = extras.stageFigures, .trueVaporPressure = extras.vaporPressure},
        &fluidCase);
    c.warnings = evaluation.warningTexts();
    if (const std::optional<FatalError>& error = evaluation.error) {
        c.code = std::to_string(error->code());
        c.message = error->messageText();
        c.errorLine = error->answerLine();
        c.errorText = error->answerText();
        return c;
    }
    c.result = std::move(evaluation.result);
    c.trueVaporPressure = evaluation.trueVaporPressure;
    if (withReport) {
        c.report = formatResultsReport(fluidCase, c.result);
    }
    c.ok = true;
    return c;
}

void appendCsvRow(std::string& out, const BatchCase& c, const BatchExtras& extras) {
    out += csvField(c.path);
    out += c.ok ? ",ok," : ",error,";
    out += c.code;
    out += ',';
    out += csvField(validUtf8(c.message));
    for (const NamedValue& answer : answersOf(c.result)) {
        out += ',';
        if (c.ok) {
            appendNumber(out, answer.value);
        }
    }
    out += ',';
    out += csvField(validUtf8(joinedWarnings(c.warnings)));
    out += ',';
    if (c.errorLine > 0) {
        out += std::to_string(c.errorLine);
        out += ',';
        out += csvField(validUtf8(c.errorText));
    } else {
        out += ',';
    }
    appendCsvFigures(out, caseExtras(c, extras), c.ok);
    out += kLineEnd;
}

void appendStageRows(std::string& out, const BatchCase& c, const BatchExtras& extras) {
    if (!c.ok) {
        return;
    }
    const std::string name = csvField(c.path);
    for (std::size_t s = 0; s < c.result.stages.size(); ++s) {
        const StageResult& stage = c.result.stages[s];
        out += name;
        out += ',';
        out += std::to_string(s + 1);
        for (const float v : {stage.pressure, stage.temperature, stage.vaporFraction}) {
            out += ',';
            appendNumber(out, v);
        }
        out += ',';
        out += std::to_string(stage.iterationCount);
        out += stage.converged ? ",true" : ",false";
        for (const float v :
             {stage.gasMoles, stage.gasGravity, stage.gasHeatingValue, stage.gasOilRatio}) {
            out += ',';
            appendNumber(out, v);
        }
        appendCsvFigures(out, stageExtras(stage, extras), true);
        out += kLineEnd;
    }
}

void appendJsonLine(std::string& out, const BatchCase& c, const BatchExtras& extras) {
    out += "{\"case\":";
    appendJsonString(out, c.path);
    out += c.ok ? ",\"status\":\"ok\",\"code\":" : ",\"status\":\"error\",\"code\":";
    out += c.code.empty() ? "null" : c.code;
    out += ",\"message\":";
    if (c.ok) {
        out += "null";
    } else {
        appendJsonString(out, c.message);
    }
    for (const NamedValue& answer : answersOf(c.result)) {
        out += ",\"";
        out += answer.name;
        out += "\":";
        if (c.ok) {
            appendJsonNumber(out, answer.value);
        } else {
            out += "null";
        }
    }
    out += ",\"warnings\":[";
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        appendJsonString(out, c.warnings[i]);
    }
    out += ']';
    if (c.errorLine > 0) {
        out += ",\"error_line\":";
        out += std::to_string(c.errorLine);
        out += ",\"error_text\":";
        appendJsonString(out, c.errorText);
    } else {
        out += ",\"error_line\":null,\"error_text\":null";
    }
    appendJsonFigures(out, caseExtras(c, extras), c.ok);
    out += ",\"stages\":[";
    if (c.ok) {
        for (std::size_t s = 0; s < c.result.stages.size(); ++s) {
            const StageResult& stage = c.result.stages[s];
            out += s > 0 ? ",{\"stage\":" : "{\"stage\":";
            out += std::to_string(s + 1);
            const NamedValue before[] = {{"pressure", stage.pressure},
                                         {"temperature", stage.temperature},
                                         {"vapor_fraction", stage.vaporFraction}};
            for (const NamedValue& v : before) {
                out += ",\"";
                out += v.name;
                out += "\":";
                appendJsonNumber(out, v.value);
            }
            out += ",\"iteration_count\":";
            out += std::to_string(stage.iterationCount);
            out += stage.converged ? ",\"converged\":true" : ",\"converged\":false";
            const NamedValue after[] = {{"gas_moles", stage.gasMoles},
                                        {"gas_gravity", stage.gasGravity},
                                        {"gas_heating_value", stage.gasHeatingValue},
                                        {"gas_oil_ratio", stage.gasOilRatio}};
            for (const NamedValue& v : after) {
                out += ",\"";
                out += v.name;
                out += "\":";
                appendJsonNumber(out, v.value);
            }
            appendJsonFigures(out, stageExtras(stage, extras), true);
            out += '}';
        }
    }
    out += "]}\n";
}

}  // namespace sepflash
