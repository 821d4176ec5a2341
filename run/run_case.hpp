#pragma once

// One run of the program: the dialogue, the separator train and the report, in this order and
// once each, then the end-of-run line. There is no loop back and no choice.

#include <iosfwd>
#include <string>

#include "console/list_io.hpp"
#include "report/results_report.hpp"

namespace sepflash {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;

struct RunOptions {
    std::string resultsPath = std::string(kReportFileName);  // where the report goes
    // Where warnings and notes go, after the run's own output; nullptr: nowhere.
    std::ostream* diagnostics = nullptr;
    bool quiet = false;         // neither warnings nor notes
    DiskCalls* disk = nullptr;  // for the report file; nullptr: the system's calls
    bool summary = false;       // the figures on the diagnostics stream after a good run
};

// The five answers, then each stage's figures, as a short table for a person at a terminal:
// the digits of the report for the five, and of the same editing for the stages.
std::string resultSummary(const TrainResult& result);

// Runs one case with the console on in and out, writing the report to options.resultsPath.
// Returns the exit status of the process: kExitNormal after "Stop - Program terminated.",
// kExitFailure after an error report or a shortage of memory. Warnings never change the
// console's bytes, the report or the status.
int runCase(std::istream& in, std::ostream& out, const RunOptions& options = {});
// The same on the console's two ends, the warnings and notes going to diagnostics (nullptr:
// nowhere) rather than to options.diagnostics.
int runCase(ConsoleInput& in, ConsoleOutput& out, ConsoleOutput* diagnostics,
            const RunOptions& options);

// Writes the end-of-run line, on a line of its own.
void stopRun(ListIo& console);

// The prefixes of what goes to standard error.
inline constexpr std::string_view kWarningPrefix = "sepflash: warning: ";
inline constexpr std::string_view kNotePrefix = "sepflash: note: ";

}  // namespace sepflash
