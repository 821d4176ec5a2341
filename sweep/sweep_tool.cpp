#include "sweep/sweep_tool.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sepflash/sepflash.hpp>
#include <vector>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "console/list_io.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "report/output_file.hpp"
#include "run/warnings.hpp"
#include "sweep/pressure_range.hpp"
#include "sweep/sweep.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_options.hpp"
#include "sweep/sweep_plot.hpp"
#include "sweep/sweep_table.hpp"
#include "sweep/text.hpp"

namespace sepflash {

namespace {

void writeWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        err << "sepflash-sweep: warning: " << warning << '\n';
    }
    err.flush();
}

// The case's own warnings, then what makes the optimum doubtful: a swept last stage, an optimum
// at an end of the range, an optimum whose result has a warning.
std::vector<std::string> sweepWarnings(const std::vector<AnswerRecord>& answers,
                                       const FluidCase& fluidCase, const PressureRange& range,
                                       const SweepSummary& summary) {
    std::vector<std::string> warnings = answerWarnings(answers);
    for (std::string& warning : inputWarnings(fluidCase)) {
        warnings.push_back(std::move(warning));
    }
    if (range.stage == fluidCase.stageCount) {
        warnings.push_back(concat(
            "stage ", std::to_string(range.stage),
            " is the last stage: its liquid is taken as the stock tank oil as it stands, so a "
            "higher pressure there keeps gas in the oil and the optimum is not one a separator "
            "train reaches; sweep an earlier stage"));
    }
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        if (optimum->index == 0 || optimum->index == range.points - 1) {
            warnings.push_back(concat("the ", what, " lies at the end of the range, ",
                                      shortestDecimal(optimum->pressure),
                                      " psia: widen the range"));
        }
        if (!optimum->warnings.empty()) {
            warnings.push_back(concat("the ", what, ", at ", shortestDecimal(optimum->pressure),
                                      " psia, is not to be trusted: ", optimum->warnings.front()));
        }
    };
    judge(summary.highestGravity, "highest stock tank oil gravity");
    judge(summary.lowestFormationVolumeFactor, "lowest oil formation volume factor");
    return warnings;
}

int usageProblem(std::ostream& err, std::string_view problem) {
    err << "sepflash-sweep: " << problem << " (see --help)\n";
    err.flush();
    return kSweepUsage;
}

// The files of the run, opened before the first row so that a file that cannot be written
// ends the run before any work; put in place after the last.
struct OutputFiles {
    std::unique_ptr<OutputFile> csv;
    std::unique_ptr<OutputFile> svg;
};

OutputFiles openOutputFiles(const SweepOptions& options, DiskCalls& disk) {
    OutputFiles files;
    if (!options.csvPath.empty()) {
        files.csv = std::make_unique<OutputFile>(options.csvPath, disk);
        files.csv->open();
    }
    if (!options.svgPath.empty()) {
        files.svg = std::make_unique<OutputFile>(options.svgPath, disk);
        files.svg->open();
    }
    return files;
}

}  // namespace

int runSweepTool(std::span<const std::string_view> arguments, const SweepStreams& streams) {
    const ParsedOptions parsed = parseSweepOptions(arguments);
    if (!parsed.error.empty()) {
        return usageProblem(streams.err, parsed.error);
    }
    const SweepOptions& options = parsed.options;
    if (options.help) {
        streams.out << sweepUsage();
        streams.out.flush();
        return kSweepDone;
    }
    if (options.version) {
        streams.out << "sepflash-sweep " << version() << '\n';
        streams.out.flush();
        return kSweepDone;
    }

    std::ifstream caseFile;
    if (!options.casePath.empty()) {
        // A directory opens, and only its first read fails: refuse it here, as a name that
        // cannot be opened, rather than as the end of the input.
        std::error_code ignored;
        errno = std::filesystem::is_directory(options.casePath, ignored) ? EISDIR : 0;
        if (errno == 0) {
            caseFile.open(options.casePath, std::ios::binary);
        }
        if (!caseFile.is_open()) {
            return usageProblem(streams.err, concat("--case '", options.casePath,
                                                    "' cannot be read: ", std::strerror(errno)));
        }
    }
    std::istream& caseInput = options.casePath.empty() ? streams.in : caseFile;

    // The error report goes to the error stream: standard output holds the table, which is
    // data for other programs, and a report there would be taken for rows.
    std::vector<AnswerRecord> answers;
    try {
        const FluidCase fluidCase = readCase(caseInput, &answers);
        const ResolvedRange resolved = resolvePressureRange(fluidCase, options);
        if (!resolved.error.empty()) {
            return usageProblem(streams.err, resolved.error);
        }
        const PressureRange& range = resolved.range;
        const float casePressure =
            fluidCase.stagePressure[static_cast<std::size_t>(range.stage - 1)];

        OutputFiles files = openOutputFiles(options, streams.disk);
        TableWriter table(streams.out, streams.flushEachRow);
        std::vector<SweepObserver*> observers = {&table};
        std::unique_ptr<CsvWriter> csv;
        if (files.csv) {
            csv = std::make_unique<CsvWriter>(*files.csv);
            observers.push_back(csv.get());
        }
        std::unique_ptr<PlotCollector> plot;
        if (files.svg) {
            plot = std::make_unique<PlotCollector>(range.points);
            observers.push_back(plot.get());
        }

        table.writeHeading(range, casePressure);
        const SweepSummary summary = runSweep(fluidCase, range, observers);
        table.writeSummary(summary);
        if (!options.quiet) {
            writeWarnings(streams.err, sweepWarnings(answers, fluidCase, range, summary));
        }
        if (files.csv) {
            files.csv->commit();
        }
        if (files.svg) {
            files.svg->write(renderSweepPlot(plot->points(), range, casePressure, summary));
            files.svg->commit();
        }
        return summary.highestGravity ? kSweepDone : kSweepFailed;
    } catch (const FatalError& error) {
        // A case that cannot be read, or a file that cannot be written; the points keep their
        // own faults. Whatever file was not yet put in place has been removed on the way here.
        streams.out.flush();
        writeErrorReport(streams.err, error);
        return kSweepFailed;
    }
}

}  // namespace sepflash
