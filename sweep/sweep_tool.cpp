#include "sweep/sweep_tool.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "report/output_file.hpp"
#include "sweep/pressure_range.hpp"
#include "sweep/sweep.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_options.hpp"
#include "sweep/sweep_plot.hpp"
#include "sweep/sweep_table.hpp"
#include "sweep/text.hpp"

namespace sepflash {

namespace {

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
    try {
        const FluidCase fluidCase = readCase(caseInput);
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
