#include "batch/batch_case.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cmath>

#include <system_error>

#include "core/line_end.hpp"
#include "report/data_text.hpp"

namespace sepflash {

namespace {

std::string withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The answers of a case file, or the system's reason why they cannot be read. Read with the
// system's calls: a file stream and a string stream would cost more to set up than the case
// costs to run.
bool readAnswers(const std::string& path, std::string& answers, std::string& reason) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::generic_category().message(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        reason = std::generic_category().message(EISDIR);
        return false;
    }
    answers.clear();
    std::array<char, 4096> block{};
    for (;;) {
        const ssize_t count = ::read(descriptor, block.data(), block.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            reason = std::generic_category().message(errno);
            ::close(descriptor);
            return false;
        }
        if (count == 0) {
            break;
        }
        answers.append(block.data(), static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return true;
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

std::string joinedWarnings(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& warning : warnings) {
        if (!text.empty()) {
            text += "; ";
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

BatchCase runBatchCase(const std::string& path, bool withReport) {
    BatchCase c;
    c.path = path;
    std::string answers;
    if (!readAnswers(path, answers, c.message)) {
        return c;
    }
    const auto addWarnings = [&c](std::vector<std::string> more) {
        c.warnings.insert(c.warnings.end(), std::make_move_iterator(more.begin()),
                          std::make_move_iterator(more.end()));
    };
    try {
        const FluidCase fluidCase = readCase(answers, c.warnings);
        try {
            c.result = runSeparatorTrain(fluidCase);
        } catch (const FatalError&) {
            // The input's warnings may say why.
            addWarnings(caseWarnings(fluidCase));
            throw;
        }
        addWarnings(caseWarnings(fluidCase, &c.result));
        if (withReport) {
            c.report = formatResultsReport(fluidCase, c.result);
        }
        c.ok = true;
    } catch (const FatalError& error) {
        c.code = std::to_string(error.code());
        c.message = withoutTrailingBlanks(error.what());
    }
    return c;
}

void appendCsvRow(std::string& out, const BatchCase& c) {
    out += csvField(c.path);
    out += c.ok ? ",ok," : ",error,";
    out += c.code;
    out += ',';
    out += csvField(c.message);
    for (const NamedValue& answer : answersOf(c.result)) {
        out += ',';
        if (c.ok) {
            appendNumber(out, answer.value);
        }
    }
    out += ',';
    out += csvField(joinedWarnings(c.warnings));
    out += kLineEnd;
}

void appendStageRows(std::string& out, const BatchCase& c) {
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
        out += kLineEnd;
    }
}

void appendJsonLine(std::string& out, const BatchCase& c) {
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
    out += "],\"stages\":[";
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
            out += '}';
        }
    }
    out += "]}\n";
}

}  // namespace sepflash
