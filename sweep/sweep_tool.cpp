#include "sweep/sweep_tool.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sepflash/sepflash.hpp>
#include <thread>
#include <vector>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "console/list_io.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "core/line_end.hpp"
#include "report/output_file.hpp"
#include "run/warnings.hpp"
#include "sweep/grid_plot.hpp"
#include "sweep/grid_table.hpp"
#include "sweep/optimizer.hpp"
#include "sweep/optimum_table.hpp"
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

constexpr std::string_view kWhatGravity = "highest stock tank oil gravity";
constexpr std::string_view kWhatVolumeFactor = "lowest oil formation volume factor";

std::vector<std::string> caseOwnWarnings(const std::vector<AnswerRecord>& answers,
                                         const FluidCase& fluidCase) {
    std::vector<std::string> warnings = answerWarnings(answers);
    for (std::string& warning : inputWarnings(fluidCase)) {
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

std::string lastStageWarning(std::int32_t stage) {
    return concat(
        "stage ", std::to_string(stage),
        " is the last stage: its liquid is taken as the stock tank oil as it stands, so a "
        "higher pressure there keeps gas in the oil and the optimum is not one a separator "
        "train reaches; sweep an earlier stage");
}

// The case's own warnings, then what makes the optimum doubtful: a swept last stage, an optimum
// at an end of the range, an optimum whose result has a warning.
std::vector<std::string> sweepWarnings(const std::vector<AnswerRecord>& answers,
                                       const FluidCase& fluidCase, const PressureRange& range,
                                       const SweepSummary& summary) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    if (range.stage == fluidCase.stageCount) {
        warnings.push_back(lastStageWarning(range.stage));
    }
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        if (optimum->index == 0 || optimum->index == range.points - 1) {
            warnings.push_back(concat("the ", what, " lies at the end of the range, ",
                                      shortestDecimal(optimum->pressure[0]),
                                      " psia: widen the range"));
        }
        if (!optimum->warnings.empty()) {
            warnings.push_back(concat("the ", what, ", at ", shortestDecimal(optimum->pressure[0]),
                                      " psia, is not to be trusted: ", optimum->warnings.front()));
        }
    };
    judge(summary.highestGravity, kWhatGravity);
    judge(summary.lowestFormationVolumeFactor, kWhatVolumeFactor);
    return warnings;
}

// The warnings a case with these stage pressures gives that the case as entered does not:
// stages that do not fall, a stage above the reservoir pressure.
std::vector<std::string> newInputWarnings(const FluidCase& fluidCase,
                                          const StageValues& pressures) {
    FluidCase changed = fluidCase;
    changed.stagePressure = pressures;
    const std::vector<std::string> own = inputWarnings(fluidCase);
    std::vector<std::string> fresh;
    for (std::string& warning : inputWarnings(changed)) {
        if (std::find(own.begin(), own.end(), warning) == own.end()) {
            fresh.push_back(std::move(warning));
        }
    }
    return fresh;
}

// The same for a grid: either swept stage the last, an optimum at an end of either range, an
// optimum with a warning (see addGridDoubts).
std::vector<std::string> gridWarnings(const std::vector<AnswerRecord>& answers,
                                      const FluidCase& fluidCase, const SweepGrid& grid,
                                      const SweepSummary& summary) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    for (const PressureRange& range : grid.ranges()) {
        if (range.stage == fluidCase.stageCount) {
            warnings.push_back(lastStageWarning(range.stage));
        }
    }
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        const std::int32_t place[] = {grid.rowOf(optimum->index), grid.columnOf(optimum->index)};
        for (std::size_t k = 0; k < 2; ++k) {
            const PressureRange& range = grid.ranges()[k];
            if (place[k] == 0 || place[k] == range.points - 1) {
                warnings.push_back(concat(
                    "the ", what, " lies at the end of the stage ", std::to_string(range.stage),
                    " range, ", shortestDecimal(optimum->pressure[k]), " psia: widen the range"));
            }
        }
        if (!optimum->warnings.empty()) {
            warnings.push_back(concat("the ", what, ", at ", pressuresText(*optimum, 2),
                                      ", is not to be trusted: ", optimum->warnings.front()));
        }
    };
    judge(summary.highestGravity, kWhatGravity);
    judge(summary.lowestFormationVolumeFactor, kWhatVolumeFactor);
    return warnings;
}

