// What a grid of two stages costs beyond its separator trains, and what threads give. The
// baseline is 40000 evaluations of the train alone, at the pressures of a 200 x 200 grid of the
// volatile oil's first and second stages (stage 1 from 100 to 3000 psia, stage 2 from 15 to
// 400); against it, the same grid on one thread with its matrix written (to a stream that
// discards it), and with the matrix, the CSV file and the contour plot (the files kept in
// memory). Then the grid with its matrix on 1, 2, 4 and 8 threads, timed by the wall clock.
// At the end the run prints each single-threaded grid's time per point over the baseline's
// (the target is at most 1.5) and the rate on N threads over the rate on one (the target is at
// least 6 on 8 cores). The ratios are of CPU time for one thread, of medians with
// --benchmark_repetitions=5, which other work disturbs far less than single runs; and of real
// time for threads, of the fastest of the repetitions (with --benchmark_repetitions=15, say),
// since on a shared machine other work can only slow a run down.
//
// `--once=train`, `--once=matrix` and `--once=all` run one pass of a benchmark's work and
// nothing else, to be counted under callgrind:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null sepflash_grid_bench --once=train
//
// Before anything is timed, a few points of the grid must equal the train's results bit for
// bit, or the baseline would measure different work: the run exits with 1.
// `sepflash_grid_bench --benchmark_filter=none` runs that check alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>
#include "bench_support.hpp"
#include "console/dialogue.hpp"
#include "console/list_io.hpp"
#include "core/fluid_case.hpp"
#include "flash/separator_train.hpp"
#include "report/output_file.hpp"
#include "sweep/grid_table.hpp"
#include "sweep/plot_collectors.hpp"
#include "sweep/sweep_csv.hpp"

namespace sepflash::bench {
namespace {

constexpr std::int32_t kSide = 200;
constexpr const char* kBaseline = "GridTrainAlone";
constexpr const char* kThreaded = "GridOnThreads";

FluidCase volatileInput() {
    return exampleCase(SEPFLASH_EXAMPLES_DIR "/volatile_oil.case");
}

SweepGrid grid() {
    return SweepGrid({{.stage = 1, .from = 100.0f, .to = 3000.0f, .points = kSide},
                      {.stage = 2, .from = 15.0f, .to = 400.0f, .points = kSide}});
}

class Passes {
public:
    Passes() : input_(volatileInput()), grid_(grid()), out_(&discarding_) {
        for (std::size_t k = 0; k < 2; ++k) {
            casePressures_[k] = input_.stagePressure[k];
        }
    }

    void trainAlone() {
        for (std::int32_t index = 0; index < grid_.pointCount(); ++index) {
            const std::array<float, kMaxSweptStages> pressures = grid_.pressuresAt(index);
            FluidCase fluidCase = input_;
            fluidCase.stagePressure[0] = pressures[0];
            fluidCase.stagePressure[1] = pressures[1];
            try {
                TrainResult result = runSeparatorTrain(fluidCase);
                benchmark::DoNotOptimize(result);
            } catch (const FatalError& fault) {
                // A stage 1 near 3000 psia leaves no gas: the grid meets the same faults.
                benchmark::DoNotOptimize(fault.code());
            }
        }
    }

    void withMatrix(unsigned jobs) {
        GridTableWriter table(out_, false, grid_, casePressures_);
        SweepObserver* observers[] = {&table};
        table.writeHeading();
        const SweepSummary summary = runSweep(input_, grid_, observers, jobs);
        table.writeSummary(summary);
        benchmark::DoNotOptimize(summary.highestGravity);
    }

