#pragma once

// A baseline for the cost of the checked real: the separator train written in plain float.
// Benchmark code only; the program never uses it.

#include "core/fluid_case.hpp"

namespace sepflash::bench {

// Fills the result half of the case as runSeparatorTrain does, by the same formulas in the same
// order, but with no check for division by zero, overflow or subnormal results: on a case that
// would end the run it returns infinities or NaNs instead.
void runPlainFloatTrain(FluidCase& fluidCase);

}  // namespace sepflash::bench
