#include "run/run_case.hpp"

#include <new>
#include <optional>
#include <ostream>
#include <vector>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "core/line_end.hpp"
#include "flash/separator_train.hpp"
#include "report/fixed_editing.hpp"
#include "run/warnings.hpp"

namespace sepflash {

namespace {

void append(std::vector<Warning>& to, std::vector<Warning> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::string resultSummary(const TrainResult& result) {
    std::string text;
    const auto answer = [&text](std::string_view name, float value, int decimals,
                                std::string_view unit) {
        text += name;
        text.append(35 - name.size(), ' ');
        appendFixedField(text, value, 10, decimals);
        text += "  ";
        text += unit;
        text += '\n';
    };
    answer("Oil formation volume factor", result.oilFormationVolumeFactor, 4, "bbl/STB");
    answer("Stock tank oil gravity", result.stockTankOilGravity, 2, "deg API");
    answer("Gas-oil ratio", result.gasOilRatio, 1, "SCF/STB");
    answer("Separator gas gravity", result.separatorGasGravity, 4, "air = 1");
    answer("Separator gas gross heating value", result.separatorGasHeatingValue, 1, "BTU/SCF");
    text +=
        "\nstage  pressure  temperature  vapour fraction  gas-oil ratio  gas gravity  "
        "heating value\n"
        "          psia        deg F    moles per mole        SCF/STB      air = 1        "
        "BTU/SCF\n";
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        const StageResult& stage = result.stages[s];
        text += formatIntegerField(static_cast<std::int32_t>(s + 1), 5);
        appendFixedField(text, stage.pressure, 10, 1);
        appendFixedField(text, stage.temperature, 13, 1);
        appendFixedField(text, stage.vaporFraction, 17, 5);
        appendFixedField(text, stage.gasOilRatio, 15, 1);
        appendFixedField(text, stage.gasGravity, 13, 4);
        appendFixedField(text, stage.gasHeatingValue, 15, 1);
        text += '\n';
    }
    return text;
}

void stopRun(ListIo& console) {
    console.endOpenLine();
    console.output().write("Stop - Program terminated.");
    console.output().write(kLineEnd);
    console.output().flush();
}

int runCase(std::istream& in, std::ostream& out, const RunOptions& options) {
    StreamInput input(in);
    StreamOutput output(out);
    if (options.diagnostics == nullptr) {
        return runCase(input, output, nullptr, options);
    }
    StreamOutput diagnostics(*options.diagnostics);
    return runCase(input, output, &diagnostics, options);
}

int runCase(ConsoleInput& in, ConsoleOutput& out, ConsoleOutput* diagnostics,
            const RunOptions& options) {
    try {
        ListIo console(in, out);
        const bool warn = diagnostics != nullptr && !options.quiet;
        std::vector<AnswerRecord> answers;
        if (warn) {
            console.keepAnswers(&answers, ListIo::Kept::withIgnoredValues);
        }
        std::vector<Warning> warnings;
        std::optional<FatalError> fault;
        FluidCase fluidCase;
        TrainResult result;
        try {
            readCase(console, fluidCase);
            if (warn) {
                warnings = inputWarnings(fluidCase);
            }
            result = runSeparatorTrain(fluidCase);
            if (warn) {
                append(warnings, resultWarnings(fluidCase, result));
            }
            writeReportFile(options.resultsPath, formatResultsReport(fluidCase, result),
                            options.disk != nullptr ? *options.disk : systemDiskCalls());
        } catch (const FatalError& error) {
            // The only place a fault is caught: whatever step raised it, the steps after it do
            // not run. An unfinished report file has been removed on the way here.
            writeErrorReport(out, error);
            fault = error;
        }
        if (!fault) {
            stopRun(console);
            if (options.summary && diagnostics != nullptr) {
                diagnostics->write(resultSummary(result));
                diagnostics->flush();
            }
        }
        if (warn) {
            ConsoleOutput& err = *diagnostics;
            if (fault && !fault->context().empty()) {
                // The report file's error names no reason; the system's is its context.
                const bool report =
                    fault->status() == static_cast<std::uint16_t>(IoErrorKind::deviceFull);
                const std::string note = report ? "the report file '" + options.resultsPath
                                                      + "' cannot be written: " + fault->context()
                                                : fault->context();
                err.write(std::string(kNotePrefix).append(note).append("\n"));
            }
            // The answers' own warnings come first: they say what was read.
            std::vector<Warning> all = answerWarnings(answers);
            append(all, std::move(warnings));
            for (const Warning& warning : all) {
                err.write(std::string(kWarningPrefix).append(warning.text).append("\n"));
            }
            err.flush();
        }
        return fault ? kExitFailure : kExitNormal;
    } catch (const std::bad_alloc&) {
        out.write("Not Enough Memory");
        out.flush();
        return kExitFailure;
    }
}

}  // namespace sepflash
