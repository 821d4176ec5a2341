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
#include <thread>
#include <vector>

#include "sweep/grid_plot.hpp"
#include "sweep/grid_table.hpp"
#include "sweep/optimum_table.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_options.hpp"
#include "sweep/sweep_plot.hpp"
#include "sweep/sweep_table.hpp"
#include "toolkit/answers.hpp"
#include "toolkit/claims.hpp"
#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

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

std::vector<std::string> caseOwnWarnings(const std::vector<Warning>& answers,
                                         const FluidCase& fluidCase) {
    std::vector<std::string> warnings;
    for (const Warning& warning : answers) {
        warnings.push_back(warning.text);
    }
    for (Warning& warning : caseWarnings(fluidCase)) {
        warnings.push_back(std::move(warning.text));
    }
    return warnings;
}

std::string lastStageWarning(std::int32_t stage) {
    return joinText(
        "stage ", std::to_string(stage),
        " is the last stage: its liquid is taken as the stock tank oil as it stands, so a "
        "higher pressure there keeps gas in the oil and the optimum is not one a separator "
        "train reaches; sweep an earlier stage");
}

// The case's own warnings, then what makes the optimum doubtful: a swept last stage, an optimum
// at an end of the range, an optimum whose result has a warning.
std::vector<std::string> sweepWarnings(const std::vector<Warning>& answers,
                                       const FluidCase& fluidCase, const PressureRange& range,
                                       const SweepSummary& summary) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    // Heating the last stage is what a heated stock tank does; raising its pressure is not.
    if (range.stage == fluidCase.stageCount && range.quantity == SweptQuantity::pressure) {
        warnings.push_back(lastStageWarning(range.stage));
    }
    const std::string_view unit = quantityUnit(range.quantity);
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        if (optimum->index == 0 || optimum->index == range.points - 1) {
            warnings.push_back(joinText("the ", what, " lies at the end of the range, ",
                                        shortestText(optimum->pressure[0]), " ", unit,
                                        ": widen the range"));
        }
        if (const Warning* doubt = optimum->evaluation.firstWarning(WarningAbout::result)) {
            warnings.push_back(joinText("the ", what, ", at ", shortestText(optimum->pressure[0]),
                                        " ", unit, ", is not to be trusted: ", doubt->text));
        }
    };
    judge(summary.highestGravity, kWhatGravity);
    judge(summary.lowestFormationVolumeFactor, kWhatVolumeFactor);
    return warnings;
}

// The warnings a case with these stage pressures gives that the case as entered does not:
// stages that do not fall, a stage above the reservoir pressure.
std::vector<std::string> newInputWarnings(const FluidCase& fluidCase, const FluidCase& changed) {
    const std::vector<Warning> own = caseWarnings(fluidCase);
    std::vector<std::string> fresh;
    for (Warning& warning : caseWarnings(changed)) {
        if (std::find(own.begin(), own.end(), warning) == own.end()) {
            fresh.push_back(std::move(warning.text));
        }
    }
    return fresh;
}

// The same for a grid: either swept stage the last, an optimum at an end of either range, an
// optimum with a warning (see addGridDoubts).
std::vector<std::string> gridWarnings(const std::vector<Warning>& answers,
                                      const FluidCase& fluidCase, const SweepGrid& grid,
                                      const SweepSummary& summary) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    for (const PressureRange& range : grid.ranges()) {
        if (range.stage == fluidCase.stageCount && range.quantity == SweptQuantity::pressure) {
            warnings.push_back(lastStageWarning(range.stage));
        }
    }
    const std::string_view unit = quantityUnit(grid.quantity());
    const auto judge = [&](const std::optional<SweepPoint>& optimum, std::string_view what) {
        if (!optimum) {
            return;
        }
        const std::int32_t place[] = {grid.rowOf(optimum->index), grid.columnOf(optimum->index)};
        for (std::size_t k = 0; k < 2; ++k) {
            const PressureRange& range = grid.ranges()[k];
            if (place[k] == 0 || place[k] == range.points - 1) {
                warnings.push_back(joinText("the ", what, " lies at the end of the stage ",
                                            std::to_string(range.stage), " range, ",
                                            shortestText(optimum->pressure[k]), " ", unit,
                                            ": widen the range"));
            }
        }
        if (const Warning* doubt = optimum->evaluation.firstWarning(WarningAbout::result)) {
            warnings.push_back(joinText("the ", what, ", at ", pressuresText(*optimum, 2, unit),
                                        ", is not to be trusted: ", doubt->text));
        }
    };
    judge(summary.highestGravity, kWhatGravity);
    judge(summary.lowestFormationVolumeFactor, kWhatVolumeFactor);
    return warnings;
}