// For --optimize: the case's own warnings, then a varied stage that ended at a bound of the
// search, where the best may lie beyond, and an optimum whose result has a warning.
std::vector<std::string> optimumWarnings(const std::vector<AnswerRecord>& answers,
                                         const FluidCase& fluidCase, const OptimizePlan& plan,
                                         const OptimumFound& found) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    if (!found.point) {
        return warnings;
    }
    for (std::size_t i = 0; i < plan.varied.size(); ++i) {
        const VariedStage& v = plan.varied[i];
        const auto slot = static_cast<std::size_t>(v.stage - 1);
        const float pressure = found.pressure[slot];
        const std::string stage =
            concat("stage ", std::to_string(v.stage), " at ", shortestDecimal(pressure), " psia");
        if (pressure == pressureOfTenths(v.highest) && v.highestIsMax) {
            warnings.push_back(concat("at the optimum ", stage,
                                      " lies at --max: the best pressure may lie above it"));
        } else if (pressure == pressureOfTenths(v.lowest) && v.lowestIsMin) {
            warnings.push_back(concat("at the optimum ", stage,
                                      " lies at --min: the best pressure may lie below it"));
        }
        if (v.stage < fluidCase.stageCount) {
            const float next = found.pressure[slot + 1];
            const bool nextVaried =
                i + 1 < plan.varied.size() && plan.varied[i + 1].stage == v.stage + 1;
            const bool tight =
                nextVaried
                    ? pressure
                          == pressureOfTenths(std::llround(static_cast<double>(next) * 10.0) + 1)
                    : pressure == pressureOfTenths(v.lowest) && !v.lowestIsMin;
            if (tight) {
                warnings.push_back(concat(
                    "at the optimum ", stage, " lies 0.1 psia above stage ",
                    std::to_string(v.stage + 1), " at ", shortestDecimal(next),
                    " psia, as close as the stages may come: the train may do as well with one "
                    "stage fewer"));
            }
        }
    }
    if (!found.point->warnings.empty()) {
        warnings.push_back(
            concat("the optimum is not to be trusted: ", found.point->warnings.front()));
    }
    return warnings;
}

// A grid's point may have stages that do not fall as a train's do, or one above the reservoir,
// where the case as entered has not: its result, good as it is, is no separator train's, and
// an optimum there is said to be doubtful like one whose result has a warning.
void addGridDoubts(const FluidCase& fluidCase, const SweepGrid& grid, SweepSummary& summary) {
    for (std::optional<SweepPoint>* optimum :
         {&summary.highestGravity, &summary.lowestFormationVolumeFactor}) {
        if (!*optimum) {
            continue;
        }
        StageValues pressures = fluidCase.stagePressure;
        for (std::size_t k = 0; k < 2; ++k) {
            pressures[static_cast<std::size_t>(grid.ranges()[k].stage - 1)] =
                (*optimum)->pressure[k];
        }
        for (std::string& doubt : newInputWarnings(fluidCase, pressures)) {
            (*optimum)->warnings.push_back(std::move(doubt));
        }
    }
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

unsigned jobsOf(const SweepOptions& options) {
    return options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
}

int runOptimize(const SweepOptions& options, const SweepStreams& streams,
                const std::vector<AnswerRecord>& answers, const FluidCase& fluidCase) {
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, options);
    if (!resolved.error.empty()) {
        return usageProblem(streams.err, resolved.error);
    }
    const OptimizePlan& plan = resolved.plan;
    OutputFiles files = openOutputFiles(options, streams.disk);
    const OptimumFound found = optimizeStages(fluidCase, plan);
    SweepPoint casePoint = evaluateTrain(fluidCase);
    writeOptimum(streams.out, fluidCase, plan, found, casePoint, found.trains + 1);
    if (!options.quiet) {
        writeWarnings(streams.err, optimumWarnings(answers, fluidCase, plan, found));
    }
    if (files.csv) {
        std::vector<std::int32_t> stages;
        for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
            stages.push_back(stage);
        }
        std::string text = concat(csvHeader(stages), kLineEnd);
        if (found.point) {
            appendCsvRecord(
                text,
                std::span(found.pressure).first(static_cast<std::size_t>(fluidCase.stageCount)),
                *found.point);
            text += kLineEnd;
        }
        files.csv->commit(text);
    }
    return found.point ? kSweepDone : kSweepFailed;
}

