#pragma once

// A baseline for the cost of the checked real: the separator train written in plain float.
// Benchmark code only; the program never uses it.

#include "core/fluid_case.hpp"
#include "core/train_result.hpp"

namespace sepflash::bench {

// The result runSeparatorTrain gives, stages included, by the same formulas in the same order
// from the same tables, but with no check for division by zero, overflow or subnormal results:
// on a case that would end the run it returns infinities or NaNs instead.
TrainResult runPlainFloatTrain(const FluidCase& fluidCase);

}  // namespace sepflash::bench
