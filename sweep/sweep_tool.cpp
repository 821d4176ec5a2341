/*
 * Runs one command from its arguments to its exit status: it parses the options, claims the files,
 * reads the case and hands over to one of three studies, an optimum search, a sweep of one stage
 * or a grid. A sweep or a grid feeds its points to a list of observers (table, CSV, plot, count of
 * vapour pressures), while a search works from the optimum it gets back. Each study opens its
 * output files before computing and commits them last, after the table and the messages. A
 * FatalError from the reading of the case onwards is caught in runSweepTool and becomes
 * kSweepFailed.
 */
#include "sweep/sweep_tool.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sepflash/sepflash.hpp>
#include <sstream>
#include <vector>

#include "sweep/grid_table.hpp"
#include "sweep/optimum_table.hpp"
#include "sweep/plot_collectors.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_options.hpp"
#include "sweep/sweep_table.hpp"
#include "toolkit/answers.hpp"
#include "toolkit/claims.hpp"
#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

// Does not look at -q itself: the callers test common.quiet before they call.
void writeWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        err << "sepflash-sweep: warning: " << warning << '\n';
    }
    err.flush();
}

// What a run says of its study whatever -q says, as the faults of a sweep are in its summary.
bool alwaysSaid(const Warning& doubt) {
    return doubt.code == warning_code::kSearchFaults
           || doubt.code == warning_code::kLimitInfeasible;
}

// Writes just the doubts that studyWarnings leaves out. Both use alwaysSaid, so a run that calls
// the two tells each doubt once, and under -q these lines still appear.
void writeStudyNotes(std::ostream& err, const std::vector<Warning>& doubts) {
    for (const Warning& doubt : doubts) {
        if (alwaysSaid(doubt)) {
            err << "sepflash-sweep: " << doubt.text << '\n';
        }
    }
    err.flush();
}

// The case's own warnings, then the study's doubts: those said whatever -q says (a search's
// faults, a limit no train meets) are left to writeStudyNotes.
std::vector<std::string> studyWarnings(const std::vector<Warning>& answers,
                                       const FluidCase& fluidCase,
                                       const std::vector<Warning>& doubts) {
    std::vector<std::string> warnings = caseWarningTexts(answers, fluidCase);
    for (const Warning& doubt : doubts) {
        if (!alwaysSaid(doubt)) {
            warnings.push_back(doubt.text);
        }
    }
    return warnings;
}

// Returns the status along with writing the line, so that a caller can report and leave in one
// statement.
int usageProblem(std::ostream& err, std::string_view problem) {
    err << usageProblemLine("sepflash-sweep", problem);
    err.flush();
    return kSweepUsage;
}

// The files of the run, opened before the first row so that a file that cannot be written
// ends the run before any work; put in place after the last.
struct OutputFiles {
    std::unique_ptr<NamedOutput> csv;
    std::unique_ptr<NamedOutput> svg;
};

OutputFiles openOutputFiles(const SweepOptions& options, FileCalls& disk) {
    OutputFiles files;
    // A pointer stays null when its path is empty, and the rest of the run tests the pointer, not
    // the path. NamedOutput gets the path and the disk calls here; nothing is put in place until
    // commit.
    if (!options.csvPath.empty()) {
        files.csv = std::make_unique<NamedOutput>(options.csvPath, disk, kRowBlock);
        files.csv->open();
    }
    if (!options.svgPath.empty()) {
        files.svg = std::make_unique<NamedOutput>(options.svgPath, disk, kRowBlock);
        files.svg->open();
    }
    return files;
}

unsigned jobsOf(const SweepOptions& options) {
    return jobsOrDefault(options.jobs);
}

// The figures the options ask of each point beyond those the library's studies work out.
Wanted pointFigures(const SweepOptions& options) {
    Wanted wanted = options.figures;
    // The case's own warnings are told once, through studyWarnings, so they are not asked for
    // again with a point. The change is made to a copy and leaves the options as they were given.
    wanted.inputWarnings = false;
    return wanted;
}

