#pragma once

#include <iosfwd>
#include <vector>

#include "console/list_io.hpp"
#include "core/fluid_case.hpp"

namespace sepflash {

// Fills the input half of the case from the console, one question per prompt line in a fixed
// order: the twelve mole fractions, the heptanes-plus specific gravity, then its molecular
// weight, the number of separators, a pressure and a temperature per stage, the reservoir and
// the standard conditions. Nothing is validated, except that a number of separators above
// kMaxStages is refused at once (the stage arrays have no more slots): FatalError "Number of
// separators above limit of 10", code 1274, status 14. A count of 0 or below asks no stage
// question. A null answer leaves its field as it was. Answers that cannot be read throw from
// ListIo::listRead; no later question is asked.
void readCase(ListIo& console, FluidCase& fluidCase);

// The same reading from the answers alone, with no console to show the prompts: what a case
// file gives when it is piped into sepflash. The same errors, thrown the same way. With a log,
// each answer read is recorded there, also those before an answer that ends the reading.
FluidCase readCase(std::istream& answers, std::vector<AnswerRecord>* log = nullptr);

}  // namespace sepflash
