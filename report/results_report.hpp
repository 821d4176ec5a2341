#pragma once

// The report of a run: the file "Results" in the current directory, 30 + N lines for N
// separator stages, written from the case record as it stands.

#include <string_view>

#include "report/formatted_file.hpp"
#include "run/fluid_case.hpp"

namespace sepflash {

inline constexpr std::string_view kReportFileName = "Results";

// Writes the whole case into "Results" through the report unit, replacing an earlier file of
// that name only once the new report is complete. Changes nothing in the case and checks no
// value: a value too wide for its field prints as asterisks. Throws the "Device full" error of
// the report file (codes 1003, 1008, 1000) if the file cannot be created or written; an earlier
// "Results" then stays as it was.
void writeResultsReport(const FluidCase& fluidCase, const UnitAssignment& units);

// The same, reaching the disk through the given calls.
void writeResultsReport(const FluidCase& fluidCase, const UnitAssignment& units, DiskCalls& disk);

}  // namespace sepflash
