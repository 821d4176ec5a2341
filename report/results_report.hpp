#pragma once

// The report of a run, "Results": 30 + N lines for N separator stages, laid out from the case
// and the train's result as they stand.

#include <string>
#include <string_view>

#include <sepflash/sepflash.hpp>

#include "core/fluid_case.hpp"
#include "core/train_result.hpp"
#include "report/output_file.hpp"

namespace sepflash {

inline constexpr std::string_view kReportFileName = "Results";

// formatResultsReport, the report's exact bytes, is declared with its contract in the public
// header.

// The same report, each line laid out by reading its format's text through a RecordWriter as the
// record-format notation reads: the reference that formatResultsReport, which places what each
// format was compiled to, must equal byte for byte (the tests and a fuzz target check it).
std::string formatResultsReportFromFormatTexts(const FluidCase& fluidCase,
                                               const TrainResult& result);

// Puts the bytes of a report in place of the file at path, replacing an earlier file only once
// the new one is complete (see OutputFile). Throws the "Device full" error of the report file
// (codes 1003, 1008, 1000) if it cannot be created or written; an earlier file then stays as it
// was. The bytes go to disk in the blocks a report written line by line would take, so a full
// disk is met at the same block and reported with the same code.
void writeReportFile(const std::string& path, std::string_view report,
                     DiskCalls& disk = systemDiskCalls());

}  // namespace sepflash