// The optimum's CSV: every stage's value (its pressure, or its temperature in a search of
// temperatures), the figures, and the columns the options add.
std::string optimumCsv(const SweepOptions& options, const FluidCase& fluidCase,
                       const OptimizePlan& plan, const OptimumFound& found) {
    const auto stageCount = static_cast<std::size_t>(fluidCase.stageCount);
    CsvExtras extras;
    extras.units = options.units;
    // Stages are numbered from 1 here, while the arrays of values below are indexed from 0. Every
    // stage gets a leading column, including those the search did not vary.
    for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
        extras.leading.push_back({stage, plan.quantity});
    }
    // Under a vapour pressure limit the last stage may have been heated, so its temperature gets a
    // column of its own behind the others.
    if (plan.vaporPressure) {
        extras.trailing.push_back({fluidCase.stageCount, SweptQuantity::temperature});
    }
    extras.figures = options.figures;
    if (plan.vaporPressure) {
        // The limited figure gets its column even when no option asked for it by name.
        extras.figures.ask(limitFigure(plan.vaporPressure->kind).option);
    }
    const FigureColumns<CaseFigure> columns = extras.figureColumns();
    // Without an optimum the file consists of this header record alone.
    std::string text = joinText(csvHeader(extras, columns), kRecordEnd);
    if (found.point) {
        const StageValues& values =
            plan.quantity == SweptQuantity::pressure ? found.pressure : found.temperature;
        // The span is cut to the stages of the case so that its values match the leading columns
        // added above one for one.
        const std::span<const float> leading = std::span(values).first(stageCount);
        // The last stage sits at index stageCount - 1: in a train of 3 stages, stage 3 is element
        // 2.
        const float heated[] = {found.temperature[stageCount - 1]};
        appendCsvRecord(
            text, extras, columns, leading,
            plan.vaporPressure ? std::span<const float>(heated) : std::span<const float>(),
            *found.point);
        text += kRecordEnd;
    }
    return text;
}

int runLimitedOptimize(const SweepOptions& options, const SweepStreams& streams,
                       const std::vector<Warning>& answers, const FluidCase& fluidCase,
                       const OptimizePlan& plan, OutputFiles& files) {
    // The caller must have seen that plan.vaporPressure is set: it is dereferenced here without a
    // test.
    const VaporPressureLimit& limit = *plan.vaporPressure;
    const bool vl4 = limit.kind == VaporPressureKind::vl4;
    LimitedOptimum found = optimizeUnderLimit(fluidCase, plan, jobsOf(options));
    Wanted limited;
    limited.ask(limitFigure(limit.kind).option);
    limited.inputWarnings = false;
    // The case as given is computed with the same figure the limit is on, so that the table and
    // the plot can set it beside the optimum.
    const SweepPoint casePoint = evaluateTrain(fluidCase, limited);
    if (found.limited.point) {
        // The limited figure is the search's own.
        Wanted more = pointFigures(options);
        // With a limit on vl4 this passes false even under --vl4, as the search has already worked
        // that figure out. With a limit on the true vapour pressure it passes on whatever --vl4
        // asked.
        more.ask("vl4", more.asked("vl4") && !vl4);
        // Must come before the table, the warnings and the CSV, which all read the evaluation
        // completed here.
        addFigures(caseOfOptimum(fluidCase, found.limited), found.limited.point->evaluation, more);
    }
    // The one added is the case's own train, computed above outside the search.
    const std::int32_t trains = found.trains() + 1;
    writeLimitedOptimum(streams.out, fluidCase, plan, found, casePoint, trains);
    writeStudyNotes(streams.err, found.warnings);
    if (!options.common.quiet) {
        std::vector<std::string> warnings = studyWarnings(answers, fluidCase, found.warnings);
        // Warnings about the added figures are kept in the point's evaluation and not among the
        // doubts of the search, so they are gathered separately.
        if (found.limited.point) {
            for (const Warning& warning :
                 found.limited.point->evaluation.warningsAbout(WarningAbout::figure)) {
                warnings.push_back(warning.text);
            }
        }
        writeWarnings(streams.err, warnings);
    }
    if (files.csv) {
        files.csv->commit(optimumCsv(options, fluidCase, plan, found.limited));
    }
    if (files.svg) {
        files.svg->commit(optimumPlotSvg(optimumPlotData(fluidCase, plan, found, casePoint)));
    }
    // A limit that no train meets gives kSweepFailed, although the table and the files asked for
    // have been written by then.
    return found.limited.point ? kSweepDone : kSweepFailed;
}

// Counts what the options add to each point: the points above the limit of the true vapour
// pressure, and those without one, whose train met a fault or whose vapour pressure could not
// be found.
class ExtraFigureCount : public SweepObserver {
public:
    explicit ExtraFigureCount(float limit) : limit_(limit) {}
    void takePoint(const SweepPoint& point) override {
        // The order of the tests matters. A point that was not computed is settled before its
        // figure is read, and NaN is settled before the comparison, because NaN > limit_ is false
        // and such a point would go uncounted. A value equal to the limit is not above it: with a
        // limit of 12, a figure of 12 is passed over and 12.5 is counted.
        if (!point.computed()) {
            ++faults_;
        } else if (std::isnan(point.evaluation.figure("true_vapor_pressure"))) {
            const Warning* why = point.evaluation.firstWarning(WarningAbout::figure);
            // The increment stands first in the condition so that a point is counted even when it
            // has no warning. The text can come from the first missing point alone; if that one
            // has no warning, firstMissing_ stays empty.
            if (missing_++ == 0 && why != nullptr) {
                firstMissing_ = why->text;
            }
        } else if (point.evaluation.figure("true_vapor_pressure") > limit_) {
            ++above_;
        }
    }

