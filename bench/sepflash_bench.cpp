// Benchmarks of the three pieces of a run: the separator train (with the checked real, and the
// same formulas in plain float as the baseline that shows what the checks cost), the answer
// reader per answer, and the formatting of one whole report. Every figure comes from the worked
// example case, read from its case file as the program reads it.
//
// Before anything is timed, the plain-float train must give the same bits as the program on the
// worked case; otherwise the baseline would measure different work, and the run exits with 1.
// `sepflash_bench --benchmark_filter=none` runs that check alone. The report is formatted in an
// empty directory of its own under $TMPDIR (or /tmp).

#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "console/dialogue.hpp"
#include "console/list_io.hpp"
#include "core/fluid_case.hpp"
#include "flash/separator_train.hpp"
#include "plain_float_train.hpp"
#include "report/results_report.hpp"

namespace sepflash::bench {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

const std::string& workedAnswers() {
    static const std::string answers = readFile(SEPFLASH_EXAMPLES_DIR "/worked.case");
    return answers;
}

// The input half of the worked case, as the dialogue reads it.
FluidCase workedInput() {
    std::istringstream in(workedAnswers());
    std::ostringstream prompts;
    ListIo console(in, prompts);
    FluidCase fluidCase;
    readCase(console, fluidCase);
    return fluidCase;
}

TrainResult workedResult() {
    return runSeparatorTrain(workedInput());
}

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// Returns the number of result fields in which the two trains differ, printing each.
int compareResults(const TrainResult& checked, const TrainResult& plain) {
    int differences = 0;
    const auto compare = [&](const char* name, float a, float b) {
        if (bits(a) != bits(b)) {
            std::fprintf(stderr, "%s: checked %a, plain float %a\n", name, static_cast<double>(a),
                         static_cast<double>(b));
            ++differences;
        }
    };
    for (std::size_t i = 0; i < checked.oilComposition.size(); ++i) {
        compare("oilComposition", checked.oilComposition[i], plain.oilComposition[i]);
        compare("gasComposition", checked.gasComposition[i], plain.gasComposition[i]);
    }
    compare("oilFormationVolumeFactor", checked.oilFormationVolumeFactor,
            plain.oilFormationVolumeFactor);
    compare("stockTankOilGravity", checked.stockTankOilGravity, plain.stockTankOilGravity);
    compare("gasOilRatio", checked.gasOilRatio, plain.gasOilRatio);
    compare("separatorGasGravity", checked.separatorGasGravity, plain.separatorGasGravity);
    compare("separatorGasHeatingValue", checked.separatorGasHeatingValue,
            plain.separatorGasHeatingValue);
    compare("stockTankOilMoles", checked.stockTankOilMoles, plain.stockTankOilMoles);
    if (checked.stages.size() != plain.stages.size()) {
        std::fprintf(stderr, "stages: checked %zu, plain float %zu\n", checked.stages.size(),
                     plain.stages.size());
        return differences + 1;
    }
    for (std::size_t s = 0; s < checked.stages.size(); ++s) {
        const StageResult& a = checked.stages[s];
        const StageResult& b = plain.stages[s];
        compare("vaporFraction", a.vaporFraction, b.vaporFraction);
        compare("gasMoles", a.gasMoles, b.gasMoles);
        compare("gasGravity", a.gasGravity, b.gasGravity);
        compare("gasHeatingValue", a.gasHeatingValue, b.gasHeatingValue);
        compare("stage gasOilRatio", a.gasOilRatio, b.gasOilRatio);
        if (a.iterationCount != b.iterationCount || a.converged != b.converged) {
            std::fprintf(stderr, "stage %zu: steps or convergence differ\n", s + 1);
            ++differences;
        }
    }
    return differences;
}

void SeparatorTrainCheckedReal(benchmark::State& state) {
    const FluidCase input = workedInput();
    for (auto _ : state) {
        TrainResult result = runSeparatorTrain(input);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(SeparatorTrainCheckedReal);

void SeparatorTrainPlainFloat(benchmark::State& state) {
    const FluidCase input = workedInput();
    for (auto _ : state) {
        TrainResult result = runPlainFloatTrain(input);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(SeparatorTrainPlainFloat);

// Answer lines repeated to fill one input stream, so that setting up the streams is spread
// over many answers; every one is read as a real.
std::string repeatedAnswers(const std::vector<std::string>& lines, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += lines[static_cast<std::size_t>(i) % lines.size()];
        text += '\n';
    }
    return text;
}

void readAnswers(benchmark::State& state, const std::vector<std::string>& lines) {
    constexpr int kAnswersPerStream = 1000;
    const std::string text = repeatedAnswers(lines, kAnswersPerStream);
    for (auto _ : state) {
        std::istringstream in(text);
        std::ostringstream out;
        ListIo console(in, out);
        float value = 0.0f;
        for (int i = 0; i < kAnswersPerStream; ++i) {
            console.listRead(value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAnswersPerStream);
}

// The real answers of the worked case, as an engineer writes them.
void AnswerReaderWorkedCase(benchmark::State& state) {
    std::vector<std::string> lines;
    std::istringstream in(workedAnswers());
    for (std::string line; std::getline(in, line);) {
        if (line != "2") {  // the number of separators is an integer answer
            lines.push_back(line);
        }
    }
    readAnswers(state, lines);
}
BENCHMARK(AnswerReaderWorkedCase);

// The other written forms: exponents, the minus-sign exponent, repeat counts, parentheses, a
// second value, blanks before the value.
void AnswerReaderOtherForms(benchmark::State& state) {
    readAnswers(state, {"2.5D2", "1.5-3", "2*0.7", "(0.7)", "0.5,0.25", "   .5", "1.234567E-3"});
}
BENCHMARK(AnswerReaderOtherForms);

// A disk that keeps the report in memory: no file, no sync, no rename. What is left is the
// formatting and the few calls of the report file outside this seam (a stat of "Results" and,
// after the rename, the sync of the directory).
class MemoryDisk : public DiskCalls {
public:
    int makeTemporary(char* /*pathTemplate*/) override {
        bytes_.clear();
        // Above any open-file limit, so that no call outside the seam can reach a real file.
        return kDescriptor;
    }
    ssize_t write(int /*descriptor*/, const char* data, std::size_t size) override {
        bytes_.append(data, size);
        return static_cast<ssize_t>(size);
    }
    int sync(int /*descriptor*/) override { return 0; }
    int close(int /*descriptor*/) override { return 0; }
    int rename(const char* /*from*/, const char* /*to*/) override { return 0; }

    const std::string& bytes() const { return bytes_; }

private:
    static constexpr int kDescriptor = 1 << 30;
    std::string bytes_;
};

void ResultsReportInMemory(benchmark::State& state) {
    const FluidCase fluidCase = workedInput();
    const TrainResult result = workedResult();
    MemoryDisk disk;
    for (auto _ : state) {
        writeReportFile(std::string(kReportFileName), formatResultsReport(fluidCase, result), disk);
        benchmark::DoNotOptimize(disk.bytes().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(disk.bytes().size()));
}
BENCHMARK(ResultsReportInMemory);

// The report in memory must be the worked report itself, or the benchmark times other work.
bool reportIsWorkedReport() {
    MemoryDisk disk;
    writeReportFile(std::string(kReportFileName),
                    formatResultsReport(workedInput(), workedResult()), disk);
    return disk.bytes() == readFile(SEPFLASH_EXAMPLES_DIR "/worked.results");
}

}  // namespace
}  // namespace sepflash::bench

int main(int argc, char** argv) {
    using namespace sepflash::bench;
    if (compareResults(workedResult(), runPlainFloatTrain(workedInput())) != 0) {
        std::fprintf(stderr, "the plain-float train differs from the program on the worked case\n");
        return 1;
    }
    if (!reportIsWorkedReport()) {
        std::fprintf(stderr, "the report written in memory is not the worked report\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The report looks for an earlier "Results" and syncs its directory: an empty directory of
    const ScratchDirectory directory("sepflash_bench");
    if (!directory.made()) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
