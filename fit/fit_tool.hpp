#pragma once

// sepflash-fit as a function of its arguments and streams, so that a whole run can be made
// in-process.
//
// The order of a run: the options are judged, the files claimed, the tests read and judged, the
// case read, the fit judged and run, then the table written and the files put in place. A
// problem found before the fit runs leaves every file as it was, and so does a fit that finds
// nothing.

#include <iosfwd>
#include <span>
#include <string_view>

#include "toolkit/files.hpp"

namespace sepflash {

inline constexpr int kFitDone = 0;
// A case that cannot be read (the error report of sepflash, on the error stream), a file that
// cannot be written, or a fit in which no candidate's trains could all be computed.
inline constexpr int kFitFailed = 1;
// A bad option, a malformed tests file, bounds that leave nothing to search: one line on the
// error stream.
inline constexpr int kFitUsage = 2;

struct FitStreams {
    std::istream& in;                     // the case or the tests, when one of them is -
    std::ostream& out;                    // the table, or the --help text
    std::ostream& err;                    // problems, warnings and error reports
    FileCalls& disk = systemFileCalls();  // for --csv and --write-case
    // The descriptors under in and out, where they are the process's own, so that a file
    // named as an output can be told from them; -1 where they are not descriptors.
    int inDescriptor = -1;
    int outDescriptor = -1;
    bool outClosed = false;  // the process started with standard output closed
};

// Returns the exit status.
int runFitTool(std::span<const std::string_view> arguments, const FitStreams& streams);

}  // namespace sepflash