    // Said whatever -q says: a point left out is never left out silently.
    void write(std::ostream& err, const SweepGrid& grid) const {
        // Both lines give their counts out of all points of the grid, those with a fault included.
        const std::string of = joinText(" of ", std::to_string(grid.pointCount()), " points");
        err << "sepflash-sweep: " << above_ << of << " have a true vapour pressure above "
            << shortestText(limit_)
            << " psia (at the case's last-stage temperature where the sweep does not move it)\n";
        if (faults_ + missing_ > 0) {
            // The sum is formed before it is written, since + binds tighter than <<: 2 faults and
            // 3 missing of 100 points read "5 of 100 points", then 2 and 3 apart.
            err << "sepflash-sweep: " << faults_ + missing_ << of
                << " have no true vapour pressure, left empty: " << faults_
                << " whose train met an arithmetic fault, " << missing_
                << " whose vapour pressure could not be found";
            if (!firstMissing_.empty()) {
                err << " (the first: " << firstMissing_ << ")";
            }
            err << '\n';
        }
        err.flush();
    }

private:
    float limit_;
    // takePoint raises at most one of these three for a point, so faults_ + missing_ counts no
    // point twice.
    std::int32_t above_ = 0;
    std::int32_t faults_ = 0;
    std::int32_t missing_ = 0;
    std::string firstMissing_;
};

// The CSV's extra columns of a sweep or a grid.
CsvExtras sweepCsvExtras(const SweepOptions& options) {
    CsvExtras extras;
    extras.units = options.units;
    extras.figures = options.figures;
    if (options.maxTrueVaporPressure) {
        // A limit needs the figure it is compared with, so the column is asked for even without
        // --tvp.
        extras.figures.ask("tvp");
    }
    extras.limit = options.maxTrueVaporPressure;
    return extras;
}

int runOptimize(const SweepOptions& options, const SweepStreams& streams,
                const std::vector<Warning>& answers, const FluidCase& fluidCase) {
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, optimizeRequestOf(options));
    // The plan is settled before any output file is opened, so a request that does not fit the
    // case ends as a usage problem with no file begun.
    if (!resolved.error.empty()) {
        return usageProblem(streams.err, resolved.error);
    }
    const OptimizePlan& plan = resolved.plan;
    OutputFiles files = openOutputFiles(options, streams.disk);
    if (plan.vaporPressure) {
        // The files are lent by reference and stay owned here; when the limited search throws,
        // they are destroyed as the stack unwinds.
        return runLimitedOptimize(options, streams, answers, fluidCase, plan, files);
    }
    OptimumFound found = optimizeStages(fluidCase, plan, jobsOf(options));
    SweepPoint casePoint = evaluateTrain(fluidCase);
    if (found.point) {
        // Completes the optimum in place, before the table, the warnings and the CSV read it.
        addFigures(caseOfOptimum(fluidCase, found), found.point->evaluation, pointFigures(options));
    }
    writeOptimum(streams.out, fluidCase, plan, found, casePoint, found.trains + 1);
    writeStudyNotes(streams.err, found.warnings);
    if (!options.common.quiet) {
        std::vector<std::string> warnings = studyWarnings(answers, fluidCase, found.warnings);
        if (found.point) {
            for (const Warning& warning :
                 found.point->evaluation.warningsAbout(WarningAbout::figure)) {
                warnings.push_back(warning.text);
            }
        }
        writeWarnings(streams.err, warnings);
    }
    if (files.csv) {
        files.csv->commit(optimumCsv(options, fluidCase, plan, found));
    }
    if (files.svg) {
        files.svg->commit(optimumPlotSvg(optimumPlotData(fluidCase, plan, found, casePoint)));
    }
    // Whether there is an optimum decides the status, not whether doubts were raised on the way.
    return found.point ? kSweepDone : kSweepFailed;
}

