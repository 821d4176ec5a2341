// What a sweep costs beyond its separator trains. The baseline is 100000 evaluations of the
// train alone, at the pressures of a 100000-point sweep of the worked case's stage 1 from 20 to
// 1000 psia; against it, the same sweep with its table written (to a stream that discards it),
// and with the table, the CSV file and the plot (the files kept in memory). At the end the run
// prints each sweep's time as a ratio of the baseline's; the target is at most 1.5. On a busy
// machine, --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true gives ratios
// of medians, which other work disturbs far less than single runs. The ratios are of CPU time,
// which leaves out the time the process waits for a processor.
//
// Timings on a shared machine wander; instruction counts repeat exactly. `--once=train`,
// `--once=table` and `--once=all` run one pass of a benchmark's work and nothing else, to be
// counted under callgrind:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null sepflash_sweep_bench --once=train
// The reading of the case and the checks below add a few thousand instructions to each count,
// against some two billion for a pass.
//
// Before anything is timed, a few points of the sweep must equal the train's results bit for
// bit, or the baseline would measure different work: the run exits with 1.
// `sepflash_sweep_bench --benchmark_filter=none` runs that check alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "sweep/plot_collectors.hpp"
#include "sweep/sweep_csv.hpp"
#include "sweep/sweep_table.hpp"

namespace sepflash::bench {
namespace {

constexpr std::int32_t kPoints = 100000;
constexpr const char* kBaseline = "SweepTrainAlone";

FluidCase workedInput() {
    return exampleCase(SEPFLASH_EXAMPLES_DIR "/worked.case");
}

PressureRange sweepRange() {
    return {.stage = 1, .from = 20.0f, .to = 1000.0f, .points = kPoints};
}

std::vector<float> sweepPressures() {
    const PressureRange range = sweepRange();
    std::vector<float> pressures;
    for (std::int32_t i = 0; i < range.points; ++i) {
        pressures.push_back(range.pressureAt(i));
    }
    return pressures;
}

// The three passes: each evaluates the same 100000 pressures.
class Passes {
public:
    Passes() : input_(workedInput()), pressures_(sweepPressures()), out_(&discarding_) {}

    void trainAlone() {
        for (float pressure : pressures_) {
            FluidCase fluidCase = input_;
            fluidCase.stagePressure[0] = pressure;
            TrainResult result = runSeparatorTrain(fluidCase);
            benchmark::DoNotOptimize(result);
        }
    }

    void withTable() {
        TableWriter table(out_, false);
        SweepObserver* observers[] = {&table};
        table.writeHeading(sweepRange(), casePressure());
        const SweepSummary summary = runSweep(input_, sweepRange(), observers);
        table.writeSummary(summary);
        benchmark::DoNotOptimize(summary.highestGravity);
    }

    void withTableCsvAndPlot() {
        NamedOutput csvFile("sweep.csv", disk_);
        NamedOutput svgFile("sweep.svg", disk_);
        csvFile.open();
        svgFile.open();
        TableWriter table(out_, false);
        CsvWriter csv(csvFile, sweepRange());
        PlotCollector plot(kPoints);
        SweepObserver* observers[] = {&table, &csv, &plot};
        table.writeHeading(sweepRange(), casePressure());
        const SweepSummary summary = runSweep(input_, sweepRange(), observers);
        table.writeSummary(summary);
        csvFile.commit();
        svgFile.write(sweepPlotSvg(plot.take(sweepRange(), casePressure(), summary)));
        svgFile.commit();
        benchmark::DoNotOptimize(disk_.bytes());
    }

private:
    float casePressure() const { return input_.stagePressure[0]; }

    FluidCase input_;
    std::vector<float> pressures_;
    DiscardingBuffer discarding_;
    std::ostream out_;
    CountingDisk disk_;
};

template <void (Passes::*pass)()>
void timePass(benchmark::State& state) {
    Passes passes;
    for (auto _ : state) {
        (passes.*pass)();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void SweepTrainAlone(benchmark::State& state) {
    timePass<&Passes::trainAlone>(state);
}
BENCHMARK(SweepTrainAlone)->Unit(benchmark::kMillisecond);

void SweepWithTable(benchmark::State& state) {
    timePass<&Passes::withTable>(state);
}
BENCHMARK(SweepWithTable)->Unit(benchmark::kMillisecond);

void SweepWithTableCsvAndPlot(benchmark::State& state) {
    timePass<&Passes::withTableCsvAndPlot>(state);
}
BENCHMARK(SweepWithTableCsvAndPlot)->Unit(benchmark::kMillisecond);

// The sweep must give the train's own results, or the ratio compares different work.
bool sweepMatchesTrain() {
    const FluidCase input = workedInput();
    const PressureRange range = sweepRange();
    for (std::int32_t index : {0, 1, kPoints / 2, kPoints - 1}) {
        const SweepPoint point = evaluatePoint(input, 1, range.pressureAt(index));
        FluidCase changed = input;
        changed.stagePressure[0] = range.pressureAt(index);
        const TrainResult fluidCase = runSeparatorTrain(changed);
        const auto same = [](float a, float b) {
            return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
        };
        if (!point.computed() || !same(point.result().gasOilRatio, fluidCase.gasOilRatio)
            || !same(point.result().oilFormationVolumeFactor, fluidCase.oilFormationVolumeFactor)
            || !same(point.result().stockTankOilGravity, fluidCase.stockTankOilGravity)
            || !same(point.result().stockTankOilMoles, fluidCase.stockTankOilMoles)) {
            return false;
        }
    }
    return true;
}

// The console report, then each benchmark's time over the baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median of each benchmark; else its one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string& name = run.run_name.function_name;
            if (!run.error_occurred
                && (median || (run.run_type == Run::RT_Iteration && !medians_.contains(name)))) {
                seconds_[name] = run.GetAdjustedCPUTime();
                if (median) {
                    medians_.insert(name);
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto baseline = seconds_.find(kBaseline);
        if (baseline == seconds_.end() || baseline->second <= 0.0) {
            return;
        }
        for (const auto& [name, seconds] : seconds_) {
            if (name != kBaseline) {
                GetOutputStream() << name << " / " << kBaseline << ": " << std::fixed
                                  << std::setprecision(2) << seconds / baseline->second << "\n";
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

}  // namespace
}  // namespace sepflash::bench

int main(int argc, char** argv) {
    using namespace sepflash::bench;
    if (!sweepMatchesTrain()) {
        std::fprintf(stderr, "the sweep's points differ from the train's results\n");
        return 1;
    }
    // One pass alone, for an instruction count.
    if (argc == 2 && std::string_view(argv[1]).starts_with("--once=")) {
        const std::string_view name = std::string_view(argv[1]).substr(7);
        Passes passes;
        if (name == "train") {
            passes.trainAlone();
        } else if (name == "table") {
            passes.withTable();
        } else if (name == "all") {
            passes.withTableCsvAndPlot();
        } else {
            std::fprintf(stderr, "--once= takes train, table or all\n");
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The files look for earlier files of their names and sync their directory: an empty
    const ScratchDirectory directory("sepflash_sweep_bench");
    if (!directory.made()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