int runGrid(const SweepOptions& options, const SweepStreams& streams,
            const std::vector<AnswerRecord>& answers, const FluidCase& fluidCase,
            const SweepGrid& grid) {
    std::array<float, kMaxSweptStages> casePressures{};
    for (std::size_t k = 0; k < grid.ranges().size(); ++k) {
        casePressures[k] =
            fluidCase.stagePressure[static_cast<std::size_t>(grid.ranges()[k].stage - 1)];
    }
    OutputFiles files = openOutputFiles(options, streams.disk);
    GridTableWriter table(streams.out, streams.flushEachRow, grid, casePressures);
    std::vector<SweepObserver*> observers = {&table};
    std::unique_ptr<CsvWriter> csv;
    if (files.csv) {
        csv = std::make_unique<CsvWriter>(*files.csv, grid);
        observers.push_back(csv.get());
    }
    std::unique_ptr<GridPlotCollector> plot;
    if (files.svg) {
        plot = std::make_unique<GridPlotCollector>(grid);
        observers.push_back(plot.get());
    }
    table.writeHeading();
    SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
    addGridDoubts(fluidCase, grid, summary);
    table.writeSummary(summary);
    if (!options.quiet) {
        writeWarnings(streams.err, gridWarnings(answers, fluidCase, grid, summary));
    }
    if (files.csv) {
        files.csv->commit();
    }
    if (files.svg) {
        files.svg->write(
            renderGridPlot(*plot, grid, casePressures, evaluateTrain(fluidCase), summary));
        files.svg->commit();
    }
    return summary.highestGravity ? kSweepDone : kSweepFailed;
}

int runOneStage(const SweepOptions& options, const SweepStreams& streams,
                const std::vector<AnswerRecord>& answers, const FluidCase& fluidCase,
                const SweepGrid& grid) {
    const PressureRange& range = grid.ranges()[0];
    const float casePressure = fluidCase.stagePressure[static_cast<std::size_t>(range.stage - 1)];
    OutputFiles files = openOutputFiles(options, streams.disk);
    TableWriter table(streams.out, streams.flushEachRow);
    std::vector<SweepObserver*> observers = {&table};
    std::unique_ptr<CsvWriter> csv;
    if (files.csv) {
        csv = std::make_unique<CsvWriter>(*files.csv, grid);
        observers.push_back(csv.get());
    }
    std::unique_ptr<PlotCollector> plot;
    if (files.svg) {
        plot = std::make_unique<PlotCollector>(range.points);
        observers.push_back(plot.get());
    }
    table.writeHeading(range, casePressure);
    const SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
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
        if (options.optimize) {
            return runOptimize(options, streams, answers, fluidCase);
        }
        const ResolvedRanges resolved = resolvePressureRanges(fluidCase, options);
        if (!resolved.error.empty()) {
            return usageProblem(streams.err, resolved.error);
        }
        const SweepGrid grid(resolved.ranges);
        return resolved.ranges.size() == 1 ? runOneStage(options, streams, answers, fluidCase, grid)
                                           : runGrid(options, streams, answers, fluidCase, grid);
    } catch (const FatalError& error) {
        // A case that cannot be read, or a file that cannot be written; the points keep their
        // own faults. Whatever file was not yet put in place has been removed on the way here.
        streams.out.flush();
        writeErrorReport(streams.err, error);
        return kSweepFailed;
    }
}

}  // namespace sepflash