int runGrid(const SweepOptions& options, const SweepStreams& streams,
            const std::vector<Warning>& answers, const FluidCase& fluidCase,
            const SweepGrid& grid) {
    // Entry k belongs to range k of the grid, and entries past the last range stay 0. With a sweep
    // of temperatures these are temperatures, in spite of the name.
    std::array<float, kMaxSweptStages> casePressures{};
    for (std::size_t k = 0; k < grid.ranges().size(); ++k) {
        casePressures[k] =
            caseValueOf(fluidCase, grid.ranges()[k].stage, grid.ranges()[k].quantity);
    }
    OutputFiles files = openOutputFiles(options, streams.disk);
    GridTableWriter table(streams.out, streams.flushEachRow, grid, casePressures);
    // The list holds plain pointers to objects of this function and owns none of them; they must
    // all live until runSweep returns.
    std::vector<SweepObserver*> observers = {&table};
    // Declared after files, so the writer is destroyed before the output it was built on.
    std::unique_ptr<CsvWriter> csv;
    if (files.csv) {
        csv = std::make_unique<CsvWriter>(*files.csv, grid, sweepCsvExtras(options));
        observers.push_back(csv.get());
    }
    std::unique_ptr<GridPlotCollector> plot;
    if (files.svg) {
        plot = std::make_unique<GridPlotCollector>(grid, options.maxTrueVaporPressure);
        observers.push_back(plot.get());
    }
    std::optional<ExtraFigureCount> extra;
    if (options.maxTrueVaporPressure) {
        // emplace returns the object inside the optional, which stays at the same address for the
        // rest of the function.
        observers.push_back(&extra.emplace(*options.maxTrueVaporPressure));
    }
    // The heading has to go out before runSweep, during which the observers write their rows.
    table.writeHeading();
    const SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
    table.writeSummary(summary);
    if (extra) {
        extra->write(streams.err, grid);
    }
    if (!options.common.quiet) {
        writeWarnings(streams.err, studyWarnings(answers, fluidCase, summary.warnings));
    }
    if (files.csv) {
        // The rows reached the file through the CsvWriter during the sweep, so there is no text
        // left to hand over.
        files.csv->commit();
    }
    if (files.svg) {
        // plot is set under the same condition as files.svg, so it is not null here. The picture
        // can be drawn only now, as it needs the summary of the finished sweep.
        files.svg->write(gridPlotSvg(plot->take(casePressures, evaluateTrain(fluidCase), summary)));
        files.svg->commit();
    }
    return summary.highestGravity ? kSweepDone : kSweepFailed;
}

int runOneStage(const SweepOptions& options, const SweepStreams& streams,
                const std::vector<Warning>& answers, const FluidCase& fluidCase,
                const SweepGrid& grid) {
    // Meant for a grid of exactly one range, which runSweepTool makes sure of; a second range
    // would not appear in the heading. The steps and their order are those of runGrid.
    const PressureRange& range = grid.ranges()[0];
    const float casePressure = caseValueOf(fluidCase, range.stage, range.quantity);
    OutputFiles files = openOutputFiles(options, streams.disk);
    TableWriter table(streams.out, streams.flushEachRow);
    std::vector<SweepObserver*> observers = {&table};
    std::unique_ptr<CsvWriter> csv;
    if (files.csv) {
        csv = std::make_unique<CsvWriter>(*files.csv, grid, sweepCsvExtras(options));
        observers.push_back(csv.get());
    }
    std::unique_ptr<PlotCollector> plot;
    if (files.svg) {
        plot = std::make_unique<PlotCollector>(range.points);
        observers.push_back(plot.get());
    }
    std::optional<ExtraFigureCount> extra;
    if (options.maxTrueVaporPressure) {
        observers.push_back(&extra.emplace(*options.maxTrueVaporPressure));
    }
    // Also tells the table which quantity is swept, which writeSummary needs for its unit.
    table.writeHeading(range, casePressure);
    const SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
    table.writeSummary(summary);
    if (extra) {
        extra->write(streams.err, grid);
    }
    if (!options.common.quiet) {
        writeWarnings(streams.err, studyWarnings(answers, fluidCase, summary.warnings));
    }
    if (files.csv) {
        files.csv->commit();
    }
    if (files.svg) {
        files.svg->write(sweepPlotSvg(plot->take(range, casePressure, summary)));
        files.svg->commit();
    }
    return summary.highestGravity ? kSweepDone : kSweepFailed;
}

}  // namespace