// For --optimize: the case's own warnings, then a varied stage that ended at a bound of the
// search, where the best may lie beyond, and an optimum whose result has a warning.
std::vector<std::string> optimumWarnings(const std::vector<Warning>& answers,
                                         const FluidCase& fluidCase, const OptimizePlan& plan,
                                         const OptimumFound& found) {
    std::vector<std::string> warnings = caseOwnWarnings(answers, fluidCase);
    if (!found.point) {
        return warnings;
    }
    for (std::size_t i = 0; i < plan.varied.size(); ++i) {
        const VariedStage& v = plan.varied[i];
        const auto slot = static_cast<std::size_t>(v.stage - 1);
        const bool pressures = plan.quantity == SweptQuantity::pressure;
        const float pressure = pressures ? found.pressure[slot] : found.temperature[slot];
        const std::string_view name = quantityName(plan.quantity);
        const std::string stage =
            joinText("stage ", std::to_string(v.stage), " at ", shortestText(pressure), " ",
                     quantityUnit(plan.quantity));
        if (pressure == pressureOfTenths(v.highest) && v.highestIsMax) {
            warnings.push_back(joinText("at the optimum ", stage, " lies at --max: the best ", name,
                                        " may lie above it"));
        } else if (pressure == pressureOfTenths(v.lowest) && v.lowestIsMin) {
            warnings.push_back(joinText("at the optimum ", stage, " lies at --min: the best ", name,
                                        " may lie below it"));
        }
        if (pressures && v.stage < fluidCase.stageCount) {
            const float next = found.pressure[slot + 1];
            const bool nextVaried =
                i + 1 < plan.varied.size() && plan.varied[i + 1].stage == v.stage + 1;
            const bool tight =
                nextVaried
                    ? pressure
                          == pressureOfTenths(std::llround(static_cast<double>(next) * 10.0) + 1)
                    : pressure == pressureOfTenths(v.lowest) && !v.lowestIsMin;
            if (tight) {
                warnings.push_back(joinText(
                    "at the optimum ", stage, " lies 0.1 psia above stage ",
                    std::to_string(v.stage + 1), " at ", shortestText(next),
                    " psia, as close as the stages may come: the train may do as well with one "
                    "stage fewer"));
            }
        }
    }
    if (const Warning* doubt = found.point->evaluation.firstWarning(WarningAbout::result)) {
        warnings.push_back(joinText("the optimum is not to be trusted: ", doubt->text));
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
        FluidCase changed = fluidCase;
        for (std::size_t k = 0; k < 2; ++k) {
            setStageValue(changed, grid.ranges()[k].stage, grid.ranges()[k].quantity,
                          (*optimum)->pressure[k]);
        }
        // Said of its result, after the result's own.
        for (std::string& doubt : newInputWarnings(fluidCase, changed)) {
            Warning warning;
            warning.about = WarningAbout::result;
            warning.text = std::move(doubt);
            (*optimum)->evaluation.warnings.push_back(std::move(warning));
        }
    }
}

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

