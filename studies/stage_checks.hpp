#pragma once

// The stage arrays of a case hold kMaxStages slots, and the studies index them by the stage
// count and the stage numbers they are given. The reader never gives more stages than the slots,
// but a program, a binding or a case built by hand may give any integer: these checks stand
// before every such index, so that a bad number is a fatal error rather than a stray read.

#include <cstdint>
#include <string>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// A case of more stages than a case holds; the reader's own error for such a count. A count at
// or below 0 is a case without stages, which each study refuses in its own words.
void checkStageCount(const FluidCase& fluidCase);
// A stage number outside 1 .. kMaxStages.
void checkStageNumber(std::int32_t stage);
// A stage number outside the case's stages, 1 .. its count; the count is checked first.
void checkStageOfCase(const FluidCase& fluidCase, std::int32_t stage);

// The fatal error of every check here, for a count a study is given (of stages, of points)
// that it cannot take.
[[noreturn]] void refuseCount(const std::string& message);

}  // namespace sepflash