    void withMatrixCsvAndPlot() {
        NamedOutput csvFile("grid.csv", disk_);
        NamedOutput svgFile("grid.svg", disk_);
        csvFile.open();
        svgFile.open();
        GridTableWriter table(out_, false, grid_, casePressures_);
        CsvWriter csv(csvFile, grid_);
        GridPlotCollector plot(grid_);
        SweepObserver* observers[] = {&table, &csv, &plot};
        table.writeHeading();
        const SweepSummary summary = runSweep(input_, grid_, observers, 1);
        table.writeSummary(summary);
        csvFile.commit();
        svgFile.write(gridPlotSvg(plot.take(casePressures_, evaluateTrain(input_), summary)));
        svgFile.commit();
        benchmark::DoNotOptimize(disk_.bytes());
    }

private:
    FluidCase input_;
    SweepGrid grid_;
    std::array<float, kMaxSweptStages> casePressures_{};
    DiscardingBuffer discarding_;
    std::ostream out_;
    CountingDisk disk_;
};

void GridTrainAlone(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        passes.trainAlone();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(GridTrainAlone)->Unit(benchmark::kMillisecond);

void GridWithMatrix(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        passes.withMatrix(1);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(GridWithMatrix)->Unit(benchmark::kMillisecond);

void GridWithMatrixCsvAndPlot(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        passes.withMatrixCsvAndPlot();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(GridWithMatrixCsvAndPlot)->Unit(benchmark::kMillisecond);

void GridOnThreads(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        passes.withMatrix(static_cast<unsigned>(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(GridOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMillisecond);

// The grid must give the train's own results, or the ratio compares different work.
bool gridMatchesTrain() {
    const FluidCase input = volatileInput();
    const SweepGrid points = grid();
    // Corners and the middle of the part of the grid without faults (stage 1 below 2600 psia).
    for (std::int32_t index : {0, kSide - 1, (100 * kSide) + 50, (170 * kSide) + kSide - 1}) {
        const SweepPoint point = points.evaluate(input, index);
        FluidCase changed = input;
        changed.stagePressure[0] = point.pressure[0];
        changed.stagePressure[1] = point.pressure[1];
        const TrainResult result = runSeparatorTrain(changed);
        const auto same = [](float a, float b) {
            return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
        };
        if (!point.computed() || !same(point.result().gasOilRatio, result.gasOilRatio)
            || !same(point.result().oilFormationVolumeFactor, result.oilFormationVolumeFactor)
            || !same(point.result().stockTankOilGravity, result.stockTankOilGravity)
            || !same(point.result().stockTankOilMoles, result.stockTankOilMoles)) {
            return false;
        }
    }
    return true;
}

// The console report, then the grids' costs per point over the baseline's and the rates on
// threads over the rate on one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median of each benchmark, and for threads the fastest
            // repetition: a thread that waits for a processor held by other work slows the
            // wall clock, never speeds it up, so the fastest run is the least disturbed.
            const std::string name = run.run_name.str();
            const bool threaded = name.starts_with(kThreaded);
            const bool chosen = run.run_type == Run::RT_Aggregate
                                && run.aggregate_name == (threaded ? "min" : "median");
            if (!run.error_occurred
                && (chosen || (run.run_type == Run::RT_Iteration && !chosen_.contains(name)))) {
                seconds_[name] = threaded ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
                if (chosen) {
                    chosen_.insert(name);
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << std::fixed << std::setprecision(2);
        const auto baseline = seconds_.find(kBaseline);
        const auto oneThread = seconds_.find(std::string(kThreaded) + "/1/process_time/real_time");
        for (const auto& [name, seconds] : seconds_) {
            if (name.starts_with(kThreaded)) {
                if (oneThread != seconds_.end() && seconds > 0.0) {
                    out << name << ": " << oneThread->second / seconds
                        << " times the rate on one thread\n";
                }
            } else if (name != kBaseline && baseline != seconds_.end() && baseline->second > 0.0) {
                out << name << " / " << kBaseline << ": " << seconds / baseline->second << "\n";
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> chosen_;
};

}  // namespace
}  // namespace sepflash::bench

int main(int argc, char** argv) {
    using namespace sepflash::bench;
    if (!gridMatchesTrain()) {
        std::fprintf(stderr, "the grid's points differ from the train's results\n");
        return 1;
    }
    // One pass alone, for an instruction count.
    if (argc == 2 && std::string_view(argv[1]).starts_with("--once=")) {
        const std::string_view name = std::string_view(argv[1]).substr(7);
        Passes passes;
        if (name == "train") {
            passes.trainAlone();
        } else if (name == "matrix") {
            passes.withMatrix(1);
        } else if (name == "all") {
            passes.withMatrixCsvAndPlot();
        } else {
            std::fprintf(stderr, "--once= takes train, matrix or all\n");
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The files look for earlier files of their names and sync their directory: an empty
    const ScratchDirectory directory("sepflash_grid_bench");
    if (!directory.made()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