int runSweepTool(std::span<const std::string_view> arguments, const SweepStreams& streams) {
    const ParsedOptions parsed = parseSweepOptions(arguments);
    // An error is looked at before the prologue, so it wins over --help or --version when the
    // parser returns both.
    if (!parsed.error.empty()) {
        return usageProblem(streams.err, parsed.error);
    }
    const SweepOptions& options = parsed.options;
    if (const std::optional<std::string> text =
            prologueText(options.common, "sepflash-sweep", sweepUsage())) {
        return writePrologue(streams.out, streams.err, "sepflash-sweep", *text);
    }

    // Every file of the run is claimed before the case is read: the table on standard output,
    // the case, and the CSV and the plot, none of which may be another.
    FileClaims claims;
    if (std::string problem = claims.tableOutput(streams.outClosed, streams.outDescriptor);
        !problem.empty()) {
        return usageProblem(streams.err, problem);
    }
    // For the case "-" means standard input, just as an empty path does; for --csv and --svg the
    // same "-" is refused below.
    const bool fromStandardInput = options.casePath.empty() || options.casePath == "-";
    // Opened now but read only after every claim has passed, so it has to outlive the block that
    // opens it.
    NamedInput caseFile;
    std::string problem;
    if (fromStandardInput) {
        // A negative descriptor means there is none to compare, and no claim is made for the
        // input.
        if (streams.inDescriptor >= 0) {
            problem = claims.inputDescriptor("standard input", streams.inDescriptor);
        }
    } else {
        caseFile = NamedInput::open(options.casePath);
        if (!caseFile.isOpen()) {
            return usageProblem(streams.err, joinText("--case '", options.casePath,
                                                      "' cannot be read: ", caseFile.problem()));
        }
        problem = claims.input("--case", options.casePath);
    }
    for (const auto& [what, path] :
         {std::pair<std::string_view, const std::string&>{"--csv", options.csvPath},
          {"--svg", options.svgPath}}) {
        // The first problem found is kept: once there is one, the remaining outputs are neither
        // judged nor claimed, and the single test after the loop reports it.
        if (!problem.empty() || path.empty()) {
            continue;
        }
        problem = path == "-" ? joinText(what,
                                         " - would mix its rows into the table on standard "
                                         "output: name a file")
                              : claims.output(what, path);
    }
    if (!problem.empty()) {
        return usageProblem(streams.err, problem);
    }
    std::istringstream caseText;
    if (!fromStandardInput) {
        std::string text;
        // A file that opened can still fail while it is read, so this is tested apart from isOpen
        // above. The whole text is taken into memory, which lets the case be parsed from a stream
        // either way.
        if (!caseFile.readAll(text)) {
            return usageProblem(streams.err, joinText("--case '", options.casePath,
                                                      "' cannot be read: ", caseFile.problem()));
        }
        caseText.str(std::move(text));
    }
    std::istream& caseInput = fromStandardInput ? streams.in : caseText;

    // The error report goes to the error stream: standard output holds the table, which is
    // data for other programs, and a report there would be taken for rows.
    std::vector<Warning> answers;
    try {
        const FluidCase fluidCase = readCaseAnswers(caseInput, answers);
        // A search returns from here; the ranges and the grid below serve sweeps alone.
        if (options.optimize) {
            const int status = runOptimize(options, streams, answers, fluidCase);
            streams.out.flush();
            return status;
        }
        const ResolvedRanges resolved =
            resolvePressureRanges(fluidCase, sweepRequestOf(options, false));
        if (!resolved.error.empty()) {
            return usageProblem(streams.err, resolved.error);
        }
        SweepGrid grid(resolved.ranges);
        Wanted figures = pointFigures(options);
        // Asked for even without --tvp, because ExtraFigureCount reads this figure from every
        // computed point.
        if (options.maxTrueVaporPressure) {
            figures.ask("tvp");
        }
        grid.want(figures);
        const int status = resolved.ranges.size() == 1
                               ? runOneStage(options, streams, answers, fluidCase, grid)
                               : runGrid(options, streams, answers, fluidCase, grid);
        // The table's last rows are written here: a failure must be reported, not lost.
        streams.out.flush();
        return status;
    } catch (const FatalError& error) {
        // A case that cannot be read, or a file that cannot be written; the points keep their
        // own faults. Whatever file was not yet put in place has been removed on the way here.
        try {
            // The rows already written go out ahead of the report. A stream that fails here must
            // not keep the report from being written, hence the inner try.
            streams.out.flush();
        } catch (...) {  // NOLINT(bugprone-empty-catch): a stream that failed fails again
        }
        streams.err << formatErrorReport(error);
        streams.err.flush();
        if (!error.context().empty()) {
            streams.err << "sepflash-sweep: note: " << error.context() << '\n';
            streams.err.flush();
        }
        return kSweepFailed;
    }
}

}  // namespace sepflash
