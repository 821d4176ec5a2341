/*
 * Takes one case from the console to the report file and turns the outcome into an exit status.
 * The stream overload wraps its streams and hands over to the console overload, which reads the
 * case, runs the train and writes the report inside one inner try. A FatalError skips the steps
 * left and is kept in an optional, which decides what follows: stop line and summary, or note and
 * failure status. Warnings gathered on the way are held back until the console's own output is
 * finished. The summary takes its labels, units and decimals from the schema's tables.
 */
#include "run/run_case.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <ostream>
#include <vector>

#include <sepflash/sepflash.hpp>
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

// Takes its source by value, so a caller hands over a temporary or a moved vector and the
// warnings' texts are moved, not copied.
void append(std::vector<Warning>& to, std::vector<Warning> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

namespace {

// The stage figures of --summary, by name, in columns of their widths; the labels, units and
// decimals of these and of the report's five answers above them are the schema's.
struct SummaryColumn {
    std::string_view figure;
    int width;
};
// Each name must be one that findStageFigure knows, since resultSummary dereferences what it
// returns. Headings, units and values all use the same width, which keeps the three aligned.
constexpr std::array<SummaryColumn, 6> kSummaryStageColumns = {{
    {"pressure", 10},
    {"temperature", 13},
    {"vapor_fraction", 17},
    {"gas_oil_ratio", 15},
    {"gas_gravity", 13},
    {"gas_heating_value", 15},
}};
constexpr int kStageNumberWidth = 5;
constexpr std::size_t kLabelWidth = 35;
constexpr int kAnswerWidth = 10;

// A part as wide as its column or wider still gets one blank, so neighbours never run together:
// "pressure" in width 10 gets two blanks, a 12-character part gets one and shifts the rest of its
// line right.
void appendRight(std::string& text, std::string_view part, int width) {
    const auto columns = static_cast<std::size_t>(width);
    text.append(part.size() < columns ? columns - part.size() : 1, ' ');
    text += part;
}

std::string lowerFirst(std::string_view label) {
    std::string text(label);
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::string resultSummary(const TrainResult& result) {
    Evaluation evaluation;
    evaluation.result = result;
    const UnitSystem& field = fieldUnits();
    std::string text;
    for (const CaseFigure& row : caseFigures()) {
        if (!row.answer) {
            continue;
        }
        text += row.label;
        // The min keeps the unsigned subtraction from wrapping and leaves at least one blank: a
        // 20-character label gets 15, a 40-character label gets 1.
        text.append(kLabelWidth - std::min(kLabelWidth - 1, row.label.size()), ' ');
        appendValue(text, row.read(evaluation), row.kind, tableFormat(kAnswerWidth, row.decimals));
        text += "  ";
        text += field.unit(row.quantity);
        text += '\n';
    }
    // The leading line end sets a blank line between the answers and the stage table. The word
    // "stage" fills the five columns that kStageNumberWidth gives the numbers below it.
    std::string labels = "\nstage";
    std::string units(kStageNumberWidth, ' ');
    for (const SummaryColumn& column : kSummaryStageColumns) {
        const StageFigure& row = *findStageFigure(column.figure);
        appendRight(labels, lowerFirst(row.label), column.width);
        appendRight(units, field.unit(row.quantity), column.width);
    }
    text += labels;
    text += '\n';
    text += units;
    text += '\n';
    for (std::size_t s = 0; s < result.stages.size(); ++s) {
        text += formatIntegerField(static_cast<std::int32_t>(s + 1), kStageNumberWidth);
        for (const SummaryColumn& column : kSummaryStageColumns) {
            const StageFigure& row = *findStageFigure(column.figure);
            appendValue(text, row.read(EvaluatedStage{&evaluation, s}), row.kind,
                        tableFormat(column.width, row.decimals));
        }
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
        // Gates the recording of answers, the computing of warnings and the writing of notes
        // alike. The summary does not depend on it, so a quiet run can still print one.
        const bool warn = diagnostics != nullptr && !options.quiet;
        std::vector<AnswerRecord> answers;
        if (warn) {
            // Must come before readCase, which is where the answers are read.
            console.keepAnswers(&answers, ListIo::Kept::withIgnoredValues);
        }
        std::vector<Warning> warnings;
        std::optional<FatalError> fault;
        FluidCase fluidCase;
        TrainResult result;
        try {
            readCase(console, fluidCase);
            if (warn) {
                // Taken before the train runs, so that a fault in the train still leaves these
                // warnings to be written below.
                warnings = inputWarnings(fluidCase);
            }
            result = runSeparatorTrain(fluidCase);
            if (warn) {
                append(warnings, resultWarnings(fluidCase, result));
            }
            // The report's text is complete before writeReportFile is entered, so a fault while
            // formatting leaves the file untouched.
            writeReportFile(options.resultsPath, formatResultsReport(fluidCase, result),
                            options.disk != nullptr ? *options.disk : systemDiskCalls());
        } catch (const FatalError& error) {
            // The only place a fault is caught: whatever step raised it, the steps after it do
            // not run. An unfinished report file has been removed on the way here.
            writeErrorReport(out, error);
            // Copied because the caught error ends with its handler, while the note and the exit
            // status need it later.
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
            // The final order is answers, then input, then results, the order in which the run met
            // them.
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
