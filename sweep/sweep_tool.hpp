#pragma once

// sepflash-sweep as a function of its arguments and streams, so that a whole run can be made
// in-process.
//
// The order of a run: the options are judged, the case is read, the stage and the range are
// judged, the output files are opened, then the rows are written as the points are computed,
// then the optimum, and the files are put in place. A problem found before the files are
// opened leaves every file as it was.

#include <iosfwd>
#include <span>
#include <string_view>

#include "toolkit/files.hpp"

namespace sepflash {

inline constexpr int kSweepDone = 0;
// A case that cannot be read (the error report of sepflash, on the error stream), a file that
// cannot be written, or a sweep in which every point met a fault.
inline constexpr int kSweepFailed = 1;
// A bad option, a stage outside the case, a bad range: one line on the error stream.
inline constexpr int kSweepUsage = 2;

struct SweepStreams {
    std::istream& in;   // the case, unless --case names a file
    std::ostream& out;  // the table, or the --help text
    std::ostream& err;  // problems and error reports
    bool flushEachRow = false;
    FileCalls& disk = systemFileCalls();  // for the --csv and --svg files
    // The descriptors under in and out, where they are the process's own, so that a file
    // named as an output can be told from them; -1 where they are not descriptors.
    int inDescriptor = -1;
    int outDescriptor = -1;
    bool outClosed = false;  // the process started with standard output closed
};

// Returns the exit status.
int runSweepTool(std::span<const std::string_view> arguments, const SweepStreams& streams);

}  // namespace sepflash