// The trains of a search that met a fault count as worst and are left out; how many there were
// is always said, -q or not, as the faults of a sweep are in its summary.
void writeSearchFaults(std::ostream& err, const OptimizePlan& plan, const OptimumFound& found) {
    if (found.faults == 0) {
        return;
    }
    err << "sepflash-sweep: " << found.faults << " of " << found.trains
        << " trains of the search met a fault and were counted as worst";
    // Where they lay says whether the search left the method's range, and how far.
    std::string where;
    for (std::size_t i = 0; i < found.faultRanges.size() && i < plan.varied.size(); ++i) {
        const auto [lowest, highest] = found.faultRanges[i];
        where += joinText(where.empty() ? "" : ", ", "stage ", std::to_string(plan.varied[i].stage),
                          " at ", shortestText(lowest));
        if (highest > lowest) {
            where += joinText(" to ", shortestText(highest));
        }
        where += joinText(" ", quantityUnit(plan.quantity));
    }
    if (!where.empty()) {
        err << " (" << where << ")";
    }
    err << ", the first: " << found.firstFault << '\n';
    err.flush();
}

unsigned jobsOf(const SweepOptions& options) {
    return jobsOrDefault(options.jobs);
}

// The figures the options ask of each point beyond those the library's studies work out.
Wanted pointFigures(const SweepOptions& options) {
    Wanted wanted = options.figures;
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
    for (std::int32_t stage = 1; stage <= fluidCase.stageCount; ++stage) {
        extras.leading.push_back({stage, plan.quantity});
    }
    if (plan.vaporPressure) {
        extras.trailing.push_back({fluidCase.stageCount, SweptQuantity::temperature});
    }
    extras.figures = options.figures;
    if (plan.vaporPressure) {
        extras.figures.ask(limitFigure(plan.vaporPressure->kind).option);
    }
    const FigureColumns<CaseFigure> columns = extras.figureColumns();
    std::string text = joinText(csvHeader(extras, columns), kRecordEnd);
    if (found.point) {
        const StageValues& values =
            plan.quantity == SweptQuantity::pressure ? found.pressure : found.temperature;
        const std::span<const float> leading = std::span(values).first(stageCount);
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
    const VaporPressureLimit& limit = *plan.vaporPressure;
    const bool vl4 = limit.kind == VaporPressureKind::vl4;
    LimitedOptimum found = optimizeUnderLimit(fluidCase, plan, jobsOf(options));
    Wanted limited;
    limited.ask(limitFigure(limit.kind).option);
    limited.inputWarnings = false;
    const SweepPoint casePoint = evaluateTrain(fluidCase, limited);
    if (found.limited.point) {
        // The limited figure is the search's own.
        Wanted more = pointFigures(options);
        more.ask("vl4", more.asked("vl4") && !vl4);
        addFigures(caseOfOptimum(fluidCase, found.limited), found.limited.point->evaluation, more);
    }
    const std::int32_t trains = found.unlimited.trains + found.limited.trains + 1;
    writeLimitedOptimum(streams.out, fluidCase, plan, found, casePoint, trains);
    writeSearchFaults(streams.err, plan, found.unlimited);
    if (found.active) {
        writeSearchFaults(streams.err, plan, found.limited);
    }
    const bool infeasible = found.unlimited.point && !found.limited.point;
    if (infeasible) {
        streams.err << "sepflash-sweep: no pressures of the search keep the stock tank oil's "
                    << (vl4 ? "vapour pressure at V/L = 4" : "true vapour pressure")
                    << " at or below " << shortestText(limit.limit)
                    << " psia, even with the last stage at " << shortestText(limit.hottest)
                    << " deg F";
        if (!std::isnan(found.limited.lowestVaporPressure)) {
            streams.err << " (the lowest reached there: "
                        << shortestText(found.limited.lowestVaporPressure) << " psia)";
        }
        streams.err << ": raise " << (vl4 ? "--max-vl4" : "--max-tvp") << " or --max-temperature\n";
        streams.err.flush();
    }
    if (!options.common.quiet) {
        std::vector<std::string> warnings =
            optimumWarnings(answers, fluidCase, plan, found.limited);
        if (found.limited.point) {
            const float heated =
                found.limited.temperature[static_cast<std::size_t>(fluidCase.stageCount - 1)];
            if (heated == limit.hottest && limit.hottest > limit.coolest) {
                warnings.push_back(
                    joinText("at the optimum the last stage is heated as far as it may be, to ",
                             shortestText(heated),
                             " deg F: a higher --max-temperature may give a better optimum"));
            }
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
    return found.limited.point ? kSweepDone : kSweepFailed;
}

// Counts what the options add to each point: the points above the limit of the true vapour
// pressure, and those without one, whose train met a fault or whose vapour pressure could not
// be found.
class ExtraFigureCount : public SweepObserver {
public:
    explicit ExtraFigureCount(float limit) : limit_(limit) {}
    void takePoint(const SweepPoint& point) override {
        if (!point.computed()) {
            ++faults_;
        } else if (std::isnan(point.evaluation.figure("true_vapor_pressure"))) {
            const Warning* why = point.evaluation.firstWarning(WarningAbout::figure);
            if (missing_++ == 0 && why != nullptr) {
                firstMissing_ = why->text;
            }
        } else if (point.evaluation.figure("true_vapor_pressure") > limit_) {
            ++above_;
        }
    }

    // Said whatever -q says: a point left out is never left out silently.
    void write(std::ostream& err, const SweepGrid& grid) const {
        const std::string of = joinText(" of ", std::to_string(grid.pointCount()), " points");
        err << "sepflash-sweep: " << above_ << of << " have a true vapour pressure above "
            << shortestText(limit_)
            << " psia (at the case's last-stage temperature where the sweep does not move it)\n";
        if (faults_ + missing_ > 0) {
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
        extras.figures.ask("tvp");
    }
    extras.limit = options.maxTrueVaporPressure;
    return extras;
}

int runOptimize(const SweepOptions& options, const SweepStreams& streams,
                const std::vector<Warning>& answers, const FluidCase& fluidCase) {
    const ResolvedPlan resolved = resolveOptimizePlan(fluidCase, optimizeRequestOf(options));
    if (!resolved.error.empty()) {
        return usageProblem(streams.err, resolved.error);
    }
    const OptimizePlan& plan = resolved.plan;
    OutputFiles files = openOutputFiles(options, streams.disk);
    if (plan.vaporPressure) {
        return runLimitedOptimize(options, streams, answers, fluidCase, plan, files);
    }
    OptimumFound found = optimizeStages(fluidCase, plan, jobsOf(options));
    SweepPoint casePoint = evaluateTrain(fluidCase);
    if (found.point) {
        addFigures(caseOfOptimum(fluidCase, found), found.point->evaluation, pointFigures(options));
    }
    writeOptimum(streams.out, fluidCase, plan, found, casePoint, found.trains + 1);
    writeSearchFaults(streams.err, plan, found);
    if (!options.common.quiet) {
        std::vector<std::string> warnings = optimumWarnings(answers, fluidCase, plan, found);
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
    return found.point ? kSweepDone : kSweepFailed;
}

int runGrid(const SweepOptions& options, const SweepStreams& streams,
            const std::vector<Warning>& answers, const FluidCase& fluidCase,
            const SweepGrid& grid) {
    std::array<float, kMaxSweptStages> casePressures{};
    for (std::size_t k = 0; k < grid.ranges().size(); ++k) {
        casePressures[k] =
            caseValueOf(fluidCase, grid.ranges()[k].stage, grid.ranges()[k].quantity);
    }
    OutputFiles files = openOutputFiles(options, streams.disk);
    GridTableWriter table(streams.out, streams.flushEachRow, grid, casePressures);
    std::vector<SweepObserver*> observers = {&table};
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
        observers.push_back(&extra.emplace(*options.maxTrueVaporPressure));
    }
    table.writeHeading();
    SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
    addGridDoubts(fluidCase, grid, summary);
    table.writeSummary(summary);
    if (extra) {
        extra->write(streams.err, grid);
    }
    if (!options.common.quiet) {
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
                const std::vector<Warning>& answers, const FluidCase& fluidCase,
                const SweepGrid& grid) {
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
    table.writeHeading(range, casePressure);
    const SweepSummary summary = runSweep(fluidCase, grid, observers, jobsOf(options));
    table.writeSummary(summary);
    if (extra) {
        extra->write(streams.err, grid);
    }
    if (!options.common.quiet) {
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
    const bool fromStandardInput = options.casePath.empty() || options.casePath == "-";
    NamedInput caseFile;
    std::string problem;
    if (fromStandardInput) {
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
