#pragma once

// One run of the program: the dialogue, the separator train and the report, in this order and
// once each, then the end-of-run line. There is no loop back and no choice.

#include <iosfwd>

#include "console/list_io.hpp"

namespace sepflash {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;

// Runs one case with the console on in and out, writing "Results" in the current directory.
// Returns the exit status of the process: kExitNormal after "Stop - Program terminated.",
// kExitFailure after an error report or a shortage of memory.
int runCase(std::istream& in, std::ostream& out);

// Writes the end-of-run line, on a line of its own.
void stopRun(ListIo& console);

}  // namespace sepflash
