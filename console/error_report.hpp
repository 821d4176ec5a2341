#pragma once

#include <iosfwd>

#include "console/console_ends.hpp"
#include "core/fatal_error.hpp"

namespace sepflash {

// Writes the report of a fatal error and flushes, each line ending in CR LF:
//   (a line end)
//   "? Error: Data format error in file USER"
//   "  Error Code 1236, Status  000E"
// The code is right-aligned in 5 columns; the Status part (one blank, then 4 upper-case hex
// digits) is left out when the status is 0, as for the errors of the real arithmetic.
// A failure of the stream goes unnoticed.
void writeErrorReport(std::ostream& out, const FatalError& error);
void writeErrorReport(ConsoleOutput& out, const FatalError& error);

}  // namespace sepflash
