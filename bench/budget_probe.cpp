// One piece of the per-case path, run once for callgrind to count: bench/budget.sh starts this
// under `--toggle-collect` on measuredPiece, so that only the piece's own instructions count, not
// the set-up around it. Each piece runs once before it is measured, so that what a process does
// once (the first allocation, the first use of a stream) is not charged to it: in a batch of many
// cases, that is how each case meets it.
//
// usage: budget_probe PIECE CASE_FILE
//   PIECE  checked-train, plain-train, sweep-point or batch-case
//
// Prints the piece's one figure, so that the work cannot be optimised away, and exits with 1 when
// the plain train and the checked train give other bits.

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <sepflash/sepflash.hpp>
#include "batch/batch_case.hpp"
#include "console/dialogue.hpp"
#include "core/fluid_case.hpp"
#include "flash/separator_train.hpp"
#include "plain_float_train.hpp"

namespace sepflash::bench {

struct Probe {
    std::string casePath;
    FluidCase fluidCase;
    BatchColumns columns;  // worked out once for a whole batch, so not measured
};

// The piece's work.
[[gnu::noinline]] float runPiece(std::string_view piece, const Probe& probe) {
    if (piece == "checked-train") {
        return runSeparatorTrain(probe.fluidCase).gasOilRatio;
    }
    if (piece == "plain-train") {
        return runPlainFloatTrain(probe.fluidCase).gasOilRatio;
    }
    if (piece == "sweep-point") {
        return evaluatePoint(probe.fluidCase, 1, probe.fluidCase.stagePressure[0])
            .result()
            .gasOilRatio;
    }
    if (piece == "batch-case") {
        std::string row;
        appendCsvRow(row, runBatchCase(probe.casePath, false), probe.columns);
        return static_cast<float>(row.size());
    }
    return -1.0f;
}

// All that callgrind counts: its name is the toggle of bench/budget.sh, which the run before it
// does not pass through.
[[gnu::noinline]] float measuredPiece(std::string_view piece, const Probe& probe) {
    return runPiece(piece, probe);
}

}  // namespace sepflash::bench

int main(int argc, char** argv) {
    using namespace sepflash;
    if (argc != 3) {
        std::fputs("usage: budget_probe PIECE CASE_FILE\n", stderr);
        return 2;
    }
    bench::Probe probe;
    probe.casePath = argv[2];
    std::ifstream answers(probe.casePath, std::ios::binary);
    probe.fluidCase = readCase(answers, nullptr);

    const TrainResult checked = runSeparatorTrain(probe.fluidCase);
    const TrainResult plain = bench::runPlainFloatTrain(probe.fluidCase);
    if (std::bit_cast<std::uint32_t>(checked.gasOilRatio)
        != std::bit_cast<std::uint32_t>(plain.gasOilRatio)) {
        std::fputs("the plain-float train gives other bits than the program\n", stderr);
        return 1;
    }

    const std::string_view piece = argv[1];
    const float warm = bench::runPiece(piece, probe);
    const float figure = bench::measuredPiece(piece, probe);
    if (figure < 0.0f
        || std::bit_cast<std::uint32_t>(warm) != std::bit_cast<std::uint32_t>(figure)) {
        std::fprintf(stderr, "no piece '%s', or it gave two figures\n", argv[1]);
        return 2;
    }
    std::printf("%s: %g\n", argv[1], static_cast<double>(figure));
    return 0;
}
